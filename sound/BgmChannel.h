// ZBgmChannel: the background music. Three back ends, one current at a time:
// CD tracks, streamed files (Ogg Vorbis, WAV, MP3, each optionally through a
// ".sli" loop file) and MIDI. Prepare opens the next piece in the ready slot
// while the current one plays; Play makes it current.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Audio.h"
#include "sound/ChannelWaits.h"

class ZSerialize;

class ZBgmChannel : public ZChannelWaits {
public:
    // Back ends of the current and the ready music.
    enum Mode { kNone = -1, kCd = 0, kStream = 1, kMidi = 2 };

    ZBgmChannel();
    ~ZBgmChannel();
    ZBgmChannel(const ZBgmChannel&) = delete;
    ZBgmChannel& operator=(const ZBgmChannel&) = delete;

    void Prepare(const std::string& name);
    void Play(bool loop);
    void Stop();
    // Negative: m_FadeSpeed.
    void FadeOut(int ms);
    bool IsPlaying();
    bool IsFading();
    void Update();
    void WaitEnd(int ms);

    // The block "BGM".
    void SaveState(ZSerialize& s);
    void LoadState(ZSerialize& s);

    // ":12" -> 12; a name of another length logs to the kit's error log and gives 0.
    static int ParseTrackNumber(const std::string& name);
    // The first of Track/NNN.ogg.sli, .wav.sli, .ogg, .wav, .mid that exists; "".
    static std::string FindTrackFile(int track);
    // LoopStart and LoopStart + LoopLength of a loop file (missing keys read 0;
    // a negative value names no frame). The two values as the file writes them
    // go to writtenStart and writtenLength when given.
    static void ReadLoopInfo(const std::string& loopFile, int64_t& start, int64_t& end,
                             int32_t* writtenStart = nullptr, int32_t* writtenLength = nullptr);
    void OpenStream(const std::string& name);

    // The mixer lines the volume dialog works on.
    CAudioMixer& Mixer() { return m_Mixer; }

    int CurrentMode() const { return m_Mode; }
    int ReadyMode() const { return m_ReadyMode; }
    int Track() const { return m_Track; }
    bool IsLooping() const { return m_Looping; }
    CStreamSound* CurrentStream() { return m_Stream.get(); }
    CStreamSound* ReadyStream() { return m_StreamReady.get(); }

    std::string m_FileName;
    std::string m_FileNameReady;
    bool m_Enabled = true;
    int32_t m_FadeSpeed = 2000;

private:
    void _under_PrepareFile(const std::string& name);

    CTimer m_Timer;
    std::unique_ptr<CStreamSound> m_Stream;
    std::unique_ptr<CStreamSound> m_StreamReady;
    CMidiPlayer m_Midi;
    CCdPlayer m_Cd;
    int m_Track = 1;
    int m_Mode = kNone;
    int m_ReadyMode = kNone;
    bool m_Looping = false;
    bool m_Fading = false;
    CSoundFader m_StreamFader;
    CMixerFader m_MixerFader;
    CAudioMixer m_Mixer;
};

// The engine-wide channel, made by the system start-up.
extern ZBgmChannel* g_BgmChannel;
