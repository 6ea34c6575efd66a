// Blitters at 640 x 480, beside pixman's composite for the operations it has
// and beside memcpy for the plain copy. Prints our speed over theirs at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "layer/CgOps.h"
#include "platform/Blit.h"
#include "platform/BlitKernels.h"

#ifdef VLD_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// Times blits, rectangle operations and stretches on 640 x 480 surfaces of 32-bit pixels. The
// cases share sources built on first use and one destination that is not reset between them, so a
// case starts from what the previous one left there. RatioReporter collects times by run name
// while the benchmarks run, and main prints the ratios afterwards. The names in its table must
// match the registered ones, or that ratio prints as n/a.
constexpr int W = 640, H = 480;

// The fixed seed gives the same pixels on each run. Source and destination are both made here, so
// they start out identical.
CSurface32 RandomAlpha() {
    std::mt19937 rng(1);
    CSurface32 s(W, H);
    for (int i = 0; i < W * H; ++i) s.Pixels()[i] = static_cast<uint32_t>(rng());
    // The key is the first pixel's own value, so it is a colour that does occur in the picture.
    s.SetColorKey(s.Pixels()[0]);
    s.SetHasAlpha(true);
    return s;
}

// A realistic sprite sheet: opaque discs with a soft one-pixel edge on a
// transparent ground (mostly alpha 0 and 255).
CSurface32 Sprite() {
    CSurface32 s(W, H);
    std::mt19937 rng(2);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Centre of the 160-pixel cell that holds the pixel: x = 200 gives 160 + 80 = 240. The
            // surface holds 4 x 3 such discs.
            const int cx = (x / 160) * 160 + 80, cy = (y / 160) * 160 + 80;
            const double d = std::hypot(x - cx, y - cy);
            // Alpha falls linearly over the last pixel of the radius: d = 60.25 gives 0.75 * 255,
            // cut to 191.
            uint32_t a = d < 60 ? 255 : d < 61 ? static_cast<uint32_t>((61 - d) * 255) : 0;
            s.SetPixel(x, y, a << 24 | (static_cast<uint32_t>(rng()) & 0x00FFFFFFu));
        }
    s.SetHasAlpha(true);
    return s;
}

// Built on the first call and kept until exit, so every case that asks for it reads the same
// picture.
const CSurface32& Src() {
    static const CSurface32 s = RandomAlpha();
    return s;
}
const CSurface32& SpriteSrc() {
    static const CSurface32 s = Sprite();
    return s;
}
CSurface32& Dst() {
    static CSurface32 d = RandomAlpha();
    return d;
}

// Counts a full 640 x 480 surface, 1228800 bytes, per iteration. In BM_StretchPixels that is the
// size of the source, not of the smaller output.
void SetBytes(benchmark::State& st) { st.SetBytesProcessed(st.iterations() * int64_t{W} * H * 4); }

void BM_Memcpy(benchmark::State& st) {
    for (auto _ : st) {
        std::memcpy(Dst().Pixels(), Src().Pixels(), size_t{W} * H * 4);
        // Makes the compiler assume the written pixels are read, so it cannot drop the copy as
        // having no effect.
        benchmark::ClobberMemory();
    }
    SetBytes(st);
}
BENCHMARK(BM_Memcpy);

// The source is fetched before the loop so that building it is not timed. One set of options goes
// to every operation, so cases differ just in op and source.
void BM_Blt(benchmark::State& st, BltOp op, bool sprite) {
    const CSurface32& src = sprite ? SpriteSrc() : Src();
    const BltOptions o{.factorD = 0x404040, .factorS = 0xC0C0C0};
    for (auto _ : st) {
        Blt(Dst(), 0, 0, src, op, o);
        benchmark::ClobberMemory();
    }
    SetBytes(st);
}
BENCHMARK_CAPTURE(BM_Blt, Copy, BltOp::Copy, false);
BENCHMARK_CAPTURE(BM_Blt, KeyCopy, BltOp::KeyCopy, false);
BENCHMARK_CAPTURE(BM_Blt, Blend, BltOp::Blend, false);
BENCHMARK_CAPTURE(BM_Blt, KeyBlend, BltOp::KeyBlend, false);
BENCHMARK_CAPTURE(BM_Blt, Add, BltOp::Add, false);
BENCHMARK_CAPTURE(BM_Blt, KeyAdd, BltOp::KeyAdd, false);
BENCHMARK_CAPTURE(BM_Blt, Sub, BltOp::Sub, false);
BENCHMARK_CAPTURE(BM_Blt, KeySub, BltOp::KeySub, false);
BENCHMARK_CAPTURE(BM_Blt, AlphaRandom, BltOp::Alpha, false);
BENCHMARK_CAPTURE(BM_Blt, AlphaSprite, BltOp::Alpha, true);
BENCHMARK_CAPTURE(BM_Blt, AlphaFactorsRandom, BltOp::AlphaFactors, false);
BENCHMARK_CAPTURE(BM_Blt, AlphaFactorsSprite, BltOp::AlphaFactors, true);

// The row kernels of each instruction set on the alpha blit.
void BM_AlphaKernel(benchmark::State& st, int which, bool sprite) {
    // The scalar and SSE2 getters return references, but the AVX2 one returns a pointer that can
    // be null, hence the check that follows.
    const BltKernelTable* t = which == 0 ? &BltKernelsScalar() : which == 1 ? &BltKernelsSse2() : BltKernelsAvx2();
    if (!t) {
        // A skipped run is reported as an error, which RatioReporter leaves out, so the AVX2 ratio
        // becomes n/a.
        st.SkipWithError("no AVX2");
        return;
    }
    const CSurface32& src = sprite ? SpriteSrc() : Src();
    for (auto _ : st) {
        // Calls the row function directly instead of going through Blt, so the instruction set is
        // the one asked for and not one chosen elsewhere.
        for (int y = 0; y < H; ++y) t->row[static_cast<int>(BltOp::Alpha)](Dst().Row(y), src.Row(y), W, {});
        benchmark::ClobberMemory();
    }
    SetBytes(st);
}
BENCHMARK_CAPTURE(BM_AlphaKernel, ScalarRandom, 0, false);
BENCHMARK_CAPTURE(BM_AlphaKernel, Sse2Random, 1, false);
BENCHMARK_CAPTURE(BM_AlphaKernel, Avx2Random, 2, false);

void BM_Stretch(benchmark::State& st, BltOp op) {
    // Made once, by the first case to run, and shared by both; the shrinking is outside the timed
    // loop.
    static const CSurface32 half = [] {
        CSurface32 s(W / 2, H / 2);
        StretchPixels(&Src(), &s, nullptr, nullptr, nullptr, nullptr);
        s.SetHasAlpha(true);
        return s;
    }();
    for (auto _ : st) {
        // The options ask for twice the source size each way, so the output covers the whole
        // destination.
        Blt(Dst(), 0, 0, half, op, {.width = W, .height = H});
        benchmark::ClobberMemory();
    }
    SetBytes(st);
}
BENCHMARK_CAPTURE(BM_Stretch, CopyDouble, BltOp::Copy);
BENCHMARK_CAPTURE(BM_Stretch, AlphaDouble, BltOp::Alpha);

void BM_Rect(benchmark::State& st, int what) {
    const VRect all{0, 0, W, H};
    for (auto _ : st) {
        // The choice is made once per pass over 307200 pixels, so its cost does not show in the
        // result.
        switch (what) {
            case 0: FillRect(Dst(), 0xFF123456, all); break;
            case 1: AddColorRect(Dst(), 0x010203, all); break;
            case 2: SubColorRect(Dst(), 0x010203, all); break;
            case 3: InvertRect(Dst(), all); break;
            case 4: MosaicRect(Dst(), 8, all); break;
            case 5: RuleAlpha(Dst(), Src(), 100, 140, 255, 0); break;
        }
        benchmark::ClobberMemory();
    }
    SetBytes(st);
}
BENCHMARK_CAPTURE(BM_Rect, Fill, 0);
BENCHMARK_CAPTURE(BM_Rect, AddColor, 1);
BENCHMARK_CAPTURE(BM_Rect, SubColor, 2);
BENCHMARK_CAPTURE(BM_Rect, Invert, 3);
BENCHMARK_CAPTURE(BM_Rect, Mosaic8, 4);
BENCHMARK_CAPTURE(BM_Rect, RuleAlpha, 5);

// Shrinks the full source by 1.6 each way for 400 x 300 and by 4 for 160 x 120, into a surface of
// its own instead of the shared destination.
void BM_StretchPixels(benchmark::State& st, int w, int h) {
    CSurface32 out(w, h);
    for (auto _ : st) {
        StretchPixels(&Src(), &out, nullptr, nullptr, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
    SetBytes(st);
}
BENCHMARK_CAPTURE(BM_StretchPixels, Bilinear400x300, 400, 300);
BENCHMARK_CAPTURE(BM_StretchPixels, Average160x120, 160, 120);

#ifdef VLD_HAVE_PIXMAN
// Wraps the surface's pixels without copying them, so the surface must outlive the image.
// Releasing the image does not free the pixels. The cast is there because pixman takes a non-const
// pointer even for a source; the stride it expects is in bytes.
pixman_image_t* Wrap(const CSurface32& s) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, s.Width(), s.Height(), const_cast<uint32_t*>(s.Pixels()),
                                    s.Pitch());
}

void BM_Pixman(benchmark::State& st, pixman_op_t op, bool sprite, bool scaled) {
    static const CSurface32 half(W / 2, H / 2);
    const CSurface32& s = scaled ? half : sprite ? SpriteSrc() : Src();
    pixman_image_t* src = Wrap(s);
    pixman_image_t* dst = Wrap(Dst());
    if (scaled) {
        pixman_transform_t t;
        // A pixman transform maps destination to source, so 0.5 doubles the picture: destination
        // column 639 reads source column 319. The image keeps its own copy of the transform, so t
        // may go out of scope.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    for (auto _ : st) {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(st);
}
BENCHMARK_CAPTURE(BM_Pixman, OverRandom, PIXMAN_OP_OVER, false, false);
BENCHMARK_CAPTURE(BM_Pixman, OverSprite, PIXMAN_OP_OVER, true, false);
BENCHMARK_CAPTURE(BM_Pixman, Add, PIXMAN_OP_ADD, false, false);
BENCHMARK_CAPTURE(BM_Pixman, Src, PIXMAN_OP_SRC, false, false);
BENCHMARK_CAPTURE(BM_Pixman, ScaledSrc, PIXMAN_OP_SRC, false, true);
#endif

// Keeps each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The library calls this with each batch of finished runs. Times are stored first, then the
    // batch goes on to the normal console output.
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // Single repetitions overwrite each other until a median arrives; after that the name
            // is in m_Median and the median stays.
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !m_Median.count(r.run_name.str()))
                m_Time[r.run_name.str()] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                // The run name carries no aggregate suffix, so the median replaces the entry of
                // its own benchmark. The time is in the benchmark's own unit, so both sides of a
                // pair must be registered with the same unit.
                m_Time[r.run_name.str()] = r.GetAdjustedRealTime();
                m_Median.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Call it after the benchmarks have run. A target of 0 means that the ratio is printed without
    // a verdict.
    void PrintRatios() const {
        struct Pair { const char* what; const char* ours; const char* theirs; double target; };
        const Pair pairs[] = {
            {"copy vs memcpy (want >= 0.83)", "BM_Blt/Copy", "BM_Memcpy", 1 / 1.2},
            {"alpha random vs pixman OVER (want >= 1.5)", "BM_Blt/AlphaRandom", "BM_Pixman/OverRandom", 1.5},
            {"alpha sprite vs pixman OVER (want >= 1.5)", "BM_Blt/AlphaSprite", "BM_Pixman/OverSprite", 1.5},
            {"add vs pixman ADD", "BM_Blt/Add", "BM_Pixman/Add", 0},
            {"copy vs pixman SRC", "BM_Blt/Copy", "BM_Pixman/Src", 0},
            {"stretched copy vs pixman scaled SRC", "BM_Stretch/CopyDouble", "BM_Pixman/ScaledSrc", 0},
            {"AVX2 vs scalar alpha kernel", "BM_AlphaKernel/Avx2Random", "BM_AlphaKernel/ScalarRandom", 0},
        };
        std::printf("\nspeed ratios (their time / our time; above 1 means ours is faster):\n");
        for (const Pair& p : pairs) {
            auto a = m_Time.find(p.ours), b = m_Time.find(p.theirs);
            // A name is absent when its case was filtered out, was skipped, or belongs to pixman
            // in a build without it. The test for a positive time also keeps the division below
            // from dividing by zero.
            if (a == m_Time.end() || b == m_Time.end() || a->second <= 0) {
                std::printf("  %-45s  n/a\n", p.what);
                continue;
            }
            // Times are inverted into speeds: theirs 3 and ours 2 give 1.50, which just meets a
            // target of 1.5.
            const double ratio = b->second / a->second;
            std::printf("  %-45s  %6.2f%s\n", p.what, ratio,
                        p.target > 0 ? (ratio >= p.target ? "  ok" : "  BELOW TARGET") : "");
        }
    }

private:
    std::map<std::string, double> m_Time;
    // Names whose entry in m_Time is already a median.
    std::set<std::string> m_Median;
};

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the reporter has to be passed in and still
// be alive for the ratios after the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Stops before any benchmark runs if an argument is left that the library did not take.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
