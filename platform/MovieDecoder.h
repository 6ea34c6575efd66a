// Movie decoding: the bytes of a movie file, demuxed and decoded by FFmpeg,
// become pictures of 32-bit pixels (CSurface32, opaque) and sound as
// interleaved stereo float frames at kAudioRate. The bytes come from a
// MovieSource that the demuxer reads at the offsets it asks for, so a movie
// is read as it plays (never held whole) and the engine can serve it from its
// own file reader: movies inside archives play too. Everything runs on the
// caller's thread.
//
// Pictures and sound come from one demuxer: while it looks for the next
// picture it decodes the sound it passes, which waits in TakeSound.
// ReadSoundAhead reads further (holding back the pictures it passes) so the
// sound can be queued a little ahead of the picture on the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Surface32.h"

namespace vld {

// Where a movie's bytes come from: random access by offset.
class MovieSource {
public:
    virtual ~MovieSource() = default;
    // The movie's length in bytes.
    virtual uint64_t Size() const = 0;
    // Copies up to n bytes from `offset` into buffer: the count copied, 0 at
    // or past the end, -1 when reading failed.
    virtual int64_t ReadAt(uint64_t offset, void* buffer, std::size_t n) = 0;
};

// A movie handed in as bytes in memory.
std::unique_ptr<MovieSource> MemoryMovieSource(std::vector<uint8_t> bytes);

class MovieDecoder {
public:
    // Pictures larger than this many pixels are refused.
    static constexpr int64_t kMaxPixels = 8192LL * 4608LL;

    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // False, with the reason in `error`, when the bytes are no movie the
    // decoders know (neither a picture nor a sound stream can be decoded).
    // The decoder keeps the source and reads from it until Close.
    bool Open(std::unique_ptr<MovieSource> source, std::string* error = nullptr);
    bool Open(std::vector<uint8_t> bytes, std::string* error = nullptr);
    void Close();
    bool IsOpen() const;

    bool HasVideo() const;
    bool HasAudio() const;
    // The picture size of the video stream (0 without one).
    int Width() const;
    int Height() const;
    // -1 when the file does not say.
    int64_t DurationMs() const;

    // The next picture into `picture` (made Width() x Height(); a stream that
    // changes its size mid-way is scaled to the first size) and its time in
    // milliseconds from the start. False when the pictures have ended.
    bool NextPicture(CSurface32& picture, int64_t& timeMs);
    // Demuxes on until the sound is decoded up to untilMs. False once the
    // whole file has been read.
    bool ReadSoundAhead(int64_t untilMs);
    // Appends the decoded sound not yet taken (stereo frames) to out.
    void TakeSound(std::vector<float>& out);
    // Milliseconds of sound decoded since the start (or the last seek's target).
    int64_t SoundDecodedMs() const;
    // Everything read once and no picture or sound waits any more.
    bool AtEnd() const;

    // To the key picture at or before ms; the pictures before ms still come
    // out (callers skip what is late). False when the file cannot seek.
    bool SeekMs(int64_t ms);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace vld
