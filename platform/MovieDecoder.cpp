#include "platform/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/Audio.h"

namespace vld {

namespace {

constexpr int kIoBuffer = 32 * 1024;
// Packets of pictures held back while reading ahead for sound, by count and
// by bytes: a file whose sound lies far from its pictures must not pull a
// large part of itself into memory.
constexpr std::size_t kMaxHeldPackets = 512;
constexpr std::size_t kMaxHeldBytes = 8u << 20;
// Room past the end of what the resampler is asked for.
constexpr std::size_t kSoundPad = 64;

class MemorySource : public MovieSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    uint64_t Size() const override { return m_Bytes.size(); }
    int64_t ReadAt(uint64_t offset, void* buffer, std::size_t n) override {
        if (offset >= m_Bytes.size()) return 0;
        n = static_cast<std::size_t>(std::min<uint64_t>(n, m_Bytes.size() - offset));
        std::memcpy(buffer, m_Bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    }

private:
    std::vector<uint8_t> m_Bytes;
};

// The source as the demuxer's file: a read position over ReadAt.
struct SourceFile {
    std::unique_ptr<MovieSource> source;
    int64_t size = 0;
    int64_t pos = 0;

    static int Read(void* opaque, uint8_t* buf, int n) {
        auto* f = static_cast<SourceFile*>(opaque);
        if (n <= 0 || f->pos >= f->size) return AVERROR_EOF;
        const int64_t want = std::min<int64_t>(n, f->size - f->pos);
        const int64_t got = f->source->ReadAt(static_cast<uint64_t>(f->pos), buf, static_cast<std::size_t>(want));
        if (got < 0 || got > want) return AVERROR(EIO);
        if (got == 0) return AVERROR_EOF;
        f->pos += got;
        return static_cast<int>(got);
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* f = static_cast<SourceFile*>(opaque);
        if (whence & AVSEEK_SIZE) return f->size;
        int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = f->pos; break;
        case SEEK_END: base = f->size; break;
        default: return AVERROR(EINVAL);
        }
        // Within 0 .. size, with no overflow for any offset.
        if (offset < -base || offset > f->size - base) return AVERROR(EINVAL);
        f->pos = base + offset;
        return f->pos;
    }
};

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void QuietLibraries() {
    static std::once_flag once;
    // Damaged movies are reported once by the player, not packet by packet.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

AVCodecContext* OpenCodec(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    ctx->thread_count = 1;  // decoded on the caller's thread
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace

std::unique_ptr<MovieSource> MemoryMovieSource(std::vector<uint8_t> bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

struct MovieDecoder::Impl {
    SourceFile file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int videoIndex = -1, audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    uint8_t* scaled = nullptr;  // the scaler's output, Width() x Height()
    SwrContext* resampler = nullptr;
    // The input the resampler was made for.
    AVChannelLayout swrLayout{};
    int swrRate = 0, swrFormat = -1;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::deque<AVPacket*> held;  // picture packets read while looking for sound
    std::size_t heldBytes = 0;
    std::vector<float> sound;    // decoded, not yet taken
    int64_t soundFrames = 0;     // decoded since the start, at kAudioRate
    int64_t soundBaseMs = 0;
    int width = 0, height = 0;
    bool readEnd = false;    // the demuxer has nothing more
    bool videoFlushed = false;
    bool videoEnded = false;
    bool audioFlushed = false;
    int64_t lastPictureMs = -1;
    int64_t pictureStepMs = 40;

    ~Impl() {
        for (AVPacket* p : held) av_packet_free(&p);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        av_freep(&scaled);
        swr_free(&resampler);
        av_channel_layout_uninit(&swrLayout);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }

    int64_t ToMs(int64_t ts, AVRational base, const AVStream* s) const {
        if (ts == AV_NOPTS_VALUE) return -1;
        if (s->start_time != AV_NOPTS_VALUE) ts -= s->start_time;
        return av_rescale_q(ts, base, AVRational{1, 1000});
    }

    // One demuxer packet: sound is decoded now, pictures wait in `held`.
    void ReadPacket() {
        if (readEnd) return;
        const int r = av_read_frame(format, packet);
        if (r < 0) {
            readEnd = true;
            FlushAudio();
            return;
        }
        if (packet->stream_index == videoIndex && video) {
            if (AVPacket* copy = av_packet_alloc()) {
                av_packet_move_ref(copy, packet);
                heldBytes += static_cast<std::size_t>(std::max(0, copy->size));
                held.push_back(copy);
            }
        } else if (packet->stream_index == audioIndex && audio) {
            // A damaged packet is dropped; the next one may decode again.
            if (avcodec_send_packet(audio, packet) >= 0) DrainAudio();
        }
        av_packet_unref(packet);
    }

    void FlushAudio() {
        if (!audio || audioFlushed) return;
        audioFlushed = true;
        avcodec_send_packet(audio, nullptr);
        DrainAudio();
        if (resampler) ConvertSound(nullptr, 0);
    }

    void DrainAudio() {
        while (avcodec_receive_frame(audio, frame) >= 0) {
            if (PrepareResampler(frame)) ConvertSound(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
        }
    }

    bool PrepareResampler(const AVFrame* f) {
        AVChannelLayout in{};
        if (f->ch_layout.nb_channels <= 0 || f->ch_layout.nb_channels > 64 || f->sample_rate <= 0 ||
            f->sample_rate > 768000)
            return false;
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, f->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&in, &f->ch_layout) < 0) return false;
        if (resampler && swrRate == f->sample_rate && swrFormat == f->format &&
            av_channel_layout_compare(&in, &swrLayout) == 0) {
            av_channel_layout_uninit(&in);
            return true;
        }
        swr_free(&resampler);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, kAudioRate, &in,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            av_channel_layout_uninit(&in);
            return false;
        }
        av_channel_layout_uninit(&swrLayout);
        swrLayout = in;
        swrRate = f->sample_rate;
        swrFormat = f->format;
        return true;
    }

    void ConvertSound(const uint8_t** in, int samples) {
        const int room = swr_get_out_samples(resampler, samples);
        if (room <= 0) return;
        const std::size_t at = sound.size();
        sound.resize(at + 2 * static_cast<std::size_t>(room) + kSoundPad);
        uint8_t* out = reinterpret_cast<uint8_t*>(sound.data() + at);
        const int got = swr_convert(resampler, &out, room, in, samples);
        sound.resize(at + 2 * static_cast<std::size_t>(std::max(0, got)));
        if (got > 0) soundFrames += got;
    }

    bool Convert(const AVFrame* f, CSurface32& picture) {
        if (f->width <= 0 || f->height <= 0 || f->format < 0) return false;
        scaler = sws_getCachedContext(scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
                                      height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        if (picture.Width() != width || picture.Height() != height) {
            if (!picture.Create(width, height)) return false;
        }
        // The scaler's vector code may write a little past a row's end and
        // the last row: it draws into its own padded buffer.
        const int pitch = FFALIGN(width * 4, 64);
        if (!scaled) scaled = static_cast<uint8_t*>(av_malloc(static_cast<std::size_t>(pitch) * (height + 1) + 256));
        if (!scaled) return false;
        uint8_t* dst[4] = {scaled, nullptr, nullptr, nullptr};
        int pitches[4] = {pitch, 0, 0, 0};
        if (sws_scale(scaler, f->data, f->linesize, 0, f->height, dst, pitches) <= 0) return false;
        for (int y = 0; y < height; ++y)
            std::memcpy(picture.Row(y), scaled + static_cast<std::size_t>(y) * pitch, static_cast<std::size_t>(width) * 4);
        // A movie with its own alpha still covers the screen.
        uint32_t* p = picture.Pixels();
        for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) p[i] |= 0xFF000000u;
        return true;
    }
};

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::Open(std::vector<uint8_t> bytes, std::string* error) {
    return Open(MemoryMovieSource(std::move(bytes)), error);
}

bool MovieDecoder::Open(std::unique_ptr<MovieSource> source, std::string* error) {
    Close();
    QuietLibraries();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        m.reset();
        return false;
    };
    if (!source) return fail("no file");
    const uint64_t size = source->Size();
    if (size == 0) return fail("empty file");
    if (size > static_cast<uint64_t>(INT64_MAX)) return fail("a size that cannot be right");
    m = std::make_unique<Impl>();
    m->file.source = std::move(source);
    m->file.size = static_cast<int64_t>(size);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) return fail("no memory");
    m->io = avio_alloc_context(buffer, kIoBuffer, 0, &m->file, &SourceFile::Read, nullptr, &SourceFile::Seek);
    if (!m->io) {
        av_free(buffer);
        return fail("no memory");
    }
    m->format = avformat_alloc_context();
    if (!m->format) return fail("no memory");
    m->format->pb = m->io;
    int r = avformat_open_input(&m->format, nullptr, nullptr, nullptr);
    if (r < 0) return fail("not a movie format (" + AvError(r) + ")");
    r = avformat_find_stream_info(m->format, nullptr);
    if (r < 0) return fail("no stream information (" + AvError(r) + ")");

    m->videoIndex = av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m->audioIndex = av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m->videoIndex >= 0) {
        const AVStream* s = m->format->streams[m->videoIndex];
        const int w = s->codecpar->width, h = s->codecpar->height;
        if (w > 0 && h > 0 && w <= CSurface32::kMaxSide && h <= CSurface32::kMaxSide &&
            static_cast<int64_t>(w) * h <= kMaxPixels)
            m->video = OpenCodec(s);
        if (m->video) {
            m->width = w, m->height = h;
            const AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate
                                                                                           : s->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                m->pictureStepMs = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000);
        } else {
            m->videoIndex = -1;
        }
    }
    if (m->audioIndex >= 0) {
        m->audio = OpenCodec(m->format->streams[m->audioIndex]);
        if (!m->audio) m->audioIndex = -1;
    }
    if (!m->video && !m->audio) return fail("no picture or sound stream that can be decoded");
    m->frame = av_frame_alloc();
    m->packet = av_packet_alloc();
    if (!m->frame || !m->packet) return fail("no memory");
    return true;
}

void MovieDecoder::Close() { m.reset(); }

bool MovieDecoder::IsOpen() const { return m != nullptr; }
bool MovieDecoder::HasVideo() const { return m && m->video; }
bool MovieDecoder::HasAudio() const { return m && m->audio; }
int MovieDecoder::Width() const { return m ? m->width : 0; }
int MovieDecoder::Height() const { return m ? m->height : 0; }

int64_t MovieDecoder::DurationMs() const {
    if (!m || m->format->duration == AV_NOPTS_VALUE || m->format->duration < 0) return -1;
    return m->format->duration / 1000;
}

bool MovieDecoder::NextPicture(CSurface32& picture, int64_t& timeMs) {
    if (!m || !m->video || m->videoEnded) return false;
    Impl& d = *m;
    for (;;) {
        const int r = avcodec_receive_frame(d.video, d.frame);
        if (r >= 0) {
            const AVStream* s = d.format->streams[d.videoIndex];
            int64_t ms = d.ToMs(d.frame->best_effort_timestamp, s->time_base, s);
            if (ms < 0 || ms > INT32_MAX) ms = d.lastPictureMs < 0 ? 0 : d.lastPictureMs + d.pictureStepMs;
            const bool ok = d.Convert(d.frame, picture);
            av_frame_unref(d.frame);
            if (!ok) continue;  // a picture that cannot be converted is left out
            d.lastPictureMs = ms;
            timeMs = ms;
            return true;
        }
        if (r != AVERROR(EAGAIN)) break;  // the end, or a decoder that cannot go on
        if (!d.held.empty()) {
            AVPacket* p = d.held.front();
            d.held.pop_front();
            d.heldBytes -= static_cast<std::size_t>(std::max(0, p->size));
            avcodec_send_packet(d.video, p);  // a damaged packet is dropped
            av_packet_free(&p);
            continue;
        }
        if (d.readEnd) {
            if (d.videoFlushed) break;
            d.videoFlushed = true;
            avcodec_send_packet(d.video, nullptr);
            continue;
        }
        d.ReadPacket();
    }
    d.videoEnded = true;
    return false;
}

bool MovieDecoder::ReadSoundAhead(int64_t untilMs) {
    if (!m) return false;
    while (!m->readEnd && m->audio && SoundDecodedMs() < untilMs && m->held.size() < kMaxHeldPackets &&
           m->heldBytes < kMaxHeldBytes)
        m->ReadPacket();
    return !m->readEnd;
}

void MovieDecoder::TakeSound(std::vector<float>& out) {
    if (!m) return;
    out.insert(out.end(), m->sound.begin(), m->sound.end());
    m->sound.clear();
}

int64_t MovieDecoder::SoundDecodedMs() const {
    return m ? m->soundBaseMs + m->soundFrames * 1000 / kAudioRate : 0;
}

bool MovieDecoder::AtEnd() const {
    if (!m) return true;
    const bool picturesDone = !m->video || m->videoEnded;
    return m->readEnd && picturesDone && m->sound.empty();
}

bool MovieDecoder::SeekMs(int64_t ms) {
    if (!m) return false;
    ms = std::max<int64_t>(0, ms);
    Impl& d = *m;
    const int64_t target = av_rescale(ms, AV_TIME_BASE, 1000) +
                           (d.format->start_time != AV_NOPTS_VALUE ? d.format->start_time : 0);
    if (av_seek_frame(d.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    for (AVPacket* p : d.held) av_packet_free(&p);
    d.held.clear();
    d.heldBytes = 0;
    if (d.video) avcodec_flush_buffers(d.video);
    if (d.audio) avcodec_flush_buffers(d.audio);
    if (d.resampler) swr_init(d.resampler);
    d.sound.clear();
    d.soundFrames = 0;
    d.soundBaseMs = ms;
    d.readEnd = d.videoFlushed = d.videoEnded = d.audioFlushed = false;
    d.lastPictureMs = -1;
    return true;
}

}  // namespace vld
