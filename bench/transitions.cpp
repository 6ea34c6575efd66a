// One frame of each numbered transition effect at 640 x 480 (the phase in
// the middle), and of the tile flip and a rule transition, so a costly mode
// shows against the frame time.
#include <benchmark/benchmark.h>

#include "layer/TransEffects.h"
#include "layer/Transition.h"

namespace {

constexpr int W = 640, H = 480;

CSurface32 Picture(uint32_t seed) {
    CSurface32 s(W, H);
    uint32_t x = seed;
    for (int i = 0; i < W * H; ++i) s.Pixels()[i] = (x = x * 1664525u + 1013904223u) | 0xFF000000u;
    return s;
}

void Effect(benchmark::State& state) {
    ZTransitionTable table{};
    RegisterTransitions(table);
    const int mode = static_cast<int>(state.range(0));
    const CSurface32 old = Picture(1), src = Picture(2);
    CSurface32 dst = old;
    for (auto _ : state) {
        table[static_cast<size_t>(mode)](dst, src, 0, 0, 128, 0, 255, nullptr);
        benchmark::DoNotOptimize(dst.Pixels());
    }
}
BENCHMARK(Effect)->DenseRange(1, 72)->Unit(benchmark::kMicrosecond);

void TileFlip(benchmark::State& state) {
    const CSurface32 old = Picture(1), src = Picture(2);
    CSurface32 screen = old;
    for (auto _ : state) {
        int phase = 300;
        ZScreenTransition::StepOwnTransition(static_cast<int>(state.range(0)), phase, old, src, screen);
        benchmark::DoNotOptimize(screen.Pixels());
    }
}
BENCHMARK(TileFlip)->Arg(8)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
