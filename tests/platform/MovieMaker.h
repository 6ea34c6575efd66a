// Movies made at test time with FFmpeg's own encoders and muxers: MPEG-4
// pictures, optionally with an AAC tone, in an MP4 (whose index the muxer
// writes after the pictures, so a reader must seek to the end and back) or
// an AVI. Long movies are cheap to make: the encoded pictures and sound can
// repeat, every picture being a key picture then. The sound can outlast the
// pictures (a still picture over a long sound) as a beat whose tone sounds in
// the first half of every kBeatSamples and is silent in the second, so where
// a stretch of sound belongs can be heard; and the pictures can start late.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/platform/MovieDecoderFixture.h"

struct MovieSpec {
    std::string container = "mp4";  // "mp4" or "avi"
    int width = 64, height = 48;
    int fps = 25;
    int frames = 50;
    int gop = 10;          // pictures from one key picture to the next
    int distinct = 0;      // > 0: the encoded pictures (and sound) repeat after this many
    bool noise = false;    // the bottom half of the pictures noise (large pictures)
    int quantiser = 2;     // the encoder's fixed quantiser, 1 (largest) to 31
    bool sound = false;    // a 440 Hz tone
    int soundDelayMs = 0;  // the tone starts this late (its packets lie that far behind the pictures)
    int soundMs = 0;       // > 0: the sound lasts this long, as the beat, whatever the pictures' length
    int pictureDelayMs = 0;  // the pictures start this late (a multiple of a picture's time)
    int bFrames = 0;         // pictures predicted from both sides: the decoder holds pictures back to reorder
};

// A long movie: 3000 pictures of 160 x 120 at 25 per second (two minutes)
// with sound, about 60 MB.
inline MovieSpec LongMovieSpec() {
    return {.width = 160, .height = 120, .frames = 3000, .distinct = 25, .noise = true, .quantiser = 1, .sound = true};
}

namespace moviemaker {

inline constexpr int kSoundRate = 44100;
// The beat's length: a whole number of the encoder's sound packets, so
// repeated packets keep it exact.
inline constexpr int64_t kBeatSamples = 86 * 1024;

// Whether the beat's tone sounds at a sample.
inline bool ToneOnAt(int64_t sample) { return sample >= 0 && sample % kBeatSamples < kBeatSamples / 2; }

// Picture k's top half is kMovieColors[k % 10], its bottom half grey or noise.
// BT.601 studio range, as the decoder's conversion expects.
inline void ColorToYuv(uint32_t rgb, uint8_t& y, uint8_t& u, uint8_t& v) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    y = static_cast<uint8_t>(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255));
    u = static_cast<uint8_t>(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255));
    v = static_cast<uint8_t>(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255));
}

struct Encoder {
    AVCodecContext* ctx = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&ctx); }
};

// Every packet the encoder gives for `frame` (null: the rest), in its time base.
inline bool Drain(Encoder& e, const AVFrame* frame, std::vector<AVPacket*>& out) {
    if (avcodec_send_frame(e.ctx, frame) < 0) return false;
    for (;;) {
        AVPacket* p = av_packet_alloc();
        const int r = avcodec_receive_packet(e.ctx, p);
        if (r < 0) {
            av_packet_free(&p);
            return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
        }
        out.push_back(p);
    }
}

inline void FreeAll(std::vector<AVPacket*>& packets) {
    for (AVPacket* p : packets) av_packet_free(&p);
    packets.clear();
}

inline bool OpenEncoder(Encoder& e, AVFormatContext* oc, AVCodecID id, const MovieSpec& spec) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec || !(e.stream = avformat_new_stream(oc, nullptr)) || !(e.ctx = avcodec_alloc_context3(codec)))
        return false;
    if (id == AV_CODEC_ID_MPEG4) {
        e.ctx->width = spec.width;
        e.ctx->height = spec.height;
        e.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        e.ctx->time_base = {1, spec.fps};
        e.ctx->framerate = {spec.fps, 1};
        e.ctx->gop_size = spec.distinct > 0 ? 0 : spec.gop;  // repeated pictures must stand alone
        e.ctx->max_b_frames = spec.bFrames;
        e.ctx->flags |= AV_CODEC_FLAG_QSCALE;
        e.ctx->global_quality = FF_QP2LAMBDA * spec.quantiser;
    } else {
        e.ctx->sample_rate = kSoundRate;
        e.ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
        e.ctx->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        e.ctx->bit_rate = 64000;
        e.ctx->time_base = {1, kSoundRate};
    }
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) e.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.ctx, codec, nullptr) < 0) return false;
    e.stream->time_base = e.ctx->time_base;
    return avcodec_parameters_from_context(e.stream->codecpar, e.ctx) >= 0;
}

// The noise is the same in every picture, so pictures between key pictures stay small.
inline void FillPicture(AVFrame* f, const MovieSpec& spec, int k) {
    uint32_t seed = 12345;
    uint8_t top[3], grey[3];
    ColorToYuv(kMovieColors[k % 10], top[0], top[1], top[2]);
    ColorToYuv(kMovieGrey, grey[0], grey[1], grey[2]);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? spec.width / 2 : spec.width, h = plane ? spec.height / 2 : spec.height;
        for (int row = 0; row < h; ++row) {
            uint8_t* p = f->data[plane] + static_cast<std::ptrdiff_t>(row) * f->linesize[plane];
            const bool bottom = row >= h / 2;
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                p[x] = !bottom ? top[plane] : spec.noise ? static_cast<uint8_t>(seed >> 24) : grey[plane];
            }
        }
    }
}

// The pictures' packets: all of them, or `distinct` that repeat.
inline bool EncodePictures(Encoder& e, const MovieSpec& spec, std::vector<AVPacket*>& out) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = spec.width;
    f->height = spec.height;
    bool ok = av_frame_get_buffer(f, 0) >= 0;
    const int n = spec.distinct > 0 ? std::min(spec.distinct, spec.frames) : spec.frames;
    for (int k = 0; ok && k < n; ++k) {
        ok = av_frame_make_writable(f) >= 0;
        FillPicture(f, spec, k);
        f->pts = k;
        f->quality = e.ctx->global_quality;
        ok = ok && Drain(e, f, out);
    }
    av_frame_free(&f);
    ok = ok && Drain(e, nullptr, out);
    // Each picture lasts one frame: an MP4 leaves out a last picture of no duration.
    for (AVPacket* p : out) p->duration = 1;
    return ok;
}

// The tone's packets for `samples` of sound; as the beat when `beat`.
inline bool EncodeTone(Encoder& e, int64_t total, bool beat, std::vector<AVPacket*>& out) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = kSoundRate;
    f->nb_samples = e.ctx->frame_size;
    av_channel_layout_copy(&f->ch_layout, &e.ctx->ch_layout);
    bool ok = av_frame_get_buffer(f, 0) >= 0;
    for (int64_t at = 0; ok && at < total; at += f->nb_samples) {
        ok = av_frame_make_writable(f) >= 0;
        auto* s = reinterpret_cast<float*>(f->data[0]);
        for (int i = 0; i < f->nb_samples; ++i)
            s[i] = beat && !ToneOnAt(at + i) ? 0.0f : 0.3f * std::sin(2 * M_PI * 440 * (at + i) / kSoundRate);
        f->pts = at;
        ok = ok && Drain(e, f, out);
    }
    av_frame_free(&f);
    return ok && Drain(e, nullptr, out);
}

// Writes copy `round` of the packets (their times moved on by `round` spans).
inline bool WriteCopy(AVFormatContext* oc, Encoder& e, const AVPacket* p, int64_t shift) {
    AVPacket* c = av_packet_clone(p);
    if (!c) return false;
    if (c->pts != AV_NOPTS_VALUE) c->pts += shift;
    if (c->dts != AV_NOPTS_VALUE) c->dts += shift;
    c->stream_index = e.stream->index;
    av_packet_rescale_ts(c, e.ctx->time_base, e.stream->time_base);
    const int r = av_interleaved_write_frame(oc, c);
    av_packet_free(&c);
    return r >= 0;
}

}  // namespace moviemaker

// Writes the movie to `path`; false when FFmpeg refused a step.
inline bool MakeMovie(const std::string& path, const MovieSpec& spec) {
    using namespace moviemaker;
    av_log_set_level(AV_LOG_QUIET);  // the encoders' statistics
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, spec.container.c_str(), path.c_str()) < 0) return false;
    Encoder video, audio;
    std::vector<AVPacket*> pictures, tone;
    bool ok = OpenEncoder(video, oc, AV_CODEC_ID_MPEG4, spec) &&
              (!spec.sound || OpenEncoder(audio, oc, AV_CODEC_ID_AAC, spec)) &&
              avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0 &&
              EncodePictures(video, spec, pictures) && !pictures.empty();
    const int span = static_cast<int>(pictures.size());  // pictures before they repeat
    // The sound of one span of pictures (or the beat), its packets repeating.
    const bool beat = spec.soundMs > 0;
    const int64_t toneSpan = beat ? kBeatSamples : static_cast<int64_t>(span) * kSoundRate / spec.fps;
    if (ok && spec.sound) {
        ok = EncodeTone(audio, toneSpan, beat, tone);
        // Only the packets inside the span, so the repeats' times keep rising.
        std::erase_if(tone, [&](AVPacket* p) {
            const bool outside = p->pts < 0 || p->pts >= toneSpan;
            if (outside) av_packet_free(&p);
            return outside;
        });
        ok = ok && !tone.empty();
    }
    // Sound and pictures in time order, each tone packet a little before the
    // picture in whose time it starts. Times are in samples x fps, so both
    // are exact.
    const int64_t delay = static_cast<int64_t>(spec.soundDelayMs) * kSoundRate / 1000;
    const int64_t pictureDelay = static_cast<int64_t>(spec.pictureDelayMs) * spec.fps / 1000;  // in pictures
    const int64_t soundEnd = beat ? static_cast<int64_t>(spec.soundMs) * kSoundRate / 1000 * spec.fps
                                  : (pictureDelay + spec.frames) * kSoundRate;
    std::size_t nextTone = 0;
    auto toneAt = [&](std::size_t n) {
        return (tone[n % tone.size()]->pts + static_cast<int64_t>(n / tone.size()) * toneSpan + delay) * spec.fps;
    };
    for (int k = 0; ok;) {
        const bool tonesLeft = spec.sound && toneAt(nextTone) < soundEnd;
        if (tonesLeft && (k >= spec.frames || toneAt(nextTone) < (pictureDelay + k + 1) * kSoundRate)) {
            const int64_t shift = static_cast<int64_t>(nextTone / tone.size()) * toneSpan + delay;
            ok = WriteCopy(oc, audio, tone[nextTone % tone.size()], shift);
            ++nextTone;
        } else if (k < spec.frames) {
            ok = WriteCopy(oc, video, pictures[k % span], static_cast<int64_t>(k / span) * span + pictureDelay);
            ++k;
        } else {
            break;
        }
    }
    if (ok) ok = av_write_trailer(oc) >= 0;
    FreeAll(pictures);
    FreeAll(tone);
    if (oc->pb) avio_closep(&oc->pb);
    avformat_free_context(oc);
    return ok;
}

// Listens to stereo frames at the mixer's rate (the movie's rate too) from
// a movie's start, a stretch at a time, and keeps for every half of the beat
// the level of its middle part, where the tone is clearly on or off.
class BeatListener {
public:
    static constexpr int64_t kHalf = moviemaker::kBeatSamples / 2;

    void Hear(const float* stereo, std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i, ++m_At) {
            const std::size_t half = static_cast<std::size_t>(m_At / kHalf);
            const int64_t into = m_At % kHalf;
            if (half >= m_Squares.size()) m_Squares.resize(half + 1), m_Counts.resize(half + 1);
            if (into < kHalf / 5 || into >= kHalf * 4 / 5) continue;
            m_Squares[half] += static_cast<double>(stereo[2 * i]) * stereo[2 * i];
            ++m_Counts[half];
        }
    }
    // The halves heard whole.
    int Halves() const { return static_cast<int>(m_At / kHalf); }
    double Level(int half) const {
        const std::size_t h = static_cast<std::size_t>(half);
        return h < m_Counts.size() && m_Counts[h] > 0 ? std::sqrt(m_Squares[h] / static_cast<double>(m_Counts[h])) : 0;
    }
    // Each half heard whole (from fromMs to toMs) is the beat's while the
    // sound lasts (on in the first half, off in the second) and silent after
    // it (the half in which it ends is passed over); the halves that are not,
    // as text ("" when all are).
    std::string Mismatches(int64_t soundMs, int64_t fromMs = 0, int64_t toMs = INT32_MAX) const {
        const int64_t end = soundMs * moviemaker::kSoundRate / 1000;
        const int64_t from = fromMs * moviemaker::kSoundRate / 1000, to = toMs * moviemaker::kSoundRate / 1000;
        std::string wrong;
        for (int h = 0; h < Halves(); ++h) {
            if (h * kHalf < end && (h + 1) * kHalf > end) continue;
            if (h * kHalf < from || (h + 1) * kHalf > to) continue;
            const bool on = (h + 1) * kHalf <= end && h % 2 == 0;
            if (on ? Level(h) < 0.1 : Level(h) > 0.02) wrong += " " + std::to_string(h) + ":" + std::to_string(Level(h));
        }
        return wrong;
    }

private:
    int64_t m_At = 0;
    std::vector<double> m_Squares;
    std::vector<int64_t> m_Counts;
};

// A movie made for one test in a temporary file, removed afterwards.
struct TempMovie {
    // The file's bytes.
    std::string Bytes() const {
        std::vector<uint8_t> bytes;
        vld::ReadWholeFile(path, bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    explicit TempMovie(const MovieSpec& spec) {
        made = vld::MakeTemporaryFile("VLDmovie", path) && MakeMovie(path, spec);
        vld::GetFileSize(path, size);
    }
    ~TempMovie() { vld::RemoveFile(path); }
    std::string path;
    bool made = false;
    uint64_t size = 0;
};
