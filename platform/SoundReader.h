// Sound readers: decode Ogg Vorbis, WAV (PCM, ADPCM and the other formats
// libsndfile knows) and MP3 from bytes held in memory into interleaved float
// frames. The bytes are the engine's: the caller reads the file through its
// own file reader and hands them over, so archives and scrambled files work.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vld {

class SoundReader {
public:
    virtual ~SoundReader() = default;
    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    // Length in frames; -1 when the stream does not say.
    int64_t Frames() const { return m_Frames; }
    // Up to `frames` frames into out (Channels() floats a frame); the count
    // read, 0 at the end or on a decoding error.
    virtual int Read(float* out, int frames) = 0;
    // To an exact frame; false when the stream cannot seek there.
    virtual bool Seek(int64_t frame) = 0;

protected:
    int m_Channels = 0;
    int m_Rate = 0;
    int64_t m_Frames = -1;
};

enum class SoundFormat { Unknown, Vorbis, Wave, Mp3 };

// The format by the data's own signature ("OggS", "RIFF"/"RIFX"/"RF64",
// an ID3 tag or an MPEG frame sync), else by the lowered extension of name.
SoundFormat DetectSoundFormat(const uint8_t* data, std::size_t size, const std::string& name);

// A reader over bytes (moved in and owned by the reader), or null when they
// are not a sound the readers can decode (the reason goes to `error`).
// Streams of more than two channels, no channels or a rate outside
// 1..384000 are refused.
std::unique_ptr<SoundReader> OpenSoundReader(std::vector<uint8_t> bytes, const std::string& name,
                                             std::string* error = nullptr);
// The same with the format given (the fuzz targets drive each reader alone).
std::unique_ptr<SoundReader> OpenSoundReaderAs(SoundFormat format, std::vector<uint8_t> bytes,
                                               std::string* error = nullptr);

}  // namespace vld
