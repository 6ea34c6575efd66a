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
// The demuxer is read no further than this far past the time a stream asks
// for: files interleave their streams at least this closely by time (the MP4
// and AVI readers even put packets in time order themselves), so a stream
// that has no packet by then has none before that time.
constexpr int64_t kInterleaveMs = 2000;
// And never past this many waiting packets or bytes, whatever their times
// say: a file whose streams lie far apart in it, or that carries no times,
// must not pull a large part of itself into memory.
constexpr std::size_t kMaxHeldPackets = 1024;
constexpr std::size_t kMaxHeldBytes = 8u << 20;
// What a waiting packet costs beyond its data (small sound packets are
// mostly this).
constexpr std::size_t kPacketCost = sizeof(AVPacket) + AV_INPUT_BUFFER_PADDING_SIZE + 64;
// A packet whose time lies this far past the packets before it is taken for
// damaged and leaves the reading's time alone, unless the packets after it
// go on from there.
constexpr int64_t kMaxJumpMs = 10000;
constexpr int kJumpsBelieved = 16;
// Sound further than this from where its time puts it is moved there (a gap
// becomes silence, an overlap is dropped); closer, it plays on as it comes.
constexpr int64_t kSoundSlipFrames = kAudioRate / 20;
// Room past the end of what the resampler is asked for.
constexpr std::size_t kSoundPad = 64;
constexpr int64_t kUnknown = INT64_MIN;

int64_t SaturatedAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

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
    MovieSource* source = nullptr;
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

// One reader of the file: a demuxer over its own read position in the source.
struct Demuxer {
    SourceFile file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    ~Demuxer() {
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
    // Reads the container's header: 0, or FFmpeg's error code.
    int Open(MovieSource* source, int64_t size) {
        file.source = source;
        file.size = size;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        if (!buffer) return AVERROR(ENOMEM);
        io = avio_alloc_context(buffer, kIoBuffer, 0, &file, &SourceFile::Read, nullptr, &SourceFile::Seek);
        if (!io) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        format = avformat_alloc_context();
        if (!format) return AVERROR(ENOMEM);
        format->pb = io;
        return avformat_open_input(&format, nullptr, nullptr, nullptr);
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

// The picture size of a stream whose header leaves it out, found from its
// first picture (the stream information reads only the file's first
// seconds, which a movie whose pictures start late fills with sound alone).
// The picture is decoded through a second reader of the file that passes
// over every other stream, so the main reader holds nothing for it.
bool FirstPictureSize(MovieSource* source, int64_t size, const AVStream* stream, int& w, int& h) {
    constexpr int kMaxPackets = 16;
    Demuxer probe;
    if (probe.Open(source, size) < 0 || stream->index >= static_cast<int>(probe.format->nb_streams)) return false;
    for (unsigned i = 0; i < probe.format->nb_streams; ++i)
        if (static_cast<int>(i) != stream->index) probe.format->streams[i]->discard = AVDISCARD_ALL;
    AVCodecContext* ctx = OpenCodec(stream);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool found = false;
    for (int sent = 0; ctx && packet && frame && !found;) {
        const int r = avcodec_receive_frame(ctx, frame);
        if (r >= 0) {
            found = frame->width > 0 && frame->height > 0;
            w = frame->width, h = frame->height;
            av_frame_unref(frame);
            continue;
        }
        if (r != AVERROR(EAGAIN)) break;
        if (sent < kMaxPackets && av_read_frame(probe.format, packet) >= 0) {
            if (packet->stream_index == stream->index && avcodec_send_packet(ctx, packet) >= 0) ++sent;
            av_packet_unref(packet);
        } else {
            avcodec_send_packet(ctx, nullptr);  // what the decoder holds back
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return found;
}

// The packets of one stream that wait to be decoded.
struct PacketQueue {
    std::deque<AVPacket*> packets;
    std::size_t bytes = 0;

    ~PacketQueue() { Clear(); }
    bool Empty() const { return packets.empty(); }
    static std::size_t Cost(const AVPacket* p) { return kPacketCost + static_cast<std::size_t>(std::max(0, p->size)); }
    void Push(AVPacket* p) {
        bytes += Cost(p);
        packets.push_back(p);
    }
    AVPacket* Pop() {
        AVPacket* p = packets.front();
        packets.pop_front();
        bytes -= Cost(p);
        return p;
    }
    void Clear() {
        for (AVPacket* p : packets) av_packet_free(&p);
        packets.clear();
        bytes = 0;
    }
};

}  // namespace

std::unique_ptr<MovieSource> MemoryMovieSource(std::vector<uint8_t> bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

struct MovieDecoder::Impl {
    std::unique_ptr<MovieSource> source;
    Demuxer demuxer;
    AVFormatContext* format = nullptr;  // the demuxer's
    int videoIndex = -1, audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    uint8_t* scaled = nullptr;  // the scaler's output, Width() x Height()
    SwrContext* resampler = nullptr;
    // The input the resampler was made for.
    AVChannelLayout swrLayout{};
    int swrRate = 0, swrFormat = -1;
    AVFrame* frame = nullptr;    // sound, as it comes out of its decoder
    AVFrame* picture = nullptr;  // the peeked picture
    AVPacket* packet = nullptr;
    PacketQueue videoQueue, audioQueue;
    int width = 0, height = 0;
    // Both streams' times count from here (microseconds of the file's clock).
    int64_t zeroUs = 0;
    // How far the reading has come, in milliseconds: the time of the last
    // packet read (damaged times left out).
    int64_t frontierMs = kUnknown;
    int jumps = 0;  // packets in a row that lay too far past it
    bool readEnd = false;  // the demuxer has nothing more

    // Pictures.
    bool peeked = false;
    int64_t peekMs = 0, peekEndMs = 0;
    int videoPending = 0;       // packets sent whose pictures have not come out
    bool videoDraining = false;  // the decoder was asked for all it holds back
    bool videoEnded = false;
    int64_t lastPictureMs = -1;
    int64_t picturesEndMs = 0;
    int64_t pictureStepMs = 40;

    // Sound: what is decoded and not yet given, as silence first and then
    // converted frames; the place (frames from zero at kAudioRate) of the
    // next frame given.
    std::vector<float> pcm;
    std::size_t pcmAt = 0;
    int64_t silence = 0;
    int64_t soundPos = 0;
    bool audioDraining = false;
    bool audioDone = false;  // the decoder has given all it will

    ~Impl() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&picture);
        sws_freeContext(scaler);
        av_freep(&scaled);
        swr_free(&resampler);
        av_channel_layout_uninit(&swrLayout);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
    }

    // A stream's time in units of `unit` from zero; kUnknown when not given.
    int64_t Since(int64_t ts, const AVStream* s, AVRational unit) const {
        if (ts == AV_NOPTS_VALUE) return kUnknown;
        const int64_t t = av_rescale_q(ts, s->time_base, unit);
        const int64_t zero = av_rescale_q(zeroUs, AV_TIME_BASE_Q, unit);
        if (t == INT64_MIN) return kUnknown;
        return SaturatedAdd(t, -zero);
    }
    int64_t SinceMs(int64_t ts, const AVStream* s) const { return Since(ts, s, AVRational{1, 1000}); }

    std::size_t HeldPackets() const { return videoQueue.packets.size() + audioQueue.packets.size(); }
    std::size_t HeldBytes() const { return videoQueue.bytes + audioQueue.bytes; }
    bool Full() const { return HeldPackets() >= kMaxHeldPackets || HeldBytes() >= kMaxHeldBytes; }
    // The packets read lie far enough past ms that a stream with none yet has none before ms.
    bool ReadPast(int64_t ms) const {
        return frontierMs != kUnknown && frontierMs > SaturatedAdd(ms, kInterleaveMs);
    }

    // One demuxer packet into its stream's queue.
    void ReadPacket() {
        if (readEnd) return;
        if (av_read_frame(format, packet) < 0) {
            readEnd = true;
            return;
        }
        const int index = packet->stream_index;
        PacketQueue* queue = index == videoIndex && video ? &videoQueue
                             : index == audioIndex && audio ? &audioQueue
                                                            : nullptr;
        if (queue) {
            const int64_t ms = SinceMs(packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts,
                                       format->streams[index]);
            if (ms != kUnknown) Advance(ms);
            if (AVPacket* copy = av_packet_alloc()) {
                av_packet_move_ref(copy, packet);
                queue->Push(copy);
            }
        }
        av_packet_unref(packet);
    }

    void Advance(int64_t ms) {
        if (frontierMs != kUnknown && ms > SaturatedAdd(frontierMs, kMaxJumpMs) && ++jumps < kJumpsBelieved) return;
        frontierMs = ms;
        jumps = 0;
    }
    // Whether a time read from a picture or sound frame fits the reading's.
    bool Believable(int64_t ms) const { return frontierMs == kUnknown || ms <= SaturatedAdd(frontierMs, kMaxJumpMs); }

    // Reads until `queue` has a packet, the file ends, the packets read lie
    // past wantMs (the stream has nothing before it) or the queues are full.
    void Fill(const PacketQueue& queue, int64_t wantMs) {
        while (queue.Empty() && !readEnd && !Full() && !ReadPast(wantMs)) ReadPacket();
    }

    // ---- pictures

    void SendPicturePacket() {
        if (videoDraining) {
            // Drained at a gap: the decoder starts again.
            avcodec_flush_buffers(video);
            videoDraining = false;
            videoPending = 0;
        }
        AVPacket* p = videoQueue.Pop();
        if (avcodec_send_packet(video, p) >= 0) ++videoPending;  // a damaged packet is dropped
        av_packet_free(&p);
    }

    void DrainPictures() {
        avcodec_send_packet(video, nullptr);
        videoDraining = true;
    }

    // The picture just received becomes the peeked one, unless it cannot be converted.
    void Peek() {
        videoPending = std::max(0, videoPending - 1);
        if (picture->width <= 0 || picture->height <= 0 || picture->format < 0) {
            av_frame_unref(picture);
            return;
        }
        const AVStream* s = format->streams[videoIndex];
        int64_t ms = SinceMs(picture->best_effort_timestamp, s);
        if (ms < 0 || ms > INT32_MAX || !Believable(ms)) ms = lastPictureMs < 0 ? 0 : lastPictureMs + pictureStepMs;
#if LIBAVUTIL_VERSION_MAJOR >= 58
        const int64_t duration = picture->duration;
#else
        const int64_t duration = picture->pkt_duration;
#endif
        int64_t lasts = duration > 0 ? av_rescale_q(duration, s->time_base, AVRational{1, 1000}) : 0;
        if (lasts <= 0 || lasts > 60000) lasts = pictureStepMs;
        lastPictureMs = ms;
        peekMs = ms;
        peekEndMs = ms + lasts;
        peeked = true;
    }

    bool PeekPicture(int64_t aheadMs) {
        while (!peeked) {
            const int r = avcodec_receive_frame(video, picture);
            if (r >= 0) {
                Peek();
                continue;
            }
            // The end; or a decoder drained at a gap (new packets start it again).
            if (r != AVERROR(EAGAIN) && (r != AVERROR_EOF || readEnd)) {
                videoEnded = true;
                return false;
            }
            if (!videoQueue.Empty()) {
                SendPicturePacket();
                continue;
            }
            if (readEnd) {
                if (videoDraining) {
                    videoEnded = true;
                    return false;
                }
                DrainPictures();
                continue;
            }
            Fill(videoQueue, aheadMs);
            if (!videoQueue.Empty() || readEnd) continue;
            // A gap in the pictures: the decoder gives up the pictures it holds
            // back for reordering, which would otherwise wait for the gap's end.
            if (ReadPast(aheadMs) && videoPending > 0 && !videoDraining) {
                DrainPictures();
                continue;
            }
            return false;
        }
        return true;
    }

    // ---- sound

    bool HasSound() const { return silence > 0 || pcmAt < pcm.size(); }

    // Up to frames frames into out (null: passed over).
    int64_t GiveSound(float* out, int64_t frames) {
        int64_t given = 0;
        while (given < frames) {
            int64_t n = 0;
            if (silence > 0) {
                n = std::min(silence, frames - given);
                if (out) std::fill(out + 2 * given, out + 2 * (given + n), 0.0f);
                silence -= n;
            } else if (pcmAt < pcm.size()) {
                n = std::min(static_cast<int64_t>((pcm.size() - pcmAt) / 2), frames - given);
                if (out) std::memcpy(out + 2 * given, pcm.data() + pcmAt, sizeof(float) * 2 * static_cast<std::size_t>(n));
                pcmAt += 2 * static_cast<std::size_t>(n);
            } else if (!DecodeSound()) {
                break;
            }
            given += n;
            soundPos += n;
        }
        return given;
    }

    // More sound, with nothing left to give: false when none can be had now.
    bool DecodeSound() {
        pcm.clear();
        pcmAt = 0;
        if (!audio || audioDone) return false;
        for (;;) {
            const int r = avcodec_receive_frame(audio, frame);
            if (r >= 0) {
                PlaceSound(frame);
                av_frame_unref(frame);
                if (HasSound()) return true;
                continue;
            }
            // A damaged packet's error passes; the next packet may decode again.
            if (r == AVERROR_EOF || (readEnd && audioDraining && audioQueue.Empty())) {
                // The end: what the resampler holds, then nothing.
                audioDone = true;
                if (resampler) ConvertSound(nullptr, 0);
                return HasSound();
            }
            if (!audioQueue.Empty()) {
                AVPacket* p = audioQueue.Pop();
                avcodec_send_packet(audio, p);  // a damaged packet is dropped; the next one may decode again
                av_packet_free(&p);
                continue;
            }
            if (readEnd) {
                avcodec_send_packet(audio, nullptr);
                audioDraining = true;
                continue;
            }
            const int64_t wantMs = av_rescale(soundPos, 1000, kAudioRate);
            Fill(audioQueue, wantMs);
            if (!audioQueue.Empty() || readEnd) continue;
            // No sound in the file up to a little before the packets read: a
            // gap, given as silence up to there.
            if (ReadPast(wantMs)) {
                silence = av_rescale(frontierMs - kInterleaveMs, kAudioRate, 1000) - soundPos;
                if (silence > 0) return true;
                silence = 0;
            }
            return false;
        }
    }

    // A decoded sound frame, with nothing else left to give, at the place its
    // time gives: after silence when it lies beyond the sound given, its
    // start dropped when it lies before.
    void PlaceSound(const AVFrame* f) {
        pcm.clear();
        pcmAt = 0;
        if (!PrepareResampler(f)) return;
        ConvertSound(const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        const AVStream* s = format->streams[audioIndex];
        const int64_t at = Since(f->best_effort_timestamp, s, AVRational{1, kAudioRate});
        if (at == kUnknown || !Believable(SinceMs(f->best_effort_timestamp, s))) return;
        if (at > soundPos + kSoundSlipFrames) {
            silence = at - soundPos;
        } else if (at < soundPos - kSoundSlipFrames) {
            const int64_t frames = static_cast<int64_t>(pcm.size() / 2);
            pcmAt = 2 * static_cast<std::size_t>(at < soundPos - frames ? frames : soundPos - at);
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
        const std::size_t at = pcm.size();
        pcm.resize(at + 2 * static_cast<std::size_t>(room) + kSoundPad);
        uint8_t* out = reinterpret_cast<uint8_t*>(pcm.data() + at);
        const int got = swr_convert(resampler, &out, room, in, samples);
        pcm.resize(at + 2 * static_cast<std::size_t>(std::max(0, got)));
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
    m->source = std::move(source);
    int r = m->demuxer.Open(m->source.get(), static_cast<int64_t>(size));
    if (r == AVERROR(ENOMEM)) return fail("no memory");
    if (r < 0) return fail("not a movie format (" + AvError(r) + ")");
    m->format = m->demuxer.format;
    r = avformat_find_stream_info(m->format, nullptr);
    if (r < 0) return fail("no stream information (" + AvError(r) + ")");

    m->videoIndex = av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m->audioIndex = av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m->videoIndex >= 0) {
        const AVStream* s = m->format->streams[m->videoIndex];
        int w = s->codecpar->width, h = s->codecpar->height;
        if (w <= 0 || h <= 0) FirstPictureSize(m->source.get(), static_cast<int64_t>(size), s, w, h);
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
    // Both streams count from the earlier start, so a stream that starts late
    // (pictures after a spoken opening) keeps its place; a start before 0
    // (sound's encoder delay) counts as 0.
    int64_t zero = INT64_MAX;
    for (int index : {m->videoIndex, m->audioIndex}) {
        const AVStream* s = index >= 0 ? m->format->streams[index] : nullptr;
        if (s && s->start_time != AV_NOPTS_VALUE)
            zero = std::min(zero, av_rescale_q(s->start_time, s->time_base, AV_TIME_BASE_Q));
    }
    m->zeroUs = zero == INT64_MAX ? 0 : std::max<int64_t>(0, zero);
    m->frame = av_frame_alloc();
    m->picture = av_frame_alloc();
    m->packet = av_packet_alloc();
    if (!m->frame || !m->picture || !m->packet) return fail("no memory");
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

bool MovieDecoder::PeekPicture(int64_t aheadMs, int64_t& timeMs) {
    if (!m || !m->video || m->videoEnded || !m->PeekPicture(aheadMs)) return false;
    timeMs = m->peekMs;
    return true;
}

bool MovieDecoder::TakePicture(CSurface32* picture) {
    if (!m || !m->peeked) return false;
    const bool ok = !picture || m->Convert(m->picture, *picture);
    m->picturesEndMs = std::max(m->picturesEndMs, m->peekEndMs);
    av_frame_unref(m->picture);
    m->peeked = false;
    return ok;
}

bool MovieDecoder::NextPicture(CSurface32& picture, int64_t& timeMs) {
    // A picture that cannot be converted is left out.
    while (PeekPicture(INT64_MAX, timeMs))
        if (TakePicture(&picture)) return true;
    return false;
}

bool MovieDecoder::PicturesEnded() const { return !m || !m->video || m->videoEnded; }
int64_t MovieDecoder::PicturesEndMs() const { return m ? m->picturesEndMs : 0; }

int MovieDecoder::ReadSound(float* out, int frames) {
    if (!m || !out || frames <= 0) return 0;
    return static_cast<int>(m->GiveSound(out, frames));
}

int64_t MovieDecoder::SkipSound(int64_t frames) {
    if (!m || frames <= 0) return 0;
    return m->GiveSound(nullptr, frames);
}

int64_t MovieDecoder::SoundMs() const { return m ? av_rescale(m->soundPos, 1000, kAudioRate) : 0; }

bool MovieDecoder::SoundEnded() const { return !m || !m->audio || (m->audioDone && !m->HasSound()); }

bool MovieDecoder::AtEnd() const { return !m || (m->readEnd && PicturesEnded() && SoundEnded()); }

std::size_t MovieDecoder::HeldPackets() const { return m ? m->HeldPackets() : 0; }
std::size_t MovieDecoder::HeldBytes() const { return m ? m->HeldBytes() : 0; }

bool MovieDecoder::SeekMs(int64_t ms) {
    if (!m) return false;
    ms = std::clamp<int64_t>(ms, 0, INT32_MAX);
    Impl& d = *m;
    const int64_t target = SaturatedAdd(av_rescale(ms, AV_TIME_BASE, 1000), d.zeroUs);
    if (av_seek_frame(d.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    d.videoQueue.Clear();
    d.audioQueue.Clear();
    d.frontierMs = kUnknown;
    d.jumps = 0;
    d.readEnd = false;
    if (d.video) avcodec_flush_buffers(d.video);
    av_frame_unref(d.picture);
    d.peeked = d.videoDraining = d.videoEnded = false;
    d.videoPending = 0;
    d.lastPictureMs = -1;
    d.picturesEndMs = 0;
    if (d.audio) avcodec_flush_buffers(d.audio);
    if (d.resampler) swr_init(d.resampler);
    d.pcm.clear();
    d.pcmAt = 0;
    d.silence = 0;
    d.soundPos = av_rescale(ms, kAudioRate, 1000);
    d.audioDraining = d.audioDone = false;
    return true;
}

}  // namespace vld
