// One draw of each layer display effect at 640 x 480, halfway through its
// fade and phase, so a costly kind shows against the frame time (every
// active record draws the whole screen at every composition).
#include <benchmark/benchmark.h>

#include <memory>

#include "layer/LayerEffect.h"

namespace {

constexpr int W = 640, H = 480;

CSurface32 Picture(uint32_t seed) {
    CSurface32 s(W, H);
    uint32_t x = seed;
    for (int i = 0; i < W * H; ++i) s.Pixels()[i] = (x = x * 1664525u + 1013904223u) | 0xFF000000u;
    return s;
}

void Kind(benchmark::State& state) {
    ZRuleSlots slots;
    slots[0].m_Plane = std::make_unique<CSurface32>(Picture(3));
    slots[0].m_Width = 32;
    ZLayerRecord r;
    r.m_Mode = static_cast<int>(state.range(0));
    r.m_Opt = r.m_Mode == kEffectRuleWipe ? std::vector<int32_t>{200, 0, 0, 0}
                                          : std::vector<int32_t>{40, 20, 10, 400, 300, 0};
    r.m_ApplyRate = 512;
    r.m_PhaseRate = 300;
    r.m_Rules = &slots;
    const CSurface32 src = Picture(1);
    CSurface32 dst = Picture(2);
    for (auto _ : state) {
        r.Draw(dst, src);
        benchmark::DoNotOptimize(dst.Pixels());
    }
}
BENCHMARK(Kind)->DenseRange(kEffectZoom, kEffectFlicker)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
