// Sound fixtures shared by the sound and platform tests: WAV and MIDI files
// built in memory, the committed short tones (tests/sound/data: 440 Hz, a
// quarter second, mono, peak 0.5: tone.ogg and tone.mp3 at 22050 Hz,
// tone_adpcm.wav MS ADPCM at 8000 Hz), and a headless backend whose clock
// drives the mixer.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Headless.h"

namespace soundtest {

inline void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-bit PCM WAV of the given interleaved samples.
inline std::string MakeWav(const std::vector<int16_t>& samples, int rate, int channels) {
    std::string s = "RIFF";
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    PutLe(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    PutLe(s, 16, 4);
    PutLe(s, 1, 2);
    PutLe(s, channels, 2);
    PutLe(s, rate, 4);
    PutLe(s, rate * channels * 2, 4);
    PutLe(s, channels * 2, 2);
    PutLe(s, 16, 2);
    s += "data";
    PutLe(s, dataBytes, 4);
    for (int16_t v : samples) PutLe(s, static_cast<uint16_t>(v), 2);
    return s;
}

// Mono 44100 Hz, sample i = (i + 1) * step: every frame tells where it came from.
inline std::string MakeRampWav(int frames, int step = 4) {
    std::vector<int16_t> v(frames);
    for (int i = 0; i < frames; ++i) v[i] = static_cast<int16_t>((i + 1) * step);
    return MakeWav(v, 44100, 1);
}

// The float the mixer makes of ramp frame i.
inline float RampValue(int i, int step = 4) { return static_cast<float>((i + 1) * step) / 32768.0f; }

// A constant level (as a 16-bit value) for a number of frames, mono 44100 Hz.
inline std::string MakeLevelWav(int frames, int16_t level) {
    return MakeWav(std::vector<int16_t>(frames, level), 44100, 1);
}

// A disc image in dir (disc.cue, disc.bin) with two audio tracks of five
// sectors (588 stereo frames each): track 1 the ramp of MakeRampWav on both
// channels, track 2 a constant 0.25.
inline void WriteCdImage(const std::string& dir) {
    std::string bin;
    for (int i = 0; i < 5 * 588; ++i)
        for (int c = 0; c < 2; ++c) PutLe(bin, static_cast<uint16_t>((i + 1) * 4), 2);
    for (int i = 0; i < 5 * 588 * 2; ++i) PutLe(bin, 8192, 2);
    std::ofstream(dir + "/disc.bin", std::ios::binary) << bin;
    std::ofstream(dir + "/disc.cue", std::ios::binary)
        << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    INDEX 01 00:00:05\n";
}

// A type-0 MIDI file: one note held for `ms` milliseconds at 120 bpm.
inline std::string MakeMidi(int ms) {
    auto varLen = [](uint32_t v) {
        std::string out;
        char buf[5];
        int n = 0;
        buf[n++] = static_cast<char>(v & 0x7F);
        while ((v >>= 7) != 0) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
        while (n > 0) out.push_back(buf[--n]);
        return out;
    };
    // 480 ticks a quarter note of 500 ms.
    uint32_t ticks = static_cast<uint32_t>(ms) * 480 / 500;
    std::string track;
    track += varLen(0) + std::string("\xC0\x00", 2);           // piano
    track += varLen(0) + std::string("\x90\x45\x64", 3);       // A4 on
    track += varLen(ticks) + std::string("\x80\x45\x00", 3);   // off
    track += varLen(0) + std::string("\xFF\x2F\x00", 3);       // end of track
    std::string s = "MThd";
    s += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 10);
    s += "MTrk";
    s.push_back(static_cast<char>(track.size() >> 24));
    s.push_back(static_cast<char>(track.size() >> 16));
    s.push_back(static_cast<char>(track.size() >> 8));
    s.push_back(static_cast<char>(track.size()));
    s += track;
    return s;
}

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(VLD_SOURCE_DIR) + "/tests/sound/data/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline float Peak(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < v.size() && i < to; ++i) p = std::max(p, v[i] < 0 ? -v[i] : v[i]);
    return p;
}

// A headless backend installed for the test; its fake clock drives the mixer.
class AudioClock {
public:
    AudioClock() {
        auto owned = std::make_unique<vld::HeadlessBackend>();
        m_Backend = owned.get();
        vld::SetBackend(std::move(owned));
        vld::SyncAudio();  // the mixer starts counting from this clock
    }
    void AdvanceMs(int64_t ms) {
        m_Backend->Fake().AdvanceMs(ms);
        vld::SyncAudio();
    }
    vld::HeadlessBackend& Backend() { return *m_Backend; }

private:
    vld::HeadlessBackend* m_Backend;
};

// Writes interleaved stereo floats as a 16-bit WAV (to listen to and to
// measure with sox).
inline void WriteStereoWav(const std::string& path, const std::vector<float>& stereo) {
    std::vector<int16_t> v(stereo.size());
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        float f = std::max(-1.0f, std::min(1.0f, stereo[i]));
        v[i] = static_cast<int16_t>(f * 32767.0f);
    }
    std::ofstream(path, std::ios::binary) << MakeWav(v, vld::kAudioRate, 2);
}

}  // namespace soundtest
