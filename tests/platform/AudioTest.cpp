// The kit's sound services on the clocked mixer: readers, play positions that
// follow the clock, sample-exact loops, volumes, fades, mixer lines and MIDI.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "platform/Audio.h"
#include "platform/SoundReader.h"
#include "tests/sound/SoundFixtures.h"

using namespace soundtest;

namespace {

std::map<std::string, std::string> g_Files;

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Files.clear();
        vld::SetSoundFileLoader([](const std::string& name, std::vector<uint8_t>& out) {
            auto it = g_Files.find(name);
            if (it == g_Files.end()) return false;
            out.assign(it->second.begin(), it->second.end());
            return true;
        });
        for (int line = 0; line < 4; ++line) {
            m_Mixer.SetVolume(line, 65535, 0);
            m_Mixer.SetMute(line, false);
        }
        m_Mixer.StoreVolumes();
        m_Mixer.StoreMutes();
        vld::SetAudioCapture(false);
    }
    void TearDown() override { vld::SetAudioCapture(false); }
    std::vector<float> Capture(int64_t ms) {
        vld::SetAudioCapture(true);
        m_Clock.AdvanceMs(ms);
        auto out = vld::TakeAudioCapture();
        vld::SetAudioCapture(false);
        return out;
    }
    AudioClock m_Clock;
    CAudioMixer m_Mixer;
};

}  // namespace

TEST(SoundReaderTest, DecodesEachFormatWithItsShapeAndLevel) {
    struct Case {
        const char* name;
        std::string bytes;
        int rate;
        int64_t frames;       // -1: do not check
        int64_t frameSlack;
    };
    const Case cases[] = {
        {"tone.ogg", ReadFixture("tone.ogg"), 22050, 5512, 1},
        {"tone.mp3", ReadFixture("tone.mp3"), 22050, 5512, 1500},  // encoder delay and padding
        {"tone_adpcm.wav", ReadFixture("tone_adpcm.wav"), 8000, 2000, 0},
        {"pcm.wav", MakeLevelWav(1000, 16384), 44100, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        std::string error;
        auto r = vld::OpenSoundReader(Bytes(c.bytes), c.name, &error);
        ASSERT_NE(r, nullptr) << error;
        EXPECT_EQ(r->Channels(), 1);
        EXPECT_EQ(r->Rate(), c.rate);
        std::vector<float> all, buf(512);
        int got;
        while ((got = r->Read(buf.data(), 512)) > 0) all.insert(all.end(), buf.begin(), buf.begin() + got);
        EXPECT_NEAR(static_cast<double>(all.size()), static_cast<double>(c.frames), static_cast<double>(c.frameSlack));
        EXPECT_NEAR(Peak(all), 0.5, 0.06);
        // Seeking back gives the same first frames again.
        ASSERT_TRUE(r->Seek(0));
        std::vector<float> again(64);
        ASSERT_EQ(r->Read(again.data(), 64), 64);
        for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(again[i], all[i]);
    }
}

TEST(SoundReaderTest, RefusesWhatIsNotASound) {
    const std::string ogg = ReadFixture("tone.ogg");
    const std::string cases[] = {
        "", "RIFF", "OggS\0\0\0", std::string(64, '\xFF'), "ID3\x04\0\0\0\0\0\0",
        ogg.substr(0, 60),                                   // headers cut short
        MakeWav(std::vector<int16_t>(8, 0), 44100, 3),       // three channels
        MakeWav(std::vector<int16_t>(8, 0), 0, 1),           // no rate
    };
    for (const std::string& bytes : cases) {
        auto r = vld::OpenSoundReader(Bytes(bytes), "x.wav");
        if (r) {
            // Accepted only when it decodes to nothing harmful.
            std::vector<float> buf(256 * 2);
            while (r->Read(buf.data(), 256) > 0) {
            }
        }
        EXPECT_TRUE(r == nullptr || r->Channels() <= 2) << bytes.size();
    }
    EXPECT_EQ(vld::OpenSoundReader(Bytes("hello"), "a.txt"), nullptr);
}

TEST_F(AudioTest, PlayPositionFollowsTheClockAndTheSamplesComeOutExactly) {
    g_Files["ramp.wav"] = MakeRampWav(4410);  // 100 ms
    CSound s;
    ASSERT_TRUE(s.Load("ramp.wav"));
    ASSERT_TRUE(s.Play());
    auto out = Capture(50);
    ASSERT_EQ(out.size(), 2u * 2205);
    for (int i = 0; i < 2205; i += 7) {
        ASSERT_FLOAT_EQ(out[2 * i], RampValue(i)) << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], RampValue(i)) << i;
    }
    EXPECT_TRUE(s.IsPlay());
    m_Clock.AdvanceMs(49);
    EXPECT_TRUE(s.IsPlay());
    m_Clock.AdvanceMs(2);
    EXPECT_FALSE(s.IsPlay());
    // Played again from the start; a loop keeps it going.
    s.SetLoop(true);
    s.Play();
    m_Clock.AdvanceMs(1000);
    EXPECT_TRUE(s.IsPlay());
    s.Stop();
    EXPECT_FALSE(s.IsPlay());
    EXPECT_FALSE(CSound().Play());
    CSound missing;
    EXPECT_FALSE(missing.Load("none.wav"));
}

TEST_F(AudioTest, StreamLoopsAreExactInSourceFrames) {
    g_Files["ramp.wav"] = MakeRampWav(1000);
    struct Case {
        int64_t start, end;
        bool loop;
        int firstRepeat;   // first frame of the repeats
        int period;        // frames of one repeat; 0: the stream ends
    };
    const Case cases[] = {
        {200, 600, true, 200, 400},
        {0, 0, true, 0, 1000},      // no range: the whole file
        {200, 600, false, 0, 0},    // not looping: the range is not used
        {900, 5000, true, 900, 100} // an end beyond the file loops from the start of the range at the file's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " loop " << c.loop);
        CStreamSound s;
        ASSERT_TRUE(s.Open("ramp.wav"));
        s.SetLoopRange(c.start, c.end);
        s.SetLoop(c.loop);
        ASSERT_TRUE(s.Play());
        auto out = Capture(100);  // 4410 frames
        ASSERT_EQ(out.size(), 2u * 4410);
        int end = c.end > 0 && c.loop ? static_cast<int>(std::min<int64_t>(c.end, 1000)) : 1000;
        for (int i = 0; i < 4410; ++i) {
            float want;
            if (i < end) want = RampValue(i);
            else if (c.period == 0) want = 0;
            else want = RampValue(c.firstRepeat + (i - end) % c.period);
            ASSERT_FLOAT_EQ(out[2 * i], want) << "frame " << i;
        }
        EXPECT_EQ(s.IsPlay(), c.loop);
    }
}

namespace {
// Frame i of a long ramp, kept below full scale.
float LongRamp(int64_t i) { return static_cast<float>(i + 1) / 131072.0f; }

// A mono ramp at 44100 Hz as a decoder of the test's own, so the test sees
// how often the stream goes back in it.
class RampReader : public vld::SoundReader {
public:
    RampReader(int frames, int* seeks) : m_Seeks(seeks) {
        m_Channels = 1;
        m_Rate = 44100;
        m_Frames = frames;
    }
    int Read(float* out, int frames) override {
        int n = static_cast<int>(std::min<int64_t>(frames, m_Frames - m_Pos));
        for (int i = 0; i < n; ++i) out[i] = LongRamp(m_Pos + i);
        m_Pos += n;
        return std::max(n, 0);
    }
    bool Seek(int64_t frame) override {
        ++*m_Seeks;
        if (frame < 0 || frame > m_Frames) return false;
        m_Pos = frame;
        return true;
    }

private:
    int* m_Seeks;
    int64_t m_Pos = 0;
};
}  // namespace

TEST_F(AudioTest, ShortLoopsRepeatFromMemoryAndRangesPastTheEndAreCut) {
    struct Case {
        int frames;
        int64_t start, end;            // asked for
        int64_t loopStart, loopEnd;    // what the stream keeps
        bool fromMemory;               // the second second needs no seek
    };
    const Case cases[] = {
        {1000, 100, 101, 100, 101, true},      // a loop of one frame
        {1000, 900, 5000, 900, 1000, true},    // past the end: cut at the end
        {1000, 2000, 3000, 0, 0, true},        // wholly past the end: the whole file
        {1000, 0, 0, 0, 0, true},              // the whole of a short file
        {100000, 1000, 80000, 1000, 80000, false},  // a long loop is decoded again each time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << ": " << c.start << ".." << c.end);
        int seeks = 0;
        CStreamSound s;
        ASSERT_TRUE(s.Open(std::make_unique<RampReader>(c.frames, &seeks)));
        EXPECT_EQ(s.Frames(), c.frames);
        s.SetLoopRange(c.start, c.end);
        EXPECT_EQ(s.LoopStart(), c.loopStart);
        EXPECT_EQ(s.LoopEnd(), c.loopEnd);
        s.SetLoop(true);
        ASSERT_TRUE(s.Play());
        auto out = Capture(1000);
        const int afterFirst = seeks;
        auto more = Capture(1000);
        out.insert(out.end(), more.begin(), more.end());
        ASSERT_EQ(out.size(), 2u * 88200);
        const int64_t end = c.loopEnd > 0 ? c.loopEnd : c.frames;
        const int64_t period = end - c.loopStart;
        for (int64_t i = 0; i < 88200; ++i) {
            int64_t frame = i < end ? i : c.loopStart + (i - end) % period;
            ASSERT_FLOAT_EQ(out[2 * i], LongRamp(frame)) << "frame " << i;
            ASSERT_FLOAT_EQ(out[2 * i + 1], out[2 * i]) << "frame " << i;
        }
        EXPECT_EQ(seeks == afterFirst, c.fromMemory) << seeks << " seeks, " << afterFirst << " in the first second";
        EXPECT_TRUE(s.IsPlay());
    }
    // A loop switched off ends its repeat, and the rest of the file plays once.
    int seeks = 0;
    CStreamSound s;
    ASSERT_TRUE(s.Open(std::make_unique<RampReader>(1000, &seeks)));
    s.SetLoopRange(100, 101);
    s.SetLoop(true);
    ASSERT_TRUE(s.Play());
    m_Clock.AdvanceMs(100);
    s.SetLoop(false);
    auto out = Capture(1000);
    std::size_t i = 0;
    while (i < out.size() && out[i] == LongRamp(100)) i += 2;
    ASSERT_LT(i, out.size());
    for (int frame = 101; frame < 1000; ++frame, i += 2) ASSERT_FLOAT_EQ(out[i], LongRamp(frame)) << frame;
    for (; i < out.size(); i += 2) ASSERT_EQ(out[i], 0.0f);
    EXPECT_FALSE(s.IsPlay());

    CStreamSound none;
    EXPECT_FALSE(none.Open(std::unique_ptr<vld::SoundReader>()));
    EXPECT_EQ(none.Frames(), -1);
}

TEST_F(AudioTest, VolumesFadesAndMixerLinesScaleTheOutput) {
    g_Files["level.wav"] = MakeLevelWav(44100, 16384);  // 0.5 for a second
    CSound s;
    ASSERT_TRUE(s.Load("level.wav"));
    s.SetLoop(true);
    struct Case {
        int volume;          // sound, 1/100 dB
        int waveLine;        // 0..65535
        bool muteMaster;
        float expected;
    };
    const Case cases[] = {
        {0, 65535, false, 0.5f},
        {-600, 65535, false, 0.5f * std::pow(10.0f, -0.3f)},
        {-10000, 65535, false, 0.0f},
        {0, 32768, false, 0.5f * 32768 / 65535},
        {0, 65535, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        s.SetVolume(c.volume);
        m_Mixer.SetVolume(1, c.waveLine, 0);
        m_Mixer.SetMute(0, c.muteMaster);
        s.Play();
        auto out = Capture(20);
        EXPECT_NEAR(Peak(out, out.size() / 2), c.expected, 1e-4);
    }
    m_Mixer.SetMute(0, false);
    // A balance to the right lowers the left side only.
    m_Mixer.SetVolume(1, 65535, 16384);
    s.SetVolume(0);
    s.Play();
    auto balanced = Capture(20);
    std::vector<float> left, right;
    for (std::size_t i = balanced.size() / 2; i + 1 < balanced.size(); i += 2) {
        left.push_back(balanced[i]);
        right.push_back(balanced[i + 1]);
    }
    EXPECT_NEAR(Peak(left), 0.5f * (1.0f - 16384.0f / 32767), 1e-4);
    EXPECT_NEAR(Peak(right), 0.5f, 1e-4);
    m_Mixer.SetVolume(1, 65535, 0);

    // A fade goes down to silence over its time; the sound plays on silently.
    CSoundFader fader;
    fader.SetTarget(&s);
    fader.SetVolume(-300);
    s.Play();
    fader.FadeOut(100);
    auto first = Capture(50);
    EXPECT_TRUE(fader.IsFading());
    EXPECT_NEAR(Peak(first, first.size() - 20), 0.25, 0.01);
    m_Clock.AdvanceMs(60);
    EXPECT_FALSE(fader.IsFading());
    EXPECT_TRUE(s.IsPlay());
    EXPECT_EQ(Peak(Capture(10)), 0.0f);
    fader.Reset();  // the fader's volume back on the sound
    EXPECT_NEAR(Peak(Capture(10)), 0.5f * std::pow(10.0f, -0.15f), 1e-4);

    // A mixer line fade, and the reset to the stored volume.
    CMixerFader lineFader;
    m_Mixer.SetVolume(1, 40000, 0);
    m_Mixer.StoreVolumes();
    lineFader.FadeOut(1, 30);
    EXPECT_TRUE(lineFader.IsFading(1));
    m_Clock.AdvanceMs(40);
    EXPECT_FALSE(lineFader.IsFading(1));
    int volume = -1, balance = 1;
    ASSERT_TRUE(m_Mixer.GetVolume(1, volume, balance));
    EXPECT_EQ(volume, 0);
    lineFader.Reset(1);
    ASSERT_TRUE(m_Mixer.GetVolume(1, volume, balance));
    EXPECT_EQ(volume, 40000);
    EXPECT_EQ(balance, 0);
    EXPECT_FALSE(m_Mixer.GetVolume(4, volume, balance));
    bool mute = true;
    EXPECT_FALSE(m_Mixer.SetMute(-1, true));
    ASSERT_TRUE(m_Mixer.GetMute(3, mute));
    EXPECT_FALSE(mute);
}

TEST_F(AudioTest, MixOfSeveralSoundsMeasuresAsExpected) {
    // Two tones and a stream together: what a listener would hear, written out
    // for sox ("sox audio_mix.wav -n stat").
    g_Files["tone.ogg"] = ReadFixture("tone.ogg");
    g_Files["tone.mp3"] = ReadFixture("tone.mp3");
    g_Files["tone_adpcm.wav"] = ReadFixture("tone_adpcm.wav");
    CSound a, b;
    CStreamSound c;
    ASSERT_TRUE(a.Load("tone.ogg"));
    ASSERT_TRUE(b.Load("tone_adpcm.wav"));
    ASSERT_TRUE(c.Open("tone.mp3"));
    a.SetVolume(-600);
    b.SetVolume(-600);
    c.SetVolume(-600);
    a.Play();
    b.Play();
    c.Play();
    auto out = Capture(400);
    WriteStereoWav(std::string(VLD_BINARY_DIR) + "/audio_mix.wav", out);
    // Three 440 Hz tones of 0.5 at -6 dB: at most 0.75 together, then silence.
    float peak = Peak(out, 0, 2 * 11025);
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 0.8f);
    EXPECT_LT(Peak(out, 2 * 14500), 1e-6f);  // the MP3 carries its encoder padding
    EXPECT_FALSE(a.IsPlay() || b.IsPlay() || c.IsPlay());
}

TEST_F(AudioTest, MidiPlaysForItsLengthOrLoops) {
    g_Files["note.mid"] = MakeMidi(200);
    g_Files["bad.mid"] = "MThd but no more";
    CMidiPlayer bad;
    EXPECT_FALSE(bad.Open("bad.mid") && bad.Play());
    CMidiPlayer midi;
    ASSERT_TRUE(midi.Open("note.mid"));
    ASSERT_TRUE(midi.Play());
    auto out = Capture(100);
    EXPECT_TRUE(midi.IsPlay());
    const bool font = !vld::FindSoundFont().empty();
    if (font) {
        EXPECT_GT(Peak(out), 0.001f);
    }
    // The piece ends with its last event (200 ms).
    m_Clock.AdvanceMs(120);
    EXPECT_FALSE(midi.IsPlay());
    midi.SetLoop(true);
    ASSERT_TRUE(midi.Play());
    m_Clock.AdvanceMs(1000);
    EXPECT_TRUE(midi.IsPlay());
    // Repeats go on sounding, one right after another.
    auto repeat = Capture(150);
    if (font) {
        EXPECT_GT(Peak(repeat), 0.001f);
    }
    midi.Stop();
    EXPECT_FALSE(midi.IsPlay());
}

TEST_F(AudioTest, CdTracksPlayFromADiscImageOnTheCdLine) {
    std::string dir = std::string(VLD_BINARY_DIR) + "/cdimage";
    std::filesystem::create_directories(dir);
    WriteCdImage(dir);
    CCdPlayer cd;
    EXPECT_FALSE(cd.Open(dir + "/missing.cue"));
    ASSERT_TRUE(cd.Open(dir + "/disc.cue"));
    EXPECT_FALSE(cd.Play(3));
    ASSERT_TRUE(cd.Play(1));
    auto out = Capture(50);
    ASSERT_GE(out.size(), 2u * 2000);
    for (int i = 0; i < 2000; i += 13) ASSERT_FLOAT_EQ(out[2 * i], RampValue(i)) << i;
    m_Clock.AdvanceMs(30);  // five sectors are 66.7 ms
    EXPECT_FALSE(cd.IsPlay());
    // The CD line scales it; a looping track goes on.
    m_Mixer.SetVolume(3, 32768, 0);
    cd.SetLoopMode(true);
    ASSERT_TRUE(cd.Play(2));
    out = Capture(200);
    EXPECT_NEAR(Peak(out), 0.25f * 32768 / 65535, 1e-4);
    EXPECT_TRUE(cd.IsPlay());
    cd.Stop();
    EXPECT_FALSE(cd.IsPlay());
    cd.Close();
    EXPECT_FALSE(cd.IsOpen());
}
