/*
 * Paces frames on millisecond deadlines and carries the sub-millisecond rest of a 16.16 frame time
 * from one wait to the next.
 */
#include "platform/FPSTimer.h"

CFPSTimer::CFPSTimer(vld::Clock* clock) : m_Clock(clock ? *clock : vld::GetBackend().GetClock()) {
    SetFrameTime1616(static_cast<uint32_t>(1000u * 65536u / 60u));
}

void CFPSTimer::SetFrameTime(int ms) {
    if (ms < 0) ms = 0;
    SetFrameTime1616(static_cast<uint32_t>(ms) << 16);
}

void CFPSTimer::SetFrameTime1616(uint32_t frameTime1616) {
    m_FrameTime = frameTime1616;
    m_Fraction = 0;
    m_FrameMark = m_Clock.NowMs();
    m_ResetMark = m_FrameMark;
}

void CFPSTimer::WaitFrame() {
    // At the starting rate the step is 1092266, which is 16 ms and 43690/65536, so the first waits
    // are 16, 17, 16 and 17 ms.
    m_Fraction += m_FrameTime;
    int64_t whole = m_Fraction >> 16;
    m_Fraction &= 0xFFFFu;
    int64_t now = m_Clock.NowMs();
    if (now - m_FrameMark < whole) {
        int64_t deadline = m_FrameMark + whole;
        m_Clock.SleepUntilNs(deadline * 1000000);
        m_FrameMark = deadline;
    } else {
        m_FrameMark = now;
    }
}
