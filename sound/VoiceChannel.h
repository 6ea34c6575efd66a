// ZVoiceChannel: the characters' voices. A voice is loaded whole into the
// ready sound by Prepare and started by Play, which makes it current. A voice
// whose name begins with the prefix of a character the player muted is not
// played (but counts as started for the script's waits).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Audio.h"

class ZSerialize;

class ZVoiceChannel {
public:
    ZVoiceChannel();
    ~ZVoiceChannel();
    ZVoiceChannel(const ZVoiceChannel&) = delete;
    ZVoiceChannel& operator=(const ZVoiceChannel&) = delete;

    bool Prepare(const std::string& name);
    bool Play(bool loop);
    void Stop();
    bool IsPlaying();
    void FadeOut(int ms);
    void Update();
    void SetWaitTime(int ms) { m_WaitTime = ms; }
    void WaitEnd(int ms);
    bool IsWaiting() const { return m_WaitUntilEnd || m_WaitTime > 0; }
    void ClearWaits() {
        m_WaitUntilEnd = false;
        m_WaitTime = 0;
    }

    // The block "VOI".
    void SaveState(ZSerialize& s);
    void LoadState(ZSerialize& s);

    bool IsLooping() const { return m_Looping; }
    bool IsPrepared() const { return m_Prepared; }
    int WaitTime() const { return m_WaitTime; }
    CSound* CurrentSound() { return m_Current.get(); }

    std::string m_FileName;
    std::string m_FileNameReady;
    bool m_Enabled = true;
    int32_t m_FadeSpeed = 2000;

private:
    bool _under_IsMuted() const;
    void _under_Started(bool loop);

    CTimer m_Timer;
    std::unique_ptr<CSound> m_Current;
    std::unique_ptr<CSound> m_Ready;
    bool m_Prepared = false;
    bool m_Looping = false;
    bool m_Fading = false;
    CSoundFader m_Fader;
    bool m_WaitUntilEnd = false;
    int m_WaitTime = 0;
};

extern ZVoiceChannel* g_VoiceChannel;
