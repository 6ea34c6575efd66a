// The mixer's cost: one second of output with a number of looping sounds
// (in-memory at 22050 Hz, so every one is resampled) and one looping stream,
// rendered on the headless clock as the device callback would render it.
#include <benchmark/benchmark.h>

#include <cmath>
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

void MixOneSecond(benchmark::State& state) {
    auto owned = std::make_unique<vld::HeadlessBackend>();
    // Taken before the move, which leaves owned empty; the loop needs it to reach the clock.
    vld::HeadlessBackend* backend = owned.get();
    vld::SetBackend(std::move(owned));
    const std::string sound = Wav(22050, 22050);
    // The name is ignored, so every request gets the same tone.
    vld::SetSoundFileLoader([&](const std::string&, std::vector<uint8_t>& out) {
        out.assign(sound.begin(), sound.end());
        return true;
    });
    vld::SyncAudio();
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
    for (auto _ : state) {
        backend->Fake().AdvanceMs(1000);
        vld::SyncAudio();
    }
    state.SetItemsProcessed(state.iterations() * vld::kAudioRate);
    sounds.clear();
    stream.Close();
    vld::SetBackend(nullptr);
}
BENCHMARK(MixOneSecond)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
