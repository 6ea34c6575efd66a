// Movie decoding: the bytes of a movie file, demuxed and decoded by FFmpeg,
// become pictures of 32-bit pixels (CSurface32, opaque) and sound as
// interleaved stereo float frames at kAudioRate. The bytes come from a
// MovieSource that the demuxer reads at the offsets it asks for, so a movie
// is read as it plays (never held whole) and the engine can serve it from its
// own file reader: movies inside archives play too. Everything runs on the
// caller's thread.
//
// Pictures and sound come from one demuxer and are decoded only as they are
// asked for: the packets the demuxer reads on the way wait in one queue per
// stream. What waits is bounded by time and by bytes: the demuxer is read no
// further than a little past the time asked for (files interleave their
// streams by time), and never past a few megabytes of waiting packets. A
// stream with a long gap (a still picture over narration, sound that starts
// late) therefore holds nothing: the sound in a gap is given as silence, and
// the picture before a gap comes out of the decoder when the gap is seen.
// Sound is placed by its times, so it stays where the file puts it.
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

    // Pictures in their order. The next picture's time in milliseconds from
    // the start, decoding it when the file up to aheadMs holds it: false when
    // it lies later (or cannot be had before other packets are taken), or
    // when the pictures have ended.
    bool PeekPicture(int64_t aheadMs, int64_t& timeMs);
    // Takes the peeked picture into `picture` (made Width() x Height(); a
    // stream that changes its size mid-way is scaled to the first size), or
    // drops it when picture is null. False when none is peeked or it cannot be
    // converted (it is dropped then).
    bool TakePicture(CSurface32* picture);
    // The next picture however late it lies (reading on as the bounds allow).
    bool NextPicture(CSurface32& picture, int64_t& timeMs);
    // No picture will come any more.
    bool PicturesEnded() const;
    // Where the last picture taken stops showing (its time and duration).
    int64_t PicturesEndMs() const;

    // Up to `frames` stereo frames of sound into out (2 floats each), from
    // the place the last call ended: silence where the file has no sound.
    // Fewer when the sound has ended, or when what comes next cannot be had
    // within the bounds yet (call again later).
    int ReadSound(float* out, int frames);
    // Passes over sound (to catch up with the clock); the frames passed over.
    int64_t SkipSound(int64_t frames);
    // The place of the next sound frame, in milliseconds from the start.
    int64_t SoundMs() const;
    // All the sound has been given.
    bool SoundEnded() const;
    // Everything read once and no picture or sound waits any more.
    bool AtEnd() const;
    // Packets read and waiting to be decoded (both streams): their count and
    // their bytes (for tests and measurements).
    std::size_t HeldPackets() const;
    std::size_t HeldBytes() const;

    // To the key picture at or before ms; the pictures before ms still come
    // out (callers skip what is late), the sound starts at ms. False when the
    // file cannot seek.
    bool SeekMs(int64_t ms);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace vld
