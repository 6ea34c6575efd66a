// ZVoiceChannel: the characters' voices. A voice is loaded whole into the
// ready sound by Prepare and started by Play, which makes it current. A voice
// whose name begins with the prefix of a character the player muted is not
// played (but counts as started for the script's waits).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Audio.h"
#include "sound/ChannelWaits.h"

class ZSerialize;

class ZVoiceChannel : public ZChannelWaits {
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
    void WaitEnd(int ms);

    // The block "VOI".
    void SaveState(ZSerialize& s);
    void LoadState(ZSerialize& s);

    bool IsLooping() const { return m_Looping; }
    bool IsPrepared() const { return m_Prepared; }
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
};

extern ZVoiceChannel* g_VoiceChannel;
