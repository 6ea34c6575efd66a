// The numbered transition effects on small pictures: the table, the ends of
// the phase for every mode, clipping, and the look of one mode per family at
// the phases where it is easy to tell; the C runtime generator and the
// cosine table they draw on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "layer/TransEffects.h"
#include "platform/CRand.h"
#include "platform/CosTable.h"

namespace {

constexpr uint32_t kNewBit = 0x800000u;

CSurface32 Numbered(int w, int h, uint32_t base) {
    CSurface32 s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, base + static_cast<uint32_t>((y & 127) * 256 + (x & 255)));
    return s;
}
CSurface32 Old(int w, int h) { return Numbered(w, h, 0xFF000000u); }
CSurface32 New(int w, int h) { return Numbered(w, h, 0xFF000000u | kNewBit); }

bool Same(const CSurface32& a, const CSurface32& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

struct Effects : ::testing::Test {
    Effects() { RegisterTransitions(table); }
    // Draws mode at phase over the old picture; returns the result.
    CSurface32 Draw(int mode, int phase, int w, int h, const VRect* clip = nullptr) {
        CSurface32 dst = Old(w, h);
        const CSurface32 src = New(w, h);
        EXPECT_EQ(table[static_cast<size_t>(mode)](dst, src, 0, 0, phase, 0, 255, clip), 0);
        return dst;
    }
    ZTransitionTable table{};
};

TEST_F(Effects, TheTableHoldsModesOneToSeventyTwo) {
    for (int m = 0; m < kTransTableSize; ++m) EXPECT_EQ(table[static_cast<size_t>(m)] != nullptr, m >= 1 && m <= 72) << m;
}

TEST_F(Effects, EveryModeShowsNothingAtZeroAllAt256AndOnlyPicturePixelsBetween) {
    // Odd sizes, so that every cell family cuts cells at the edges.
    const int w = 37, h = 23;
    for (int m = 1; m <= 72; ++m) {
        for (int p : {-5, 0}) EXPECT_TRUE(Same(Draw(m, p, w, h), Old(w, h))) << m << " at " << p;
        for (int p : {256, 300}) EXPECT_TRUE(Same(Draw(m, p, w, h), New(w, h))) << m << " at " << p;
        if (m == 46 || m == 72) continue;  // blends and mosaics make pixels of their own
        const CSurface32 old = Old(w, h);
        for (int p : {1, 37, 128, 200, 255}) {
            const CSurface32 d = Draw(m, p, w, h);
            int foreign = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    foreign += !(d.GetPixel(x, y) & kNewBit) && d.GetPixel(x, y) != old.GetPixel(x, y);
            EXPECT_EQ(foreign, 0) << m << " at " << p;
        }
    }
}

TEST_F(Effects, NothingIsDrawnOutsideTheClip) {
    const int w = 40, h = 24;
    const VRect clip{5, 3, 30, 17};
    for (int m = 1; m <= 72; ++m) {
        for (int p : {100, 256}) {
            const CSurface32 d = Draw(m, p, w, h, &clip);
            const CSurface32 old = Old(w, h), src = New(w, h);
            int outside = 0, inside = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    if (!in) outside += d.GetPixel(x, y) != old.GetPixel(x, y);
                    else if (p == 256) inside += d.GetPixel(x, y) != src.GetPixel(x, y);
                }
            EXPECT_EQ(outside, 0) << m << " at " << p;
            EXPECT_EQ(inside, 0) << m << " at " << p;
        }
    }
}

TEST_F(Effects, EachFamilyLooksAsItShouldAtItsTellingPhases) {
    struct Probe {
        int x, y;
        bool isNew;
    };
    const struct {
        int mode, phase, w, h;
        std::vector<Probe> probes;
    } cases[] = {
        // The wave has died down one step before the end.
        {1, 255, 16, 16, {{0, 0, true}, {15, 15, true}, {7, 9, true}}},
        // Matrix A at 16: the two pixels of value 0 and 1 in every 4 x 4 block.
        {38, 16, 8, 8, {{0, 0, true}, {1, 0, true}, {2, 0, false}, {0, 1, false}, {4, 4, true}, {5, 4, true}, {6, 4, false}, {7, 7, false}}},
        // A square of side 320 centred at (320, 240).
        {17, 128, 640, 480, {{160, 80, true}, {479, 399, true}, {159, 80, false}, {480, 80, false}, {160, 79, false}, {160, 400, false}}},
        // Odd rows show one pixel at the right edge before even rows show any.
        {22, 1, 64, 4, {{63, 1, true}, {62, 1, false}, {63, 0, false}, {0, 0, false}}},
        // Blinds: the first two columns of each 8-pixel slat at 32.
        {32, 32, 24, 2, {{0, 0, true}, {1, 1, true}, {2, 0, false}, {8, 0, true}, {9, 0, true}, {10, 0, false}}},
        // Slats of 16 from the left: n = 4 + 1, F = 128 x 21 / 256 = 10.
        // (slat i is min(16, F - i) wide: 10, 9, 8, 7, 6 columns).
        {60, 128, 64, 2, {{9, 0, true}, {10, 0, false}, {16, 1, true}, {24, 0, true}, {25, 0, false}, {54, 0, true}, {55, 0, false}}},
        {60, 20, 64, 2, {{0, 0, true}, {1, 0, false}, {15, 0, false}}},  // F = 1: one column
        // Disc from the centre: the middle row grows from the middle.
        {9, 64, 40, 40, {{20, 20, true}, {19, 20, true}, {0, 20, false}, {20, 0, false}}},
        // Half disc from the top edge.
        {5, 64, 40, 40, {{20, 0, true}, {20, 39, false}}},
        // Top part rolled in: rows 0 to e - 1 with e = 128 x 16 >> 8.
        {27, 128, 32, 16, {{3, 7, true}, {3, 15, false}}},
        // Stretch wipe 69 at 128: the left half in place, column 32 smeared right.
        {69, 128, 64, 4, {{31, 0, true}, {40, 0, true}, {63, 3, true}}},
    };
    for (const auto& c : cases) {
        const CSurface32 d = Draw(c.mode, c.phase, c.w, c.h);
        for (const Probe& p : c.probes)
            EXPECT_EQ((d.GetPixel(p.x, p.y) & kNewBit) != 0, p.isNew)
                << "mode " << c.mode << " at " << c.phase << " pixel " << p.x << "," << p.y;
    }
    // The stretched column is the new picture's column 32, in place on the left.
    const CSurface32 d = Draw(69, 128, 64, 4);
    const CSurface32 src = New(64, 4);
    EXPECT_EQ(d.GetPixel(50, 2), src.GetPixel(32, 2));
    EXPECT_EQ(d.GetPixel(31, 2), src.GetPixel(31, 2));
}

TEST_F(Effects, CrossFadeWeighsTheNewPictureByThePhase) {
    CSurface32 dst(4, 4), src(4, 4);
    dst.Fill(0xFF000000u);
    src.Fill(0xFFFFFFFFu);
    table[46](dst, src, 0, 0, 128, 0, 255, nullptr);
    EXPECT_EQ(dst.GetPixel(1, 1) & 0xFFFFFFu, 0x7F7F7Fu);  // 255 x 128 >> 8
}

TEST_F(Effects, MosaicCoarsensTheOldPictureThenSharpensTheNewOne) {
    const int w = 128, h = 128;
    const CSurface32 old = Old(w, h), src = New(w, h);
    CSurface32 d = Draw(72, 127, w, h);  // blocks of 64 of the old picture
    EXPECT_EQ(d.GetPixel(63, 63), old.GetPixel(0, 0));
    EXPECT_EQ(d.GetPixel(64, 63), old.GetPixel(64, 0));
    EXPECT_EQ(d.GetPixel(100, 100), old.GetPixel(64, 64));
    d = Draw(72, 128, w, h);  // the new picture in blocks of 64
    EXPECT_EQ(d.GetPixel(63, 63), src.GetPixel(0, 0));
    EXPECT_EQ(d.GetPixel(127, 0), src.GetPixel(64, 0));
    EXPECT_TRUE(Same(Draw(72, 254, w, h), src));  // blocks of 1
}

TEST_F(Effects, ScatteringModesRepeatWhileRandomCellsFlicker) {
    const int w = 48, h = 32;
    for (int m = 47; m <= 59; ++m) EXPECT_TRUE(Same(Draw(m, 100, w, h), Draw(m, 100, w, h))) << m;
    // The shared table comes from the runtime generator seeded with 0 (and
    // restarts its sequence).
    const uint8_t* r = TransRandomTable();
    EXPECT_EQ(r[0], 38);
    EXPECT_EQ(r[1], 7719 & 255);
    EXPECT_EQ(r[2], 21238 & 255);
    vld::CSrand(5);
    const CSurface32 a = Draw(12, 128, w, h);
    const CSurface32 b = Draw(12, 128, w, h);
    EXPECT_FALSE(Same(a, b));
}

TEST(RuntimeRand, FollowsTheWindowsRuntimeSequence) {
    vld::CSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(vld::CRand(), e);
    vld::CSrand(0);
    EXPECT_EQ(vld::CRand(), 38);
    EXPECT_EQ(vld::CRand(), 7719);
}

TEST(CosTable, HoldsTheKitValuesAndWraps) {
    const struct {
        int index, value;
    } cases[] = {{0, 65536}, {128, 0}, {256, -65536}, {384, 0}, {512, 65536}, {-256, -65536},
                 {64, 46340}, {-1, 65531}, {511, 65531}, {1, 65531}};
    for (const auto& c : cases) EXPECT_EQ(vld::CosTable(c.index), c.value) << c.index;
}

}  // namespace
