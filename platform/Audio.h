// The kit's sound services over one in-process mixer.
//
// Every sound is a voice of one mixer that renders float stereo at 44100 Hz:
// on the SDL audio callback when a device is open, otherwise ("clocked") as
// the backend's clock moves, so play positions advance in real time without a
// device and, under the headless backend, exactly as the test advances its
// fake clock. Four mixer lines (0 master, 1 wave, 2 MIDI, 3 CD) are gain
// stages inside the mixer; the desktop's own volume is never touched.
// Volumes of sounds are hundredths of a decibel: 0 full, -10000 silent.
//
// Files are read through a loader the engine installs (SetSoundFileLoader),
// so sounds come from folders, archives and built-in files alike.
//
// Streams (CStreamSound) decode on a refill thread every 50 ms while a device
// is open, and just before mixing when clocked; loop ranges are exact in the
// file's own sample frames, applied before resampling.
//
// Tests: under the headless backend call vld::SyncAudio() after advancing the
// clock (every sound query also does), and SetAudioCapture(true) to collect
// the mixed output with TakeAudioCapture().
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vld {

constexpr int kAudioRate = 44100;

// Reads a whole data file by name; false when it cannot be read.
using SoundFileLoader = std::function<bool(const std::string& name, std::vector<uint8_t>& out)>;
void SetSoundFileLoader(SoundFileLoader loader);
bool HasSoundFileLoader();

// Renders what the clock has moved on since the last call (clocked mode only).
void SyncAudio();
// Whether a real output device is open.
bool HasAudioDevice();
// Closes the output device and ends the refill thread (at the end of the
// program); sounds go on clocked, and no device opens again.
void CloseAudioDevice();
// Collects mixed output (interleaved stereo floats) while on (clocked mode).
void SetAudioCapture(bool on);
std::vector<float> TakeAudioCapture();
// Number of voices that are playing now (for tests).
int PlayingVoiceCount();

// Volume in hundredths of a decibel to a linear gain (-10000 or less: 0).
float CentibelToGain(int centibels);

// The SoundFont used for MIDI: the first of Debian's standard files that
// exists (FluidR3_GM, then TimGM6mb); "" when none does.
std::string FindSoundFont();

namespace audio_detail {
struct Voice;
}

// What the in-memory sound and the stream share: play state, volume, fade.
class CSoundBase {
public:
    CSoundBase(const CSoundBase&) = delete;
    CSoundBase& operator=(const CSoundBase&) = delete;
    virtual ~CSoundBase();

    void SetLoop(bool loop);
    bool Play();
    // Stops (a 25 ms ramp, so no click) and rewinds.
    void Stop();
    bool IsPlay();
    // Hundredths of a decibel.
    void SetVolume(int centibels);
    int GetVolume() const { return m_Volume; }
    // Fades the level down to silence over ms; the sound keeps playing
    // silently until it is stopped. IsFading is true until the fade ends.
    void FadeOut(int ms);
    bool IsFading();
    // Ends a fade and gives the sound its volume back.
    void StopFade();
    bool IsLoaded() const;

protected:
    CSoundBase();
    void Attach(std::unique_ptr<audio_detail::Voice> voice);
    void Detach();
    audio_detail::Voice* m_Voice = nullptr;
    int m_Volume = 0;
    bool m_Loop = false;
};

// A sound decoded whole into memory. Sounds loaded from the same name share
// one decoded buffer.
class CSound : public CSoundBase {
public:
    CSound() = default;
    ~CSound() override = default;
    bool Load(const std::string& name);
    void Release();
};

class SoundReader;

// A sound decoded as it plays.
class CStreamSound : public CSoundBase {
public:
    CStreamSound() = default;
    ~CStreamSound() override = default;
    bool Open(const std::string& name);
    // Over a decoder the caller made (false for none).
    bool Open(std::unique_ptr<SoundReader> reader);
    void Close();
    // Length in the file's sample frames; -1 when closed or the file does not say.
    int64_t Frames() const { return m_Frames; }
    // Loop range in the file's sample frames: a looping stream plays from the
    // start up to end, then repeats start .. end; end 0 repeats the whole file.
    // A range that runs past the end of the sound is cut at its end; one
    // that is empty then (or was) repeats the whole file.
    void SetLoopRange(int64_t start, int64_t end);
    int64_t LoopStart() const { return m_LoopStart; }
    int64_t LoopEnd() const { return m_LoopEnd; }

private:
    int64_t m_LoopStart = 0;
    int64_t m_LoopEnd = 0;
    int64_t m_Frames = -1;
};

// A sound whose stereo frames at kAudioRate its owner hands over as it
// decodes them (a movie's sound track). It plays what was queued, silence
// while more is awaited, and ends once Finish was called and the queue ran
// dry. Play starts from what is queued; Clear drops it (after a seek).
class CQueuedSound : public CSoundBase {
public:
    CQueuedSound();
    ~CQueuedSound() override = default;
    // Interleaved stereo frames.
    void Queue(const float* stereo, int frames);
    // No more frames will come.
    void Finish();
    void Clear();
    // Frames queued and not yet played.
    int64_t Queued();
};

// Sets and fades the volume of one sound.
class CSoundFader {
public:
    void SetTarget(CSoundBase* sound) { m_Target = sound; }
    CSoundBase* GetTarget() const { return m_Target; }
    void SetVolume(int centibels) { m_Volume = centibels; }
    int GetVolume() const { return m_Volume; }
    // Stops fading and gives the target the fader's volume.
    void Reset();
    void FadeOut(int ms);
    bool IsFading();

private:
    CSoundBase* m_Target = nullptr;
    int m_Volume = 0;
};

// The mixer lines, as the volume dialog sees them: volume 0..65535 with a
// balance (-32768 left .. 32767 right), a mute flag, and stored values that
// the line faders restore.
class CAudioMixer {
public:
    static constexpr int kLines = 4;
    bool GetVolume(int line, int& volume, int& balance);
    bool SetVolume(int line, int volume, int balance);
    bool GetMute(int line, bool& mute);
    bool SetMute(int line, bool mute);
    void StoreVolumes();
    void StoreMutes();
    // The line's stored volume and mute.
    bool GetStored(int line, int& volume, bool& mute);
};

// Fades a mixer line down and restores it.
class CMixerFader {
public:
    // Stops the line's fade and restores its stored volume.
    void Reset(int line);
    void FadeOut(int line, int ms);
    bool IsFading(int line);
};

// MIDI files rendered by FluidSynth inside the mixer, on the MIDI line. The
// mixer line is its volume: the sound's own volume and fade stay unused.
class CMidiPlayer : public CSoundBase {
public:
    CMidiPlayer() = default;
    ~CMidiPlayer() override;
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return IsLoaded(); }
};

// CD audio tracks, read from the drive (or a BIN/CUE image) as a stream on
// the CD mixer line. Open fails without a disc of audio tracks.
class CCdPlayer {
public:
    CCdPlayer() = default;
    ~CCdPlayer();
    CCdPlayer(const CCdPlayer&) = delete;
    CCdPlayer& operator=(const CCdPlayer&) = delete;
    // drive: "" the default drive, a drive letter, a device path or a .cue image.
    bool Open(const std::string& drive);
    void Close();
    bool IsOpen() const { return m_Cd != nullptr; }
    void SetLoopMode(bool loop) { m_Loop = loop; }
    bool Play(int track);
    void Stop();
    bool IsPlay();

private:
    class CTrackSound : public CSoundBase {
    public:
        void Start(std::unique_ptr<SoundReader> reader, bool loop);
    };
    void* m_Cd = nullptr;  // the library's handle
    std::unique_ptr<CTrackSound> m_Track;
    bool m_Loop = false;
};

// Millisecond timer on the backend's clock.
class CTimer {
public:
    CTimer() { Restart(); }
    void Restart();
    int64_t GetMs() const;

private:
    int64_t m_StartMs = 0;
};

}  // namespace vld

using vld::CAudioMixer;
using vld::CCdPlayer;
using vld::CMidiPlayer;
using vld::CMixerFader;
using vld::CSound;
using vld::CSoundBase;
using vld::CSoundFader;
using vld::CQueuedSound;
using vld::CStreamSound;
using vld::CTimer;
