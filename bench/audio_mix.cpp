// The mixer's cost: one second of output with a number of looping sounds
// (in-memory at 22050 Hz, so every one is resampled) and one looping stream,
// rendered on the headless clock as the device callback would render it; and
// one second of a stream alone, played through or repeating a short loop,
// which should cost no more.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Headless.h"

namespace {

// Builds a 16-bit stereo WAV in memory, gives it to each load through the sound loader, and times
// the mixer one simulated second at a time. The backend is installed before any sound exists, and
// its clock is then advanced by hand, with a sync after each advance to do the mixing. Sounds and
// stream are released before the backend is removed.
std::string Wav(int rate, int frames) {
    auto le = [](std::string& s, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 header bytes plus 4 per stereo frame, so
    // 22050 frames give 88236.
    le(s, 36 + frames * 4, 4);
    s += "WAVEfmt ";
    le(s, 16, 4), le(s, 1, 2), le(s, 2, 2), le(s, rate, 4), le(s, rate * 4, 4), le(s, 4, 2), le(s, 16, 2);
    s += "data";
    le(s, frames * 4, 4);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(8000 * std::sin(i * 0.05));
        le(s, static_cast<uint16_t>(v), 2), le(s, static_cast<uint16_t>(v), 2);
    }
    return s;
}

// The headless backend with every sound file read as `sound`; renders one
// second of output an iteration. Made before the sounds, so it goes last.
class MixBench {
public:
    explicit MixBench(std::string sound) : m_Sound(std::move(sound)) {
        auto owned = std::make_unique<vld::HeadlessBackend>();
        m_Backend = owned.get();
        vld::SetBackend(std::move(owned));
        vld::SetSoundFileLoader([this](const std::string&, std::vector<uint8_t>& out) {
            out.assign(m_Sound.begin(), m_Sound.end());
            return true;
        });
        vld::SyncAudio();
    }
    ~MixBench() { vld::SetBackend(nullptr); }
    void Run(benchmark::State& state) {
        for (auto _ : state) {
            m_Backend->Fake().AdvanceMs(1000);
            vld::SyncAudio();
        }
        state.SetItemsProcessed(state.iterations() * vld::kAudioRate);
    }

private:
    std::string m_Sound;
    vld::HeadlessBackend* m_Backend = nullptr;
};

void MixOneSecond(benchmark::State& state) {
    MixBench bench(Wav(22050, 22050));
    std::vector<std::unique_ptr<CSound>> sounds;
    for (int i = 0; i < state.range(0); ++i) {
        sounds.push_back(std::make_unique<CSound>());
        sounds.back()->Load("tone.wav");
        sounds.back()->SetLoop(true);
        sounds.back()->Play();
    }
    CStreamSound stream;
    stream.Open("tone.wav");
    stream.SetLoop(true);
    stream.Play();
    bench.Run(state);
}
BENCHMARK(MixOneSecond)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The sound of Wav as Ogg Vorbis, encoded in memory by libsndfile.
std::string Ogg(int rate, int frames) {
    struct Out {
        std::string bytes;
        sf_count_t pos = 0;
    } out;
    SF_VIRTUAL_IO io = {
        [](void* u) -> sf_count_t { return static_cast<sf_count_t>(static_cast<Out*>(u)->bytes.size()); },
        [](sf_count_t off, int whence, void* u) -> sf_count_t {
            auto* o = static_cast<Out*>(u);
            sf_count_t base = whence == SEEK_CUR ? o->pos : whence == SEEK_END ? static_cast<sf_count_t>(o->bytes.size()) : 0;
            o->pos = base + off;
            return o->pos;
        },
        [](void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](const void* p, sf_count_t n, void* u) -> sf_count_t {
            auto* o = static_cast<Out*>(u);
            if (o->bytes.size() < static_cast<std::size_t>(o->pos + n)) o->bytes.resize(static_cast<std::size_t>(o->pos + n));
            std::memcpy(o->bytes.data() + o->pos, p, static_cast<std::size_t>(n));
            o->pos += n;
            return n;
        },
        [](void* u) -> sf_count_t { return static_cast<Out*>(u)->pos; },
    };
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!f) return "";
    std::vector<float> frame(2);
    for (int i = 0; i < frames; ++i) {
        frame[0] = frame[1] = static_cast<float>(8000 * std::sin(i * 0.05) / 32768);
        sf_writef_float(f, frame.data(), 1);
    }
    sf_close(f);
    return out.bytes;
}

// A ten-second stream at 44100 Hz (0 WAV, 1 Ogg Vorbis): played through
// (loop 0), or looping the range of the given number of frames from frame
// 1000 on.
void MixStreamLoop(benchmark::State& state) {
    static const std::string kSounds[] = {Wav(44100, 441000), Ogg(44100, 441000)};
    MixBench bench(kSounds[state.range(0)]);
    CStreamSound stream;
    if (!stream.Open(state.range(0) == 0 ? "long.wav" : "long.ogg")) state.SkipWithError("no sound");
    if (state.range(1) > 0) stream.SetLoopRange(1000, 1000 + state.range(1));
    stream.SetLoop(true);
    stream.Play();
    bench.Run(state);
}
BENCHMARK(MixStreamLoop)->ArgsProduct({{0, 1}, {0, 1, 100, 4096}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
