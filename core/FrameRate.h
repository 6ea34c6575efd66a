// Frame timing: paces the main loop and measures each frame. FrameDelta, the
// measured milliseconds of the last drawn frame, is the engine's one clock.
#pragma once
#include <array>
#include <memory>

#include "platform/FPSTimer.h"

class ZFrameRate {
public:
    ZFrameRate();
    ~ZFrameRate();
    ZFrameRate(ZFrameRate&&) noexcept = default;
    ZFrameRate& operator=(ZFrameRate&&) noexcept = default;

    // Creates the frame timer (on the given clock; null: the backend's) and
    // restarts the measurement.
    void Start(vld::Clock* clock = nullptr);
    void Stop();
    void SetFramesPerSecond(int framesPerSecond);
    void SetFrameTime(int ms);
    int GetFrameTime() const { return m_FrameTime; }
    void SetLoadCap(int percent) { m_LoadCap = percent; }
    void Restart();
    void Measure();
    void Wait();
    bool IsStarted() const { return m_Timer != nullptr; }

    int GetLoad() const { return m_Load; }
    int GetAverage() const { return m_Average; }

    // Read by everything that runs on time: the measured last frame, in ms.
    int FrameDelta = 50;

private:
    int m_FrameTime = 50;
    int m_LastReading = 0;
    int m_Average = 50;
    int m_Load = 100;
    int m_LoadCap = 199;
    unsigned int m_SampleSum = 16 * 50;
    std::array<int, 16> m_Samples;
    int m_RingIndex = 0;
    std::unique_ptr<CFPSTimer> m_Timer;
};
