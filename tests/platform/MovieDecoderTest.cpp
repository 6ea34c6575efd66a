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
        d.TakeSound(sound);
    }
    EXPECT_FALSE(d.NextPicture(picture, ms));
    EXPECT_FALSE(d.ReadSoundAhead(5000));
    d.TakeSound(sound);
    EXPECT_TRUE(d.AtEnd());
    // One second at the mixer's rate, two channels alike, the tone's level.
    const std::size_t frames = sound.size() / 2;
    EXPECT_NEAR(static_cast<double>(frames), vld::kAudioRate, vld::kAudioRate / 50);
    EXPECT_NEAR(static_cast<double>(d.SoundDecodedMs()), 1000, 20);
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
        while (d.ReadSoundAhead(100000)) {
        }
        std::vector<float> sound;
        d.TakeSound(sound);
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
        d.ReadSoundAhead(ms + 300);
        d.TakeSound(sound);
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

// Reading ahead for sound holds back the pictures it passes, but not without
// end: when the sound lies far behind the pictures in the file, the pictures
// held stop at a few megabytes, and the movie still plays whole.
TEST(MovieDecoder, ReadingAheadForLateSoundHoldsBackOnlyAFewMegabytes) {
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
    EXPECT_TRUE(d.ReadSoundAhead(300));
    EXPECT_EQ(d.SoundDecodedMs(), 0);
    EXPECT_LT(reads.bytesRead - opened, 10u << 20);
    CSurface32 picture;
    int64_t ms = 0;
    int pictures = 0;
    std::vector<float> sound;
    while (d.NextPicture(picture, ms)) {
        ++pictures;
        d.ReadSoundAhead(ms + 300);
        d.TakeSound(sound);
    }
    EXPECT_EQ(pictures, spec.frames);
    EXPECT_GT(sound.size(), 0u);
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

}  // namespace
