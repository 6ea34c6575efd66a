/*
 * Decodes Ogg Vorbis, WAV and MP3 data held in memory into interleaved float frames through
 * vorbisfile, libsndfile and mpg123. OpenSoundReader picks a format from the first bytes or the
 * name, and OpenSoundReaderAs builds the matching reader and hands it the bytes. Each reader keeps
 * them in a MemoryStream, which its library reads and seeks through callbacks. Open must succeed
 * before Read or Seek is called, since it sets up the library handle and the channel count they
 * use. The library holds a pointer to the reader's m_Mem, so a reader must stay at its address
 * once opened.
 */
#include "platform/SoundReader.h"

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vld {
namespace {

// UsableShape tests a rate against this before the Open methods narrow it from long to int, so the
// narrowing loses nothing.
constexpr int kMaxRate = 384000;

// A read position over owned bytes, shared by the three libraries' callbacks.
struct MemoryStream {
    std::vector<uint8_t> bytes;
    // Stays within 0..bytes.size(): ReadTo advances it by at most what is left, and SeekTo refuses
    // any other target.
    int64_t pos = 0;

    // Gives a short count near the end and 0 at it: with 10 bytes left, a request for 64 copies 10
    // and the next one returns 0.
    std::size_t ReadTo(void* out, std::size_t n) {
        int64_t left = static_cast<int64_t>(bytes.size()) - pos;
        if (left <= 0) return 0;
        std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(left));
        std::memcpy(out, bytes.data() + pos, take);
        pos += static_cast<int64_t>(take);
        return take;
    }
    // -1 for a target outside 0..size.
    int64_t SeekTo(int64_t offset, int whence) {
        int64_t base = whence == SEEK_CUR ? pos : whence == SEEK_END ? static_cast<int64_t>(bytes.size()) : 0;
        // base is 0 or more, so the sum can overflow for a positive offset but not for a negative
        // one.
        if ((offset > 0 && base > INT64_MAX - offset)) return -1;
        int64_t target = base + offset;
        // The end itself is a valid target; a refused seek leaves pos alone. With 100 bytes and
        // pos 40, SEEK_CUR by -50 gives -10 and returns -1, while SEEK_END by 0 moves to 100.
        if (target < 0 || target > static_cast<int64_t>(bytes.size())) return -1;
        pos = target;
        return pos;
    }
};

bool UsableShape(int channels, long rate) { return channels >= 1 && channels <= 2 && rate >= 1 && rate <= kMaxRate; }

// Callers may pass a null error when they do not want the reason.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// --- Ogg Vorbis ---
class VorbisReader : public SoundReader {
public:
    // When this returns false the reader may be half set up; the destructor uses m_Open to decide
    // whether there is a Vorbis file to clear.
    bool Open(std::vector<uint8_t> bytes, std::string* error) {
        m_Mem.bytes = std::move(bytes);
        ov_callbacks cb{};
        // Follows fread: the result counts items of `size` bytes, not bytes, hence the division
        // and the early return for a size of 0.
        cb.read_func = [](void* ptr, size_t size, size_t n, void* src) -> size_t {
            if (size == 0) return 0;
            return static_cast<MemoryStream*>(src)->ReadTo(ptr, size * n) / size;
        };
        // vorbisfile expects 0 for success as fseek gives, whereas SeekTo returns the new
        // position, so the result is converted.
        cb.seek_func = [](void* src, ogg_int64_t off, int whence) -> int {
            return static_cast<MemoryStream*>(src)->SeekTo(off, whence) < 0 ? -1 : 0;
        };
        // Nothing to close: the bytes belong to m_Mem and go with the reader.
        cb.close_func = nullptr;
        cb.tell_func = [](void* src) -> long { return static_cast<long>(static_cast<MemoryStream*>(src)->pos); };
        if (ov_open_callbacks(&m_Mem, &m_File, nullptr, 0, cb) != 0) {
            SetError(error, "not an Ogg Vorbis stream");
            return false;
        }
        m_Open = true;
        vorbis_info* vi = ov_info(&m_File, -1);
        if (!vi || !UsableShape(vi->channels, vi->rate)) {
            SetError(error, "unsupported Ogg Vorbis channels or rate");
            return false;
        }
        m_Channels = vi->channels;
        m_Rate = static_cast<int>(vi->rate);
        // The total covers all the chained sections and needs a seekable stream; any failure
        // becomes -1, the header's value for an unknown length.
        ogg_int64_t total = ov_seekable(&m_File) ? ov_pcm_total(&m_File, -1) : -1;
        m_Frames = total >= 0 ? total : -1;
        return true;
    }
    ~VorbisReader() override {
        if (m_Open) ov_clear(&m_File);
    }
    // One ov_read_float call may return far fewer frames than asked, so the loop goes on until
    // `frames` are filled, the stream ends or an error comes.
    int Read(float* out, int frames) override {
        int done = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int section = 0;
            long got = ov_read_float(&m_File, &pcm, frames - done, &section);
            // A hole is a gap in the data that the decoder can step over, so reading goes on
            // instead of ending the sound.
            if (got == OV_HOLE) continue;
            if (got <= 0) break;
            vorbis_info* vi = ov_info(&m_File, section);
            // A chained stream that changes its shape ends here.
            if (!vi || vi->channels != m_Channels) break;
            // vorbisfile gives one array per channel; this interleaves them after the frames
            // already written. In stereo with done 10, frame i = 2 of channel 1 lands in out[(10 +
            // 2) * 2 + 1], that is out[25].
            for (long i = 0; i < got; ++i)
                for (int c = 0; c < m_Channels; ++c) out[(done + i) * m_Channels + c] = pcm[c][i];
            done += static_cast<int>(got);
        }
        return done;
    }
    bool Seek(int64_t frame) override { return ov_pcm_seek(&m_File, frame) == 0; }

private:
    MemoryStream m_Mem;
    OggVorbis_File m_File{};
    bool m_Open = false;
};

// --- WAV and the other libsndfile formats ---
class SndfileReader : public SoundReader {
public:
    bool Open(std::vector<uint8_t> bytes, std::string* error) {
        m_Mem.bytes = std::move(bytes);
        // One table can serve all readers because it holds no state: the stream arrives as the
        // user pointer. The entries must stay in libsndfile's order: length, seek, read, write,
        // tell. Write returns 0, as the file is opened for reading.
        static SF_VIRTUAL_IO io = {
            [](void* u) -> sf_count_t { return static_cast<sf_count_t>(static_cast<MemoryStream*>(u)->bytes.size()); },
            [](sf_count_t off, int whence, void* u) -> sf_count_t {
                return static_cast<MemoryStream*>(u)->SeekTo(off, whence);
            },
            [](void* ptr, sf_count_t n, void* u) -> sf_count_t {
                // A negative count cast to size_t would become huge and read everything left, so
                // it is stopped first.
                return n <= 0 ? 0 : static_cast<sf_count_t>(static_cast<MemoryStream*>(u)->ReadTo(ptr, static_cast<std::size_t>(n)));
            },
            [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
            [](void* u) -> sf_count_t { return static_cast<MemoryStream*>(u)->pos; },
        };
        SF_INFO info{};
        m_File = sf_open_virtual(&io, SFM_READ, &info, &m_Mem);
        if (!m_File) {
            // There is no handle after a failed open; with null, libsndfile gives the error of
            // that last open.
            SetError(error, std::string("not a readable WAV: ") + sf_strerror(nullptr));
            return false;
        }
        if (!UsableShape(info.channels, info.samplerate) || info.frames < 0) {
            SetError(error, "unsupported WAV channels or rate");
            return false;
        }
        m_Channels = info.channels;
        m_Rate = info.samplerate;
        m_Frames = info.frames;
        return true;
    }
    // The body runs before m_Mem is destroyed, so the library can still use its callbacks while
    // closing.
    ~SndfileReader() override {
        if (m_File) sf_close(m_File);
    }
    // The readf call counts whole frames, not single samples, so its result needs no division by
    // the channels.
    int Read(float* out, int frames) override {
        sf_count_t got = sf_readf_float(m_File, out, frames);
        return got > 0 ? static_cast<int>(got) : 0;
    }
    bool Seek(int64_t frame) override { return sf_seek(m_File, frame, SEEK_SET) == frame; }

private:
    MemoryStream m_Mem;
    SNDFILE* m_File = nullptr;
};

// --- MP3 ---
class Mp3Reader : public SoundReader {
public:
    bool Open(std::vector<uint8_t> bytes, std::string* error) {
        static std::once_flag once;
        // The library is initialised once per process, before the first handle is made; readers
        // opened on other threads at that moment wait for it.
        std::call_once(once, [] { mpg123_init(); });
        m_Mem.bytes = std::move(bytes);
        int err = MPG123_OK;
        m_Handle = mpg123_new(nullptr, &err);
        if (!m_Handle) {
            SetError(error, "mpg123 handle failed");
            return false;
        }
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Drops all output formats, then allows float alone, mono and stereo, at each rate the
        // library lists. The decoder must then deliver floats, which Read stores straight into
        // out.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        // The callbacks have to be in place before mpg123_open_handle, which starts using them
        // with &m_Mem as their user pointer.
        mpg123_replace_reader_handle(
            m_Handle,
            [](void* u, void* out, size_t n) -> mpg123_ssize_t {
                return static_cast<mpg123_ssize_t>(static_cast<MemoryStream*>(u)->ReadTo(out, n));
            },
            [](void* u, off_t off, int whence) -> off_t {
                return static_cast<off_t>(static_cast<MemoryStream*>(u)->SeekTo(off, whence));
            },
            nullptr);
        if (mpg123_open_handle(m_Handle, &m_Mem) != MPG123_OK) {
            SetError(error, "not an MP3 stream");
            return false;
        }
        m_Opened = true;
        long rate = 0;
        int channels = 0, encoding = 0;
        // Asking for the format makes the library look for a first frame, so data without any MPEG
        // audio is refused here even if the open succeeded.
        if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK ||
            !UsableShape(channels, rate) || encoding != MPG123_ENC_FLOAT_32) {
            SetError(error, "not an MP3 stream");
            return false;
        }
        // The format may not change while decoding.
        mpg123_format_none(m_Handle);
        mpg123_format(m_Handle, rate, channels, MPG123_ENC_FLOAT_32);
        m_Channels = channels;
        m_Rate = static_cast<int>(rate);
        // The scan walks the whole stream to get an exact length instead of an estimate; if it
        // fails, m_Frames stays -1 and the sound can still be read.
        if (mpg123_scan(m_Handle) == MPG123_OK) {
            off_t len = mpg123_length(m_Handle);
            m_Frames = len >= 0 ? static_cast<int64_t>(len) : -1;
        }
        // Reading starts at frame 0 whatever the steps above consumed.
        mpg123_seek(m_Handle, 0, SEEK_SET);
        return true;
    }
    ~Mp3Reader() override {
        if (m_Handle) {
            if (m_Opened) mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }
    int Read(float* out, int frames) override {
        // mpg123_read counts bytes, so the loop does too: 1024 stereo frames are 1024 * 2 * 4 =
        // 8192 bytes.
        std::size_t want = static_cast<std::size_t>(frames) * m_Channels * sizeof(float);
        std::size_t doneBytes = 0;
        auto* dst = reinterpret_cast<unsigned char*>(out);
        while (doneBytes < want) {
            std::size_t got = 0;
            int r = mpg123_read(m_Handle, dst + doneBytes, want - doneBytes, &got);
            // Added before the result is examined, because a call can deliver bytes together with
            // a status other than MPG123_OK, such as the end of the stream.
            doneBytes += got;
            // This status is a notice, not an error: decoding goes on if channels and rate are the
            // ones announced by Open, otherwise the sound ends here.
            if (r == MPG123_NEW_FORMAT) {
                long rate = 0;
                int ch = 0, enc = 0;
                mpg123_getformat(m_Handle, &rate, &ch, &enc);
                if (ch != m_Channels || rate != m_Rate) break;
                continue;
            }
            if (r != MPG123_OK || got == 0) break;
        }
        return static_cast<int>(doneBytes / (m_Channels * sizeof(float)));
    }
    bool Seek(int64_t frame) override {
        return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) == static_cast<off_t>(frame);
    }

private:
    MemoryStream m_Mem;
    mpg123_handle* m_Handle = nullptr;
    bool m_Opened = false;
};

// ext is given in lower case without the dot; "Theme.OGG" matches "ogg".
bool HasExtension(const std::string& name, const char* ext) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string e = name.substr(dot + 1);
    for (char& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return e == ext;
}

}  // namespace

// The signatures come before the name, so a misnamed file still gets the right reader. Each size
// test guards the bytes read after it, so empty data falls through to the name.
SoundFormat DetectSoundFormat(const uint8_t* data, std::size_t size, const std::string& name) {
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return SoundFormat::Vorbis;
    if (size >= 4 && (std::memcmp(data, "RIFF", 4) == 0 || std::memcmp(data, "RIFX", 4) == 0 ||
                      std::memcmp(data, "RF64", 4) == 0))
        return SoundFormat::Wave;
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0) return SoundFormat::Mp3;
    // An MPEG frame starts with 11 set bits: 0xFF, then the top three bits of the next byte. FF FB
    // passes, since 0xFB & 0xE0 is 0xE0.
    if (size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0) return SoundFormat::Mp3;
    if (HasExtension(name, "ogg")) return SoundFormat::Vorbis;
    if (HasExtension(name, "wav")) return SoundFormat::Wave;
    if (HasExtension(name, "mp3")) return SoundFormat::Mp3;
    return SoundFormat::Unknown;
}

std::unique_ptr<SoundReader> OpenSoundReader(std::vector<uint8_t> bytes, const std::string& name,
                                             std::string* error) {
    // Detected in a statement of its own, because the next one moves the bytes away.
    SoundFormat format = DetectSoundFormat(bytes.data(), bytes.size(), name);
    return OpenSoundReaderAs(format, std::move(bytes), error);
}

std::unique_ptr<SoundReader> OpenSoundReaderAs(SoundFormat format, std::vector<uint8_t> bytes,
                                               std::string* error) {
    switch (format) {
    case SoundFormat::Vorbis: {
        auto r = std::make_unique<VorbisReader>();
        // A reader whose Open fails is destroyed on leaving the case, which releases what it had
        // opened.
        if (r->Open(std::move(bytes), error)) return r;
        return nullptr;
    }
    case SoundFormat::Wave: {
        auto r = std::make_unique<SndfileReader>();
        if (r->Open(std::move(bytes), error)) return r;
        return nullptr;
    }
    case SoundFormat::Mp3: {
        auto r = std::make_unique<Mp3Reader>();
        if (r->Open(std::move(bytes), error)) return r;
        return nullptr;
    }
    case SoundFormat::Unknown:
        break;
    }
    SetError(error, "unknown sound format");
    return nullptr;
}

}  // namespace vld
