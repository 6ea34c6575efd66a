// The kit's frame timer: paces frames on absolute millisecond deadlines, so a
// 20 ms frame time gives exactly 50 frames per second, and reports the time
// between its frame marks.
#pragma once
#include <cstdint>

#include "platform/Platform.h"

class CFPSTimer {
public:
    // Null: the platform backend's clock. Starts at 60 frames per second.
    explicit CFPSTimer(vld::Clock* clock = nullptr);

    // Frame time in whole milliseconds (kept as 16.16 fixed point); the
    // current time becomes both the frame mark and the reset mark.
    void SetFrameTime(int ms);
    void SetFrameTime1616(uint32_t frameTime1616);
    uint32_t GetFrameTime1616() const { return m_FrameTime; }

    // The reset mark := the frame mark.
    void ResetElapsed() { m_ResetMark = m_FrameMark; }
    // Frame mark minus reset mark, in milliseconds.
    int GetElapsed() const { return static_cast<int>(m_FrameMark - m_ResetMark); }

    // Sleeps until the frame time after the frame mark and advances the mark
    // by exactly that; a late frame makes "now" the frame mark instead.
    void WaitFrame();

private:
    vld::Clock& m_Clock;
    uint32_t m_FrameTime = 0;  // ms x 65536
    uint32_t m_Fraction = 0;   // carried sub-millisecond part
    int64_t m_FrameMark = 0;   // ms
    int64_t m_ResetMark = 0;   // ms
};
