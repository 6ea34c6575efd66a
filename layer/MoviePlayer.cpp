/*
 * Plays a movie by measuring a decoder's pictures and sound against one clock. Open builds the
 * decoder, the picture plane, the sound and the place on screen, and needs a display attached
 * first. Play and Seek fix the clock time of position 0, from which positions and picture times
 * are then reckoned. While the movie runs, repeated Update calls feed the sound, wait, draw and
 * finally stop it. ZMoviePlayer only holds such a player and deletes it if it owns it.
 */
#include "layer/MoviePlayer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "platform/Audio.h"
#include "platform/Blit.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/Platform.h"
#include "platform/Screen.h"

namespace {

// A picture this late is skipped (up to kMaxSkips in one update) to catch up.
constexpr int64_t kLateMs = 100;
constexpr int kMaxSkips = 8;
constexpr int64_t kNsPerMs = 1000000;
// The movie's sound may lag the clock by this much before it is caught up.
constexpr int64_t kMaxSoundLagMs = 150;

// Start times and later readings are subtracted from each other, so both must come from here.
// Without a backend one static clock serves all calls.
vld::Clock& MovieClock() {
    static vld::SteadyClock steady;
    return vld::HasBackend() ? vld::GetBackend().GetClock() : steady;
}

}  // namespace

ZMovieGeometry MovieGeometry(int screenWidth, int screenHeight, int movieWidth, int movieHeight, int scaling,
                             bool crop) {
    const int64_t W = screenWidth, H = screenHeight, wm = movieWidth, hm = movieHeight;
    int64_t w = wm, h = hm;
    switch (scaling) {
    case 1:
        w = W;
        // The zero test guards the division. A 640 x 480 movie fitted to the width of a 1280 x 720
        // screen becomes 1280 x 960 with y = -120, and that negative y is kept.
        h = wm > 0 ? hm * W / wm : 0;
        break;
    case 2:
        w = hm > 0 ? wm * H / hm : 0;
        h = H;
        break;
    case 3:
        w = W;
        h = H;
        break;
    default:
        break;
    }
    ZMovieGeometry g;
    g.stretched = scaling >= 1 && scaling <= 3;
    g.width = static_cast<int>(w);
    g.height = static_cast<int>(h);
    g.x = static_cast<int>((W - w) / 2);
    g.y = static_cast<int>((H - h) / 2);
    g.source = {0, 0, movieWidth, movieHeight};
    if (crop && !g.stretched) {
        // The offset is copied into the source before it is zeroed. An 800 x 600 movie on a 640 x
        // 480 screen has x = -80, which becomes source.left 80, width 640 and x 0.
        if (g.x < 0) g.source.left = -g.x, g.width = screenWidth, g.x = 0;
        if (g.y < 0) g.source.top = -g.y, g.height = screenHeight, g.y = 0;
        // Follows the cuts above, so the source is as large as the place and nothing is scaled.
        g.source.right = g.source.left + g.width;
        g.source.bottom = g.source.top + g.height;
    }
    return g;
}

// ---------------------------------------------------------------- ZMovieFF

ZMovieFF::ZMovieFF() = default;

ZMovieFF::~ZMovieFF() { Close(); }

void ZMovieFF::Attach(CDIBDraw* display, CAppFrame* frame) {
    m_Display = display;
    m_Frame = frame;
}

bool ZMovieFF::Open(const std::string& name, int scaling) {
    if (name.empty() || !m_Display) return false;
    Close();
    // Set before anything can fail, because Close does nothing while m_Open is false.
    m_Open = true;
    // This text stands when the file itself does not open, as the decoder is then not asked.
    std::string error = "the file cannot be read";
    auto file = std::make_unique<ZMovieFile>();
    const int r = file->Open(name);
    if (r == 1) LogFileNotFound(name);
    // Taken before the move below, which leaves the unique_ptr empty.
    const ZMovieFile* opened = file.get();
    if (r == 0 && m_Decoder.Open(std::move(file), &error)) m_File = opened;
    if (!m_Decoder.IsOpen()) {
        Close();
        CErrorLog::Write("Err. movie %s: %s", name.c_str(), error.c_str());
        CErrorLog::Write(JP("ZMovieDS::Open メディアファイルが開けない %s").c_str(), name.c_str());
        return false;
    }
    // The picture's plane; without one the sound still plays.
    if (m_Decoder.HasVideo() && m_Plane.Create(m_Decoder.Width(), m_Decoder.Height())) m_Ready = true;
    else if (m_Decoder.HasVideo()) CErrorLog::WriteText(JP("ZMovieDS::CreateMediaSurfaceのCreateSurfaceに失敗"));
    if (m_Decoder.HasAudio()) {
        m_Sound = std::make_unique<vld::CQueuedSound>();
        // m_Volume outlasts Close, so a new movie starts at the last volume set: 750 gives -2500.
        m_Sound->SetVolume(10 * m_Volume - 10000);
    }
    CDisplayMode mode;
    m_Display->GetDisplayMode(mode);
    m_ScreenWidth = mode.width;
    m_ScreenHeight = mode.height;
    m_Place = MovieGeometry(mode.width, mode.height, m_Decoder.Width(), m_Decoder.Height(), scaling, true);
    m_Result = m_Place.Rect();
    m_AtStart = true;
    m_StoppedAtMs = 0;
    return true;
}

bool ZMovieFF::Close() {
    if (!m_Open) return false;
    // Comes first, since Stop does nothing once the decoder is closed.
    Stop();
    m_Ready = false;
    m_Sound.reset();
    m_File = nullptr;
    m_Decoder.Close();
    m_Open = false;
    return true;
}

void ZMovieFF::StartClock(int64_t positionMs) {
    // Puts position 0 back in time: at clock time 9000 ms, a position of 2000 sets the start at
    // 7000 ms.
    m_StartNs = MovieClock().NowNs() - positionMs * kNsPerMs;
    FeedSound();
    if (m_Sound) m_Sound->Play();
    m_Running = true;
}

bool ZMovieFF::Play() {
    if (!HasStream()) return false;
    Stop();
    // A movie just opened needs no seek. Seek clears m_AtStart, so Play goes back to 0 after it as
    // well.
    if (!m_AtStart && !m_Decoder.SeekMs(0)) {
        CErrorLog::Write("Err. movie: cannot go back to the start");
        return false;
    }
    if (m_Sound) m_Sound->Clear();
    m_AtStart = false;
    StartClock(0);
    return true;
}

bool ZMovieFF::Stop() {
    if (!HasStream() || !m_Running) return false;
    // Read before m_Running is cleared, because GetPosition gives the stored value from then on.
    m_StoppedAtMs = GetPosition();
    m_Running = false;
    if (m_Sound) m_Sound->Stop();
    return true;
}

int ZMovieFF::GetPosition() const {
    if (!HasStream()) return -1;
    if (!m_Running) return static_cast<int>(m_StoppedAtMs);
    // Not capped at the movie's length; the position runs on until the movie is stopped.
    return static_cast<int>(std::clamp<int64_t>((MovieClock().NowNs() - m_StartNs) / 1000000, 0, INT32_MAX));
}

bool ZMovieFF::Seek(int position) {
    if (!HasStream()) return false;
    const bool wasRunning = m_Running;
    // Stores the current position, so after a failed seek a running movie's clock goes on from
    // there.
    Stop();
    const int64_t ms = std::max(0, position);
    const bool ok = m_Decoder.SeekMs(ms);
    if (ok) {
        m_AtStart = false;
        m_StoppedAtMs = ms;
        // What is queued belongs to the old position.
        if (m_Sound) m_Sound->Clear();
    }
    if (wasRunning) StartClock(m_StoppedAtMs);
    return ok;
}

int ZMovieFF::GetLength() const {
    if (!HasStream()) return -1;
    // An unknown, negative duration comes out as -1, the same as with no movie open.
    return static_cast<int>(std::clamp<int64_t>(m_Decoder.DurationMs(), -1, INT32_MAX));
}

bool ZMovieFF::SetVolume(int volume) {
    // A movie without sound refuses the call and m_Volume stays as it was.
    if (!m_Sound) return false;
    m_Volume = std::clamp(volume, 0, 1000);
    m_Sound->SetVolume(10 * m_Volume - 10000);
    return true;
}

int ZMovieFF::GetVolume() const {
    if (!m_Sound) return -1;
    return (m_Sound->GetVolume() + 10000) / 10;
}

void ZMovieFF::FeedSound() {
    if (!m_Sound) return;
    // Where the mixer is in the movie's sound, against the clock: it falls
    // behind when it ran dry (the main loop stood still) or when its device
    // plays slower than the clock. What it lags by is passed over, so the
    // sound stays with the pictures and ends with the movie.
    const int64_t queued = m_Sound->Queued();
    // The mixer's place is the sound decoded so far less what is still queued. With 3000 ms
    // decoded, 400 ms queued and the clock at 2800, it stands at 2600 and lags by 200 ms, so 200
    // ms are skipped.
    const int64_t lagMs = GetPosition() - (m_Decoder.SoundMs() - queued * 1000 / vld::kAudioRate);
    if (lagMs > kMaxSoundLagMs) m_Decoder.SkipSound(lagMs * vld::kAudioRate / 1000);
    // Asks only for what is missing: with 400 ms queued, 100 ms are read.
    const int64_t want = int64_t{kSoundAheadMs} * vld::kAudioRate / 1000 - queued;
    if (want > 0) {
        // Two floats per frame; want and got count frames.
        m_SoundFrames.resize(2 * static_cast<std::size_t>(want));
        const int got = m_Decoder.ReadSound(m_SoundFrames.data(), static_cast<int>(want));
        m_Sound->Queue(m_SoundFrames.data(), got);
    }
    if (m_Decoder.SoundEnded()) m_Sound->Finish();
}

int64_t ZMovieFF::EndNs() {
    if (!m_Decoder.PicturesEnded() || !m_Decoder.SoundEnded()) return -1;
    int64_t end = m_StartNs + m_Decoder.PicturesEndMs() * kNsPerMs;
    if (m_Sound) {
        const int64_t queued = m_Sound->Queued();
        // Rounded up, so the wait does not end a fraction before the last frame. The later of the
        // two ends counts.
        end = std::max(end, MovieClock().NowNs() + (queued * 1000000000 + vld::kAudioRate - 1) / vld::kAudioRate);
    }
    return end;
}

void ZMovieFF::Update() {
    if (!m_Display || !m_Running) return;
    vld::Clock& clock = MovieClock();
    FeedSound();
    const int64_t waitEndMs = GetPosition() + kMaxWaitMs;
    int64_t due = 0;
    if (m_Decoder.PeekPicture(waitEndMs, due) && due <= waitEndMs) {
        // A picture already due is taken without a wait. At position 1000, one due at 1040 waits
        // 40 ms.
        clock.SleepUntilNs(std::max(clock.NowNs(), m_StartNs + due * kNsPerMs));
        CSurface32* plane = m_Ready ? &m_Plane : nullptr;  // without a plane the pictures still pass
        m_Decoder.TakePicture(plane);
        // Skipped pictures replace one another in the plane and the last one is drawn. At position
        // 2000, a next picture due at 1850 is taken as well, while one due at 1920 is left for the
        // next update.
        for (int i = 0; i < kMaxSkips && m_Decoder.PeekPicture(GetPosition(), due) && due + kLateMs < GetPosition(); ++i)
            m_Decoder.TakePicture(plane);
        if (m_Ready) Draw();
        return;
    }
    // No picture in this wait: the last one stays while the sound plays on,
    // until both streams have ended.
    const int64_t waitEndNs = clock.NowNs() + int64_t{kMaxWaitMs} * kNsPerMs;
    const int64_t endNs = EndNs();
    // Either a stream still has something to give, or the end lies beyond this step.
    if (endNs < 0 || endNs > waitEndNs) {
        clock.SleepUntilNs(waitEndNs);
        return;
    }
    clock.SleepUntilNs(std::max(clock.NowNs(), endNs));
    // A sound device may play a little slower than the clock: its rest waits for the next update.
    if (EndNs() <= clock.NowNs()) Stop();
}

void ZMovieFF::Draw() {
    CSurface32* screen = m_Display->GetSurface();
    if (!screen || !screen->IsCreated() || !m_Plane.IsCreated()) return;
    // A fitted movie can reach past the screen, as with y = -120; the clip cuts it there.
    const VRect clip{0, 0, m_ScreenWidth, m_ScreenHeight};
    BltOptions opt;
    opt.clip = &clip;
    // Used as the blit's source only when unscaled; a stretched picture is copied whole and this
    // just tests for emptiness.
    const VRect source = m_Place.source.Intersect(m_Plane.Rect());
    if (m_Place.stretched) {
        opt.width = m_Place.width;
        opt.height = m_Place.height;
    } else {
        opt.source = &source;
    }
    if (m_Place.width > 0 && m_Place.height > 0 && !source.IsEmpty())
        BltCopy(*screen, m_Place.x, m_Place.y, m_Plane, opt);
}

// ---------------------------------------------------------------- ZMoviePlayer

ZMoviePlayer::ZMoviePlayer() : m_Owns(true), m_Player(new ZMovieFF) {}

ZMoviePlayer::~ZMoviePlayer() {
    // A player passed with owns false stays with its caller and must outlive its use here.
    if (m_Owns) delete m_Player;
}
