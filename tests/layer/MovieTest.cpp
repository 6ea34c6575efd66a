// Movies: where the picture goes, the player's own operations on a tiny
// movie (32 x 24, ten pictures at 10 per second whose top half changes colour
// and whose bottom half is grey, with one second of a 440 Hz tone), and the
// layer manager's movie state over it on the headless backend's fake clock.
#include "layer/MoviePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Input.h"
#include "layer/Layer.h"
#include "platform/Audio.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "tests/core/ArchiveFixture.h"
#include "tests/layer/LayerBaseFixture.h"
#include "tests/platform/HeapMeter.h"
#include "tests/platform/MovieDecoderFixture.h"
#include "tests/platform/MovieMaker.h"

namespace {

TEST(MovieGeometry, PlacesThePictureByScalingMode) {
    struct Case {
        int W, H, wm, hm, scaling;
        bool crop;
        VRect rect;
        VRect source;
    };
    const Case cases[] = {
        {640, 480, 320, 240, 0, true, {160, 120, 480, 360}, {0, 0, 320, 240}},
        {640, 480, 320, 240, 1, true, {0, 0, 640, 480}, {0, 0, 320, 240}},
        {640, 480, 320, 240, 2, true, {0, 0, 640, 480}, {0, 0, 320, 240}},
        {640, 480, 320, 240, 3, true, {0, 0, 640, 480}, {0, 0, 320, 240}},
        {640, 480, 320, 180, 1, true, {0, 60, 640, 420}, {0, 0, 320, 180}},
        // 853.33 truncated; x = (640 - 853) / 2 toward zero; clipped when drawn.
        {640, 480, 320, 180, 2, true, {-106, 0, 747, 480}, {0, 0, 320, 180}},
        // Larger than the screen at natural size: the middle part.
        {640, 480, 800, 600, 0, true, {0, 0, 640, 480}, {80, 60, 720, 540}},
        {640, 480, 800, 600, 0, false, {-80, -60, 720, 540}, {0, 0, 800, 600}},
        // Wider only: cropped across, centred down.
        {640, 480, 800, 200, 0, true, {0, 140, 640, 340}, {80, 0, 720, 200}},
        // An unknown mode is the natural size.
        {640, 480, 320, 240, 7, true, {160, 120, 480, 360}, {0, 0, 320, 240}},
        // No picture (a sound-only movie) in a fit mode divides by nothing.
        {640, 480, 0, 0, 1, true, {0, 240, 640, 240}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wm << "x" << c.hm << " mode " << c.scaling);
        const ZMovieGeometry g = MovieGeometry(c.W, c.H, c.wm, c.hm, c.scaling, c.crop);
        EXPECT_EQ(g.Rect(), c.rect);
        EXPECT_EQ(g.source, c.source);
        EXPECT_EQ(g.stretched, c.scaling >= 1 && c.scaling <= 3);
    }
}

class MovieScreen : public LayerScreenTest {
protected:
    void SetUp() override {
        LayerScreenTest::SetUp();
        const std::vector<uint8_t> movie = TestMovieBytes();
        Put("movie/colors.avi", std::string(movie.begin(), movie.end()));
        g_Input = std::make_unique<ZInput>(&m_Device, &m_InputClock);
    }
    void TearDown() override {
        g_Input.reset();
        LayerScreenTest::TearDown();
    }
    vld::FakeClock& Clock() { return m_Backend->Fake(); }
    ZMovieFF& Player() { return m_Player; }
    void Frame(bool rightClick = false) {
        if (rightClick) {
            m_Device.FeedMouseButton(vld::kMouseRight, true);
            m_Device.FeedMouseButton(vld::kMouseRight, false);
        }
        g_Input->Poll();
        m_Base->UpdateFrame();
    }
    bool OpenMovie(int scaling = 0) {
        m_Player.Attach(&m_Display, nullptr);
        return m_Player.Open("movie\\colors.avi", scaling);
    }

    // What playing a movie through on the fake clock showed and handed the mixer.
    struct Played {
        bool opened = false;
        int64_t lengthMs = -1;        // what the movie says
        int64_t endedAtMs = -1;       // the clock after the update that ended it, from Play
        int64_t firstPictureMs = -1;  // the clock when its first picture was in the plane
        int64_t peakHeap = 0;         // from before the open
        BeatListener heard;
    };
    Played PlayThrough(const std::string& path) {
        Played p;
        CAudioMixer mixer;
        for (int line = 0; line < CAudioMixer::kLines; ++line) mixer.SetVolume(line, 65535, 0), mixer.SetMute(line, false);
        HeapMeter heap;
        m_Player.Attach(&m_Display, nullptr);
        p.opened = m_Player.Open(path, 0);
        if (!p.opened) return p;
        p.lengthMs = m_Player.GetLength();
        vld::SetAudioCapture(true);
        vld::TakeAudioCapture();
        const int64_t start = Clock().NowMs();
        m_Player.Play();
        const int x = m_Player.Picture().Width() / 2, y = m_Player.Picture().Height() / 5;
        while (m_Player.IsPlaying() && Clock().NowMs() - start < p.lengthMs + 2000) {
            m_Player.Update();
            const std::vector<float> sound = vld::TakeAudioCapture();
            p.heard.Hear(sound.data(), sound.size() / 2);
            if (p.firstPictureMs < 0 && NearRgb(m_Player.Picture().GetPixel(x, y), kMovieColors[0]))
                p.firstPictureMs = Clock().NowMs() - start;
            heap.Sample();
        }
        if (!m_Player.IsPlaying()) p.endedAtMs = Clock().NowMs() - start;
        p.peakHeap = heap.Most();
        vld::SetAudioCapture(false);
        m_Player.Close();
        return p;
    }

    vld::InputDevice m_Device;
    vld::FakeClock m_InputClock;
    ZMovieFF m_Player;
};

TEST_F(MovieScreen, TheManagerPlaysEveryPictureOnTimeAndIsIdleAfterTheLast) {
    struct Case {
        int scaling;
        VRect rect;  // on the 80 x 60 screen
    };
    const Case cases[] = {{0, {24, 18, 56, 42}}, {3, {0, 0, 80, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaling);
        m_Base->GetLayer(0)->LoadReady("<80*60:204060");
        m_Base->UpdateScreen();
        Frame();
        ASSERT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
        vld::SetAudioCapture(true);
        vld::TakeAudioCapture();

        const int64_t start = Clock().NowMs();
        m_Base->StartMovie("movie/colors.avi", c.scaling, false);
        ASSERT_EQ(m_Base->GetState(), ZLayerBase::kMovie);
        const int midX = (c.rect.left + c.rect.right) / 2;
        const int topY = c.rect.top + c.rect.Height() / 4, bottomY = c.rect.top + c.rect.Height() * 3 / 4;
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(k);
            Frame();
            ASSERT_EQ(m_Base->GetState(), ZLayerBase::kMovie);
            // Each picture waits for its time: 100 ms apart.
            EXPECT_EQ(Clock().NowMs() - start, 100 * k);
            EXPECT_TRUE(NearRgb(Rgb(midX, topY), kMovieColors[k])) << std::hex << Rgb(midX, topY);
            EXPECT_TRUE(NearRgb(Rgb(midX, bottomY), kMovieGrey)) << std::hex << Rgb(midX, bottomY);
            if (c.rect.left > 0) {
                EXPECT_EQ(Rgb(c.rect.left - 1, topY), 0u);  // the screen was cleared
            }
            EXPECT_EQ(m_Base->LastPresented(), c.rect);
        }
        vld::SyncAudio();
        const std::vector<float> sound = vld::TakeAudioCapture();
        vld::SetAudioCapture(false);
        float peak = 0;
        for (float s : sound) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.05f);  // the tone reached the mixer

        Frame();  // no eleventh picture: the movie has ended
        Frame();
        EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
        EXPECT_EQ(Rgb(5, 5), 0x204060u);  // the layers are back
        EXPECT_EQ(m_Base->LastPresented(), (VRect{0, 0, kWidth, kHeight}));
    }
}

TEST_F(MovieScreen, ARightClickEndsOnlyASkippableMovie) {
    for (bool skippable : {false, true}) {
        SCOPED_TRACE(skippable);
        m_Base->StartMovie("movie/colors.avi", 0, skippable);
        Frame();
        Frame(true);
        EXPECT_EQ(m_Base->GetState(), skippable ? ZLayerBase::kIdle : ZLayerBase::kMovie);
        for (int i = 0; i < 12 && m_Base->GetState() == ZLayerBase::kMovie; ++i) Frame();
        EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    }
}

TEST_F(MovieScreen, AMovieThatCannotPlayIsReportedAndTheGameGoesOn) {
    Put("movie/text.avi", "RIFF but not really a movie at all");
    const std::vector<uint8_t> movie = TestMovieBytes();
    Put("movie/cut.avi", std::string(movie.begin(), movie.begin() + 200));
    for (const char* name : {"movie/none.avi", "movie/text.avi", "movie/cut.avi", "../outside.avi"}) {
        SCOPED_TRACE(name);
        CErrorLog::Clear();
        m_Base->StartMovie(name, 0, false);
        EXPECT_EQ(CErrorLog::LastMessage(), JP("ZMovieDS::Open メディアファイルが開けない ") + name);
        Frame();
        EXPECT_EQ(m_Base->GetState(), ZLayerBase::kIdle);
    }
}

TEST_F(MovieScreen, OpeningReplacesTheMovieButAnEmptyNameChangesNothing) {
    ASSERT_TRUE(OpenMovie());
    EXPECT_FALSE(Player().Open("", 0));
    EXPECT_TRUE(Player().Play());  // still open
    EXPECT_FALSE(Player().Open("movie/none.avi", 0));
    EXPECT_FALSE(Player().Play());
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_FALSE(Player().Close());
    EXPECT_EQ(Player().GetPosition(), -1);
    EXPECT_EQ(Player().GetLength(), -1);
    EXPECT_EQ(Player().GetVolume(), -1);
    EXPECT_FALSE(Player().SetVolume(500));
    EXPECT_FALSE(Player().Seek(0));

    ZMovieFF detached;
    EXPECT_FALSE(detached.Open("movie/colors.avi", 0));  // no display
}

TEST_F(MovieScreen, VolumeMapsOntoHundredthsOfADecibel) {
    ASSERT_TRUE(OpenMovie());
    struct Case {
        int set, reads;
    };
    for (const Case& c : {Case{1500, 1000}, Case{-5, 0}, Case{333, 333}, Case{1000, 1000}}) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(Player().SetVolume(c.set));
        EXPECT_EQ(Player().GetVolume(), c.reads);
    }
    EXPECT_EQ(Player().GetLength(), 1000);
}

TEST_F(MovieScreen, TheEndStopsOnTheSameUpdateAndSeekKeepsTheState) {
    ASSERT_TRUE(OpenMovie());
    ASSERT_TRUE(Player().Play());
    for (int k = 0; k < 10; ++k) Player().Update();
    EXPECT_TRUE(Player().IsPlaying());
    EXPECT_TRUE(NearRgb(Player().Picture().GetPixel(16, 5), kMovieColors[9]));
    Player().Update();
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_FALSE(Player().Stop());

    // Stopped stays stopped; running stays running, from the new place.
    EXPECT_TRUE(Player().Seek(0));
    EXPECT_FALSE(Player().IsPlaying());
    ASSERT_TRUE(Player().Play());
    Player().Update();
    EXPECT_TRUE(NearRgb(Player().Picture().GetPixel(16, 5), kMovieColors[0]));
    EXPECT_TRUE(Player().Seek(500));
    EXPECT_TRUE(Player().IsPlaying());
    EXPECT_EQ(Player().GetPosition(), 500);
    Player().Update();
    // The pictures before the place are passed over up to the late limit.
    EXPECT_GE(Player().GetPosition(), 500);
    EXPECT_TRUE(Player().IsPlaying());
    EXPECT_TRUE(Player().Stop());
    EXPECT_TRUE(Player().Close());
}

// Movies are read through the resource reader as they play, from plain
// files and archive members, scrambled or not: the demuxer's reads go to the
// MP4's index at the end and back, nothing of the file is held but an LZSS
// member (decoded whole), and every picture reaches the screen plane.
TEST_F(MovieScreen, MoviesPlayFromPlainFilesAndArchiveMembersReadAsTheyPlay) {
    // Noise makes it larger than the demuxer's buffer, so the demuxer must seek.
    TempMovie big({.width = 256, .height = 192, .fps = 10, .frames = 20, .noise = true, .sound = true});
    TempMovie small({.fps = 10, .frames = 10});
    ASSERT_TRUE(big.made && small.made);
    const std::string movie = big.Bytes(), tiny = small.Bytes();
    Put("movie/seek.mp4", movie);
    Put("movie/scr.mp4", archivetest::Scrambled(movie));
    Put("clips.dat", archivetest::MakeArchive(2, {{"seek.mp4", movie},
                                                  {"scr.mp4", archivetest::Scrambled(movie)},
                                                  {"lz.mp4", archivetest::Lzss(tiny),
                                                   static_cast<uint32_t>(tiny.size())}}));
    struct Case {
        const char* name;
        int frames;
        bool archive, scrambled, held;
    };
    const Case cases[] = {
        {"movie/seek.mp4", 20, false, false, false}, {"movie/scr.mp4", 20, false, true, false},
        {"clips/seek.mp4", 20, true, false, false},  {"clips/scr.mp4", 20, true, true, false},
        {"clips/lz.mp4", 10, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t size = c.held ? tiny.size() : movie.size();
        {
            auto file = std::make_unique<ZMovieFile>();
            ASSERT_EQ(file->Open(c.name), 0);
            auto counting = std::make_unique<CountingSource>(std::move(file));
            CountingSource& reads = *counting;
            vld::MovieDecoder d;
            std::string error;
            ASSERT_TRUE(d.Open(std::move(counting), &error)) << error;
            CSurface32 picture;
            int64_t ms = 0;
            int pictures = 0;
            while (d.NextPicture(picture, ms)) ++pictures;
            EXPECT_EQ(pictures, c.frames);
            if (!c.held) {
                EXPECT_TRUE(reads.backwards);
                EXPECT_EQ(reads.reachedBeforeBack, size);
            }
            // Each byte about once: the file and a few of the demuxer's buffers.
            EXPECT_LT(reads.bytesRead, size + 64 * 1024);
        }
        m_Player.Attach(&m_Display, nullptr);
        ASSERT_TRUE(m_Player.Open(c.name, 0));
        ASSERT_NE(m_Player.File(), nullptr);
        const ZResourceStream& stream = m_Player.File()->Stream();
        EXPECT_EQ(stream.Size(), size);
        EXPECT_EQ(stream.IsFromArchive(), c.archive);
        EXPECT_EQ(stream.IsScrambled(), c.scrambled);
        EXPECT_EQ(stream.HeldBytes(), c.held ? size : 0u);
        ASSERT_TRUE(m_Player.Play());
        const int x = m_Player.Picture().Width() / 2, y = m_Player.Picture().Height() / 5;
        for (int k = 0; k < c.frames; ++k) {
            SCOPED_TRACE(k);
            m_Player.Update();
            ASSERT_TRUE(m_Player.IsPlaying());
            EXPECT_TRUE(NearRgb(m_Player.Picture().GetPixel(x, y), kMovieColors[k % 10]));
        }
        // Back to a key picture and on from there.
        EXPECT_TRUE(m_Player.Seek(0));
        m_Player.Update();
        EXPECT_TRUE(NearRgb(m_Player.Picture().GetPixel(x, y), kMovieColors[0]));
        EXPECT_TRUE(m_Player.Close());
        EXPECT_EQ(m_Player.File(), nullptr);
    }
}

// The player on a two-minute movie of about 60 MB with sound: the memory it
// takes (the file read as it plays, the sound queued a little ahead) stays
// flat from start to end and far below the file's size.
TEST_F(MovieScreen, PlayingALongMovieHoldsLittleOfItInMemory) {
    const MovieSpec spec = LongMovieSpec();
    TempMovie movie(spec);
    ASSERT_TRUE(movie.made);
    ASSERT_GE(movie.size, 50u << 20);
    HeapMeter heap;
    m_Player.Attach(&m_Display, nullptr);
    ASSERT_TRUE(m_Player.Open(movie.path, 3));
    ASSERT_TRUE(m_Player.Play());
    int updates = 0;
    int64_t afterTenth = 0;
    while (m_Player.IsPlaying() && updates < spec.frames + 10) {
        m_Player.Update();
        if (++updates == spec.frames / 10) afterTenth = heap.Most();
        heap.Sample();
    }
    EXPECT_FALSE(m_Player.IsPlaying());
    EXPECT_GE(updates, spec.frames);
    const int64_t most = heap.Most();
    RecordProperty("movie_bytes", std::to_string(movie.size));
    RecordProperty("peak_heap_bytes", std::to_string(most));
    EXPECT_LT(most, static_cast<int64_t>(movie.size / 4)) << "of " << movie.size;
    EXPECT_LT(most - afterTenth, 1 << 20) << afterTenth << " then " << most;
}

// Movies whose pictures and sound do not go side by side: a still picture
// (which its decoder holds back) over 30 s of sound, pictures that start
// after 20 s of sound, and sound that stops long before the pictures. The
// player decodes each as it plays: its memory stays within a little of a
// short ordinary movie's, the mixer is handed the beat at its place all
// along, the first picture comes at its time, and the movie ends when its
// longer stream ends.
TEST_F(MovieScreen, AMovieWhoseStreamsGoApartPlaysBothInTimeWithLittleMemory) {
    TempMovie ordinary({.width = 640, .height = 480, .frames = 50, .sound = true});
    ASSERT_TRUE(ordinary.made);
    const Played base = PlayThrough(ordinary.path);
    ASSERT_TRUE(base.opened);
    EXPECT_NEAR(static_cast<double>(base.endedAtMs), 2000, 30);
    RecordProperty("ordinary_peak_heap_bytes", std::to_string(base.peakHeap));
    struct Case {
        const char* what;
        MovieSpec spec;
        int64_t firstPictureMs, endMs;
    };
    const Case cases[] = {
        {"still",
         {.width = 640, .height = 480, .frames = 1, .sound = true, .soundMs = 30000, .bFrames = 2}, 0, 30000},
        {"late_pictures",
         {.width = 640, .height = 480, .frames = 25, .sound = true, .soundMs = 21000, .pictureDelayMs = 20000},
         20000, 21000},
        {"short_sound",
         {.width = 640, .height = 480, .frames = 250, .distinct = 25, .sound = true, .soundMs = 4000}, 0, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempMovie movie(c.spec);
        ASSERT_TRUE(movie.made);
        const Played p = PlayThrough(movie.path);
        ASSERT_TRUE(p.opened);
        EXPECT_NEAR(static_cast<double>(p.lengthMs), static_cast<double>(c.endMs), 30);
        EXPECT_NEAR(static_cast<double>(p.endedAtMs), static_cast<double>(p.lengthMs), 30);
        EXPECT_EQ(p.firstPictureMs, c.firstPictureMs);
        EXPECT_GE(p.heard.Halves(), c.spec.soundMs * vld::kAudioRate / 1000 / BeatListener::kHalf);
        EXPECT_EQ(p.heard.Mismatches(c.spec.soundMs), "");
        EXPECT_LT(p.peakHeap, base.peakHeap + (2 << 20)) << "an ordinary movie's: " << base.peakHeap;
        RecordProperty(std::string(c.what) + "_peak_heap_bytes", std::to_string(p.peakHeap));
    }
}

// The main loop stands still for 3 s while a still picture's sound plays
// (a modal dialog freezes the game's frames): the mixer runs dry and plays
// silence, and once the updates come again the sound goes on at its place,
// not where it stopped, so the movie still ends at its length.
TEST_F(MovieScreen, AfterTheMainLoopStoodStillTheSoundGoesOnAtItsPlace) {
    const MovieSpec spec{.frames = 1, .sound = true, .soundMs = 10000};
    TempMovie movie(spec);
    ASSERT_TRUE(movie.made);
    CAudioMixer mixer;
    for (int line = 0; line < CAudioMixer::kLines; ++line) mixer.SetVolume(line, 65535, 0), mixer.SetMute(line, false);
    m_Player.Attach(&m_Display, nullptr);
    ASSERT_TRUE(m_Player.Open(movie.path, 0));
    vld::SetAudioCapture(true);
    vld::TakeAudioCapture();
    BeatListener heard;
    const int64_t start = Clock().NowMs();
    ASSERT_TRUE(m_Player.Play());
    bool stoodStill = false;
    while (m_Player.IsPlaying() && Clock().NowMs() - start < 15000) {
        if (!stoodStill && Clock().NowMs() - start >= 3000) {
            Clock().AdvanceMs(3000);
            stoodStill = true;
        }
        m_Player.Update();
        const std::vector<float> sound = vld::TakeAudioCapture();
        heard.Hear(sound.data(), sound.size() / 2);
    }
    vld::SetAudioCapture(false);
    EXPECT_FALSE(m_Player.IsPlaying());
    EXPECT_NEAR(static_cast<double>(Clock().NowMs() - start), static_cast<double>(m_Player.GetLength()), 30);
    EXPECT_EQ(heard.Mismatches(spec.soundMs, 0, 3000), "");
    EXPECT_EQ(heard.Mismatches(spec.soundMs, 6500), "");
}

// A file with sound only: nothing is drawn, and the movie ends once its
// sound has played out.
TEST_F(MovieScreen, ASoundOnlyMovieEndsWithItsSound) {
    // 0.2 s of 8000 Hz mono 16-bit PCM in a RIFF WAVE file.
    const uint32_t samples = 1600, bytes = samples * 2;
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF); };
    u32(36 + bytes);
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    wav += "data";
    u32(bytes);
    for (uint32_t i = 0; i < samples; ++i) u16((i / 10) % 2 ? 0x2000 : 0xE000);
    Put("movie/voice.wav", wav);

    m_Player.Attach(&m_Display, nullptr);
    ASSERT_TRUE(m_Player.Open("movie/voice.wav", 0));
    VRect place;
    EXPECT_EQ(m_Player.GetRect(place), (VRect{40, 30, 40, 30}));  // no picture: an empty place
    const int64_t start = Clock().NowMs();
    ASSERT_TRUE(m_Player.Play());
    int updates = 0;
    while (m_Player.IsPlaying() && updates < 100) {
        m_Player.Update();
        ++updates;
    }
    EXPECT_FALSE(m_Player.IsPlaying());
    const int64_t played = Clock().NowMs() - start;
    EXPECT_GE(played, 200);
    EXPECT_LE(played, 260);
}

}  // namespace
