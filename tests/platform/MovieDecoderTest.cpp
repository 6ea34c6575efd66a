// The movie decoder over a tiny movie: 32 x 24, ten pictures at 10 per second
// (top half one colour per picture, bottom half grey) and one second of a
// 440 Hz tone at 11025 Hz, mono; over damaged copies of it; and over movies
// made at test time, read at offsets.
#include "platform/MovieDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Audio.h"
#include "tests/platform/MovieDecoderFixture.h"
#include "tests/platform/MovieMaker.h"
#include "tests/sound/SoundFixtures.h"

namespace {

TEST(MovieDecoder, DecodesEveryPictureWithItsTimeAndTheSoundAsStereo) {
    vld::MovieDecoder d;
    std::string error;
    ASSERT_TRUE(d.Open(TestMovieBytes(), &error)) << error;
    EXPECT_TRUE(d.HasVideo());
    EXPECT_TRUE(d.HasAudio());
    EXPECT_EQ(d.Width(), 32);
    EXPECT_EQ(d.Height(), 24);
    EXPECT_EQ(d.DurationMs(), 1000);

    CSurface32 picture;
    std::vector<float> sound;
    int64_t ms = -1;
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(d.NextPicture(picture, ms));
        EXPECT_EQ(ms, 100 * k);
        ASSERT_EQ(picture.Width(), 32);
        EXPECT_TRUE(NearRgb(picture.GetPixel(16, 5), kMovieColors[k])) << std::hex << picture.GetPixel(16, 5);
        EXPECT_TRUE(NearRgb(picture.GetPixel(16, 18), 0x808080));
        EXPECT_EQ(picture.GetPixel(0, 0) >> 24, 0xFFu);  // opaque
        ReadSoundTo(d, sound, ms + 300);
    }
    EXPECT_FALSE(d.NextPicture(picture, ms));
    EXPECT_TRUE(d.PicturesEnded());
    EXPECT_EQ(d.PicturesEndMs(), 1000);  // the last picture's time and its duration
    ReadSoundTo(d, sound);
    EXPECT_TRUE(d.SoundEnded());
    EXPECT_TRUE(d.AtEnd());
    // One second at the mixer's rate, two channels alike, the tone's level.
    const std::size_t frames = sound.size() / 2;
    EXPECT_NEAR(static_cast<double>(frames), vld::kAudioRate, vld::kAudioRate / 50);
    EXPECT_NEAR(static_cast<double>(d.SoundMs()), 1000, 20);
    float peak = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        EXPECT_EQ(sound[2 * i], sound[2 * i + 1]);
        peak = std::max(peak, std::fabs(sound[2 * i]));
    }
    EXPECT_GT(peak, 0.05f);

    // Back to a key picture at or before the place.
    ASSERT_TRUE(d.SeekMs(0));
    EXPECT_FALSE(d.AtEnd());
    ASSERT_TRUE(d.NextPicture(picture, ms));
    EXPECT_EQ(ms, 0);
    EXPECT_TRUE(NearRgb(picture.GetPixel(16, 5), kMovieColors[0]));
}

TEST(MovieDecoder, DamagedMoviesAreRefusedOrEndEarlyWithoutHarm) {
    const std::vector<uint8_t> good = TestMovieBytes();
    ASSERT_GT(good.size(), 1000u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    std::vector<uint8_t> flipped = good;
    for (std::size_t i = 600; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
    std::vector<Case> cases = {
        {"empty", {}, false},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'm', 'o', 'v', 'i', 'e'}, false},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 64), false},
        {"first half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), true},
        {"bits flipped", flipped, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        vld::MovieDecoder d;
        std::string error;
        const bool opened = d.Open(std::move(c.bytes), &error);
        EXPECT_EQ(opened, c.opens) << error;
        if (!opened) {
            EXPECT_FALSE(error.empty());
            EXPECT_FALSE(d.IsOpen());
            continue;
        }
        CSurface32 picture;
        int64_t ms = 0;
        int pictures = 0;
        while (pictures < 100 && d.NextPicture(picture, ms)) ++pictures;
        EXPECT_LE(pictures, 10);
        std::vector<float> sound;
        ReadSoundTo(d, sound);
        EXPECT_TRUE(d.AtEnd());
    }
}

// The demuxer finds an MP4's index after its pictures: it reads on to the
// end of the file and comes back, all through the source's reads at offsets,
// and seeking in the movie goes back to a key picture.
TEST(MovieDecoder, AnMp4WithItsIndexAtTheEndPlaysThroughReadsAtOffsets) {
    // Noise makes it larger than the demuxer's buffer.
    const MovieSpec spec{.width = 256, .height = 192, .fps = 10, .frames = 30, .gop = 10, .noise = true, .sound = true};
    TempMovie movie(spec);
    ASSERT_TRUE(movie.made);
    auto counting = std::make_unique<CountingSource>(std::make_unique<DiskSource>(movie.path));
    CountingSource& reads = *counting;
    vld::MovieDecoder d;
    std::string error;
    ASSERT_TRUE(d.Open(std::move(counting), &error)) << error;
    EXPECT_TRUE(d.HasAudio());
    EXPECT_NEAR(static_cast<double>(d.DurationMs()), 3000, 50);
    EXPECT_TRUE(reads.backwards);
    EXPECT_EQ(reads.reachedBeforeBack, movie.size);  // the index is the file's end

    CSurface32 picture;
    int64_t ms = -1;
    std::vector<float> sound;
    for (int k = 0; k < spec.frames; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(d.NextPicture(picture, ms));
        EXPECT_EQ(ms, 100 * k);
        EXPECT_TRUE(NearRgb(picture.GetPixel(128, 40), kMovieColors[k % 10])) << std::hex << picture.GetPixel(128, 40);
        ReadSoundTo(d, sound, ms + 300);
    }
    EXPECT_FALSE(d.NextPicture(picture, ms));
    EXPECT_NEAR(static_cast<double>(sound.size() / 2), 3.0 * vld::kAudioRate, vld::kAudioRate / 10);
    // Each byte read about once, in requests of the demuxer's buffer size.
    EXPECT_LT(reads.bytesRead, movie.size + movie.size / 4);
    EXPECT_LE(reads.largestRead, 64u * 1024);

    ASSERT_TRUE(d.SeekMs(1500));
    ASSERT_TRUE(d.NextPicture(picture, ms));
    EXPECT_EQ(ms, 1000);  // the key picture before the place
    EXPECT_TRUE(NearRgb(picture.GetPixel(128, 40), kMovieColors[0]));
}

// The level of the left channel of stereo frames at the mixer's rate.
double SoundLevel(const std::vector<float>& stereo, int64_t fromMs, int64_t toMs) {
    const std::size_t from = static_cast<std::size_t>(fromMs * vld::kAudioRate / 1000);
    const std::size_t to = std::min(stereo.size() / 2, static_cast<std::size_t>(toMs * vld::kAudioRate / 1000));
    double squares = 0;
    for (std::size_t i = from; i < to; ++i) squares += static_cast<double>(stereo[2 * i]) * stereo[2 * i];
    return to > from ? std::sqrt(squares / static_cast<double>(to - from)) : 0;
}

// Sound that starts late is silence until its time, and reading for it
// holds back only the pictures of a little time: the first 300 ms of sound,
// silent, need only the first seconds of the file although its tone comes
// 8 s later. The movie then plays whole with its tone at its place.
TEST(MovieDecoder, SoundThatStartsLateIsSilenceUntilItsTimeAndHoldsBackLittle) {
    const MovieSpec spec{.width = 320, .height = 240, .frames = 250, .distinct = 10, .noise = true, .quantiser = 1,
                         .sound = true, .soundDelayMs = 8000};
    TempMovie movie(spec);
    ASSERT_TRUE(movie.made);
    ASSERT_GT(movie.size, 16u << 20);
    auto counting = std::make_unique<CountingSource>(std::make_unique<DiskSource>(movie.path));
    CountingSource& reads = *counting;
    vld::MovieDecoder d;
    std::string error;
    ASSERT_TRUE(d.Open(std::move(counting), &error)) << error;
    const uint64_t opened = reads.bytesRead;
    std::vector<float> sound;
    ReadSoundTo(d, sound, 300);
    EXPECT_GE(d.SoundMs(), 300);
    EXPECT_EQ(SoundLevel(sound, 0, 300), 0.0);
    // About two and a half seconds of a file of 1.6 MB a second.
    EXPECT_LT(reads.bytesRead - opened, 6u << 20);
    EXPECT_LT(d.HeldBytes(), 6u << 20);
    CSurface32 picture;
    int64_t ms = 0;
    int pictures = 0;
    std::size_t held = 0;
    while (d.NextPicture(picture, ms)) {
        ++pictures;
        ReadSoundTo(d, sound, ms + 300);
        held = std::max(held, d.HeldBytes());
    }
    ReadSoundTo(d, sound);
    EXPECT_EQ(pictures, spec.frames);
    EXPECT_LT(held, 6u << 20);
    EXPECT_TRUE(d.AtEnd());
    EXPECT_LT(SoundLevel(sound, 0, 7950), 0.01);
    EXPECT_GT(SoundLevel(sound, 8050, 9950), 0.1);
}

// Movies whose streams do not go side by side, decoded as a player asks for
// them: every tenth of a second the sound up to half a second ahead and the
// pictures due in that tenth. What waits to be decoded stays at a couple of
// seconds of the file, the sound is the beat at its place with silence where
// the file has none, and every picture comes by its time.
TEST(MovieDecoder, StreamsApartInTimeAreDecodedAsTheyAreDueWithLittleHeld) {
    struct Case {
        const char* what;
        MovieSpec spec;
        int64_t firstPictureMs;
    };
    const Case cases[] = {
        {"a still picture that the decoder holds back, then 30 s of sound",
         {.width = 640, .height = 480, .frames = 1, .sound = true, .soundMs = 30000, .bFrames = 2}, 0},
        {"pictures from 20 s, sound from the start",
         {.frames = 25, .sound = true, .soundMs = 21000, .pictureDelayMs = 20000}, 20000},
        {"sound that ends before the pictures",
         {.frames = 250, .distinct = 25, .sound = true, .soundMs = 4000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempMovie movie(c.spec);
        ASSERT_TRUE(movie.made);
        vld::MovieDecoder d;
        std::string error;
        ASSERT_TRUE(d.Open(std::make_unique<DiskSource>(movie.path), &error)) << error;
        const int64_t length = d.DurationMs();
        BeatListener heard;
        std::vector<float> chunk(2 * 4410);
        std::vector<int64_t> shown;
        CSurface32 picture;
        std::size_t heldBytes = 0, heldPackets = 0;
        for (int64_t now = 0; now <= length + 1000 && !d.AtEnd(); now += 100) {
            while (d.SoundMs() < now + 500) {
                const int got = d.ReadSound(chunk.data(), 4410);
                if (got <= 0) break;
                heard.Hear(chunk.data(), static_cast<std::size_t>(got));
            }
            int64_t ms = 0;
            while (d.PeekPicture(now + 100, ms) && ms < now + 100) {
                EXPECT_GE(ms, now) << "a picture came late";
                shown.push_back(ms);
                EXPECT_TRUE(d.TakePicture(&picture));
            }
            heldBytes = std::max(heldBytes, d.HeldBytes());
            heldPackets = std::max(heldPackets, d.HeldPackets());
        }
        EXPECT_TRUE(d.AtEnd());
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.spec.frames));
        for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], c.firstPictureMs + 40 * static_cast<int64_t>(k));
        const int last = (c.spec.frames - 1) % (c.spec.distinct > 0 ? c.spec.distinct : c.spec.frames);
        EXPECT_TRUE(NearRgb(picture.GetPixel(picture.Width() / 2, picture.Height() / 5), kMovieColors[last % 10]));
        EXPECT_NEAR(static_cast<double>(d.PicturesEndMs()), static_cast<double>(shown.back() + 40), 1);
        // All the sound, and silence at most up to the pictures' end.
        EXPECT_GE(d.SoundMs(), c.spec.soundMs - 30);
        EXPECT_LE(d.SoundMs(), std::max<int64_t>(length, c.spec.soundMs) + 50);
        EXPECT_EQ(heard.Mismatches(c.spec.soundMs), "");
        EXPECT_LT(heldBytes, 256u << 10);
        EXPECT_LT(heldPackets, 400u);
    }
}

// The movie's sound in the mixer: what was queued plays as it is, a starved
// queue plays silence and keeps the sound going, and Finish lets it end.
TEST(MovieSound, PlaysTheQueueAndEndsOnlyOnceFinished) {
    soundtest::AudioClock clock;
    CAudioMixer mixer;
    for (int line = 0; line < CAudioMixer::kLines; ++line) mixer.SetVolume(line, 65535, 0), mixer.SetMute(line, false);
    vld::CQueuedSound sound;
    std::vector<float> frames(2 * 441, 0.5f);  // 10 ms
    sound.Queue(frames.data(), 441);
    EXPECT_EQ(sound.Queued(), 441);
    ASSERT_TRUE(sound.Play());
    vld::SetAudioCapture(true);
    clock.AdvanceMs(20);
    std::vector<float> out = vld::TakeAudioCapture();
    ASSERT_GE(out.size(), 2u * 882);
    EXPECT_NEAR(out[2 * 100], 0.5f, 1e-4);
    EXPECT_EQ(out[2 * 800], 0.0f);
    EXPECT_EQ(sound.Queued(), 0);
    EXPECT_TRUE(sound.IsPlay());  // waiting for more

    sound.Queue(frames.data(), 441);
    sound.Finish();
    clock.AdvanceMs(20);
    out = vld::TakeAudioCapture();
    vld::SetAudioCapture(false);
    EXPECT_NEAR(out[2 * 100], 0.5f, 1e-4);
    EXPECT_FALSE(sound.IsPlay());

    sound.Queue(frames.data(), 441);
    sound.Clear();
    EXPECT_EQ(sound.Queued(), 0);
}

// Frames queued in pieces while the sound plays, more at times than were
// queued before, come out whole and in their order.
TEST(MovieSound, FramesComeOutInTheirOrderHoweverTheyAreQueued) {
    soundtest::AudioClock clock;
    CAudioMixer mixer;
    for (int line = 0; line < CAudioMixer::kLines; ++line) mixer.SetVolume(line, 65535, 0), mixer.SetMute(line, false);
    vld::CQueuedSound sound;
    // Frame k is k / 100000 on the left and its negative on the right.
    int next = 0;
    auto queue = [&](int n) {
        std::vector<float> frames;
        for (int i = 0; i < n; ++i, ++next) frames.push_back(next / 100000.0f), frames.push_back(-next / 100000.0f);
        sound.Queue(frames.data(), n);
    };
    queue(441);
    ASSERT_TRUE(sound.Play());
    vld::SetAudioCapture(true);
    std::vector<float> heard;
    for (int n : {100, 2000, 300, 5000, 50, 882}) {
        clock.AdvanceMs(5);
        const std::vector<float> out = vld::TakeAudioCapture();
        heard.insert(heard.end(), out.begin(), out.end());
        queue(n);
    }
    sound.Finish();
    clock.AdvanceMs(500);
    const std::vector<float> out = vld::TakeAudioCapture();
    heard.insert(heard.end(), out.begin(), out.end());
    vld::SetAudioCapture(false);
    ASSERT_GE(heard.size(), 2u * next);
    for (int k = 0; k < next; ++k) {
        ASSERT_NEAR(heard[2 * k], k / 100000.0f, 1e-6) << k;
        ASSERT_NEAR(heard[2 * k + 1], -k / 100000.0f, 1e-6) << k;
    }
    EXPECT_FALSE(sound.IsPlay());
}

}  // namespace
