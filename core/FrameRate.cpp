/*
 * Measure takes the time since its last reading as FrameDelta and keeps the last 16 such gaps for
 * an average and a load in percent of the frame time; Wait leaves the pacing to the timer. A new
 * frame time restarts the measurement, so old gaps are not judged by it.
 */
#include "core/FrameRate.h"

ZFrameRate::ZFrameRate() { m_Samples.fill(m_FrameTime); }
ZFrameRate::~ZFrameRate() = default;

void ZFrameRate::Start(vld::Clock* clock) {
    m_Timer = std::make_unique<CFPSTimer>(clock);
    Restart();
}

void ZFrameRate::Stop() { m_Timer.reset(); }

void ZFrameRate::SetFramesPerSecond(int framesPerSecond) {
    if (framesPerSecond <= 0) return;  // no division by zero; the old rate stays
    // Whole milliseconds: 60 gives 16. Above 1000 the result is 0, which SetFrameTime ignores.
    SetFrameTime(1000 / framesPerSecond);
}

void ZFrameRate::SetFrameTime(int ms) {
    if (ms <= 0) return;  // a zero frame time would divide by zero in Measure
    m_FrameTime = ms;
    Restart();
}

void ZFrameRate::Restart() {
    if (m_Timer) {
        m_Timer->SetFrameTime(m_FrameTime);
        m_Timer->ResetElapsed();
    }
    m_SampleSum = 16u * static_cast<unsigned int>(m_FrameTime);
    m_LastReading = 0;
    FrameDelta = m_FrameTime;
    m_Average = m_FrameTime;
    m_RingIndex = 0;
    m_Samples.fill(m_FrameTime);
    m_Load = m_FrameTime * 100 / m_FrameTime;
}

void ZFrameRate::Measure() {
    int now = m_Timer ? m_Timer->GetElapsed() : m_LastReading;
    int delta = now - m_LastReading;
    m_LastReading = now;
    // Negative gaps read as huge unsigned ones and fall back too.
    if (static_cast<unsigned int>(delta) > 200u) delta = m_FrameTime;
    FrameDelta = delta;
    int old = m_Samples[m_RingIndex];
    m_Samples[m_RingIndex] = delta;
    m_RingIndex = (m_RingIndex + 1) & 15;
    // Swapping the oldest gap for the new one keeps the sum equal to the ring: 16 gaps of 50, then
    // one of 66, give 800 + 66 - 50 = 816 and an average of 51.
    m_SampleSum = m_SampleSum + static_cast<unsigned int>(delta) - static_cast<unsigned int>(old);
    m_Average = static_cast<int>(m_SampleSum / 16u);
    m_Load = m_Average * 100 / m_FrameTime;
    if (m_Load > m_LoadCap) m_Load = m_LoadCap;
}

void ZFrameRate::Wait() {
    if (m_Timer) m_Timer->WaitFrame();
}
