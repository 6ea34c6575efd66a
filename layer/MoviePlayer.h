// Full-screen movies. The layer manager owns one ZMoviePlayer, the front-end
// that forwards every operation to the player doing the work. That player,
// ZMovieFF, decodes the movie on the main thread (platform/MovieDecoder.h),
// reading the file through the resource reader as the demuxer asks for it:
// each Update keeps the mixer's queue of the movie's sound a little ahead of
// the sound playing, then waits until the next picture is due on the
// backend's clock and copies it into the screen plane at the movie's place.
// When no picture is due for a while (a still picture over narration), the
// update waits a short step with the last picture kept and the sound going
// on. The movie ends when its longer stream has ended: the last picture's
// time is over and the sound has played out. The waits pace the main loop
// while a movie plays (the loop does not wait out its frames then).
//
// Times are milliseconds. Volumes are 0..1000 (1000 full, 0 silent), mapped
// onto -10000..0 hundredths of a decibel.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ResourceFile.h"
#include "platform/MovieDecoder.h"
#include "platform/Surface32.h"

class CAppFrame;
class CDIBDraw;
namespace vld {
class CQueuedSound;
}

// Where a movie's picture goes on a W x H screen.
struct ZMovieGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    // The part of the picture shown unscaled (mode 0): its left and top are
    // the crop offsets into the picture.
    VRect source;
    bool stretched = false;
    VRect Rect() const { return {x, y, x + width, y + height}; }
};
// Scaling 0 natural size, 1 fit the width, 2 fit the height (aspect kept),
// 3 stretched over the screen; any other value is taken as 0. With crop, a
// picture larger than the screen in mode 0 shows its middle part.
ZMovieGeometry MovieGeometry(int screenWidth, int screenHeight, int movieWidth, int movieHeight, int scaling,
                             bool crop);

// A movie's bytes from the resource reader (plain files, archive members,
// scrambled files), read at the offsets the demuxer asks for.
class ZMovieFile : public vld::MovieSource {
public:
    // The codes of ZResourceFile::Read.
    int Open(const std::string& name) { return m_Stream.Open(name); }
    uint64_t Size() const override { return m_Stream.Size(); }
    int64_t ReadAt(uint64_t offset, void* buffer, std::size_t n) override {
        return m_Stream.ReadAt(offset, buffer, n);
    }
    const ZResourceStream& Stream() const { return m_Stream; }

private:
    ZResourceStream m_Stream;
};

class ZMovieBase {
public:
    virtual ~ZMovieBase() = default;
    virtual void Attach(CDIBDraw* display, CAppFrame* frame) = 0;
    virtual bool Open(const std::string& name, int scaling) = 0;
    virtual bool Close() = 0;
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual int GetPosition() const = 0;
    virtual bool Seek(int position) = 0;
    virtual int GetLength() const = 0;
    virtual VRect GetRect(VRect& out) const = 0;
    virtual bool SetVolume(int volume) = 0;
    virtual int GetVolume() const = 0;
    virtual void Update() = 0;
};

// The movie player over the FFmpeg decoder, drawing into the screen plane.
class ZMovieFF : public ZMovieBase {
public:
    // The mixer's queue of the movie's sound is kept this full, so it never
    // runs dry while an update waits.
    static constexpr int kSoundAheadMs = 500;
    // An update waits at most this long.
    static constexpr int kMaxWaitMs = 200;

    ZMovieFF();
    ~ZMovieFF() override;

    void Attach(CDIBDraw* display, CAppFrame* frame) override;
    // False for an empty name or without a display; otherwise the previous
    // movie is closed first. A file that cannot be read or decoded is
    // reported to the error log and gives false.
    bool Open(const std::string& name, int scaling) override;
    bool Close() override;
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() const override { return m_Running; }
    int GetPosition() const override;
    bool Seek(int position) override;
    int GetLength() const override;
    VRect GetRect(VRect& out) const override { return out = m_Result; }
    bool SetVolume(int volume) override;
    int GetVolume() const override;
    void Update() override;

    // The picture the last Update drew (for tests).
    const CSurface32& Picture() const { return m_Plane; }
    // The open movie's file (null when none), which the decoder reads.
    const ZMovieFile* File() const { return m_File; }

private:
    bool HasStream() const { return m_Decoder.IsOpen(); }
    void StartClock(int64_t positionMs);
    void FeedSound();
    // The clock time at which the movie ends, once both streams have given
    // all they have; -1 before.
    int64_t EndNs();
    void Draw();

    CDIBDraw* m_Display = nullptr;
    CAppFrame* m_Frame = nullptr;
    vld::MovieDecoder m_Decoder;
    const ZMovieFile* m_File = nullptr;  // owned by m_Decoder
    std::unique_ptr<vld::CQueuedSound> m_Sound;
    std::vector<float> m_SoundFrames;  // on their way from the decoder to the mixer
    CSurface32 m_Plane;  // the movie's picture at its own size
    ZMovieGeometry m_Place;
    VRect m_Result;
    int m_ScreenWidth = 0, m_ScreenHeight = 0;
    bool m_Open = false;
    bool m_Ready = false;    // a picture stream and its plane exist
    bool m_Running = false;
    bool m_AtStart = false;  // nothing decoded since the open or the last seek
    int64_t m_StartNs = 0;   // clock time of position 0 while running
    int64_t m_StoppedAtMs = 0;
    int m_Volume = 1000;
};

// The front-end the layer manager holds: every operation goes to the player.
class ZMoviePlayer : public ZMovieBase {
public:
    ZMoviePlayer();
    // A player given by the caller (owned when `owns`).
    ZMoviePlayer(ZMovieBase* player, bool owns) : m_Owns(owns), m_Player(player) {}
    ~ZMoviePlayer() override;
    ZMoviePlayer(const ZMoviePlayer&) = delete;
    ZMoviePlayer& operator=(const ZMoviePlayer&) = delete;

    void Attach(CDIBDraw* display, CAppFrame* frame) override { m_Player->Attach(display, frame); }
    bool Open(const std::string& name, int scaling) override { return m_Player->Open(name, scaling); }
    bool Close() override { return m_Player->Close(); }
    bool Play() override { return m_Player->Play(); }
    bool Stop() override { return m_Player->Stop(); }
    bool IsPlaying() const override { return m_Player->IsPlaying(); }
    int GetPosition() const override { return m_Player->GetPosition(); }
    bool Seek(int position) override { return m_Player->Seek(position); }
    int GetLength() const override { return m_Player->GetLength(); }
    VRect GetRect(VRect& out) const override { return m_Player->GetRect(out); }
    bool SetVolume(int volume) override { return m_Player->SetVolume(volume); }
    int GetVolume() const override { return m_Player->GetVolume(); }
    void Update() override { m_Player->Update(); }

    ZMovieBase* Player() const { return m_Player; }

private:
    bool m_Owns = false;
    ZMovieBase* m_Player = nullptr;
};
