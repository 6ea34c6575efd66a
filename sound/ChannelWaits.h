// The script's waits on a sound channel, the same for music and voices: until
// the channel's piece stops playing, or for a time on the channel's timer.
#pragma once
#include <cstdint>

class ZChannelWaits {
public:
    void SetWaitTime(int ms) { m_WaitTime = ms; }
    bool IsWaiting() const { return m_WaitUntilEnd || m_WaitTime > 0; }
    void ClearWaits() {
        m_WaitUntilEnd = false;
        m_WaitTime = 0;
    }
    int WaitTime() const { return m_WaitTime; }
    bool IsWaitingForEnd() const { return m_WaitUntilEnd; }

protected:
    // Waits for the end of what plays; with nothing playing, waits the time.
    void BeginWait(bool playing, int ms) {
        if (playing) m_WaitUntilEnd = true;
        else m_WaitTime = ms;
    }
    // Once a frame: the end wait is over once playing() is false, the timed
    // one once the timer has passed it.
    template <typename Playing>
    void UpdateWaits(int64_t timerMs, Playing playing) {
        if (m_WaitUntilEnd && !playing()) m_WaitUntilEnd = false;
        if (m_WaitTime > 0 && m_WaitTime < timerMs) m_WaitTime = 0;
    }

private:
    bool m_WaitUntilEnd = false;
    int m_WaitTime = 0;
};
