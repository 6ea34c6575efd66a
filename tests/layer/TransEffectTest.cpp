// The numbered transition effects on small pictures: the table, the ends of
// the phase for every mode, clipping, and where every mode puts its pieces
// at phases inside the run; the C runtime generator and the cosine table
// they draw on.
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

TEST_F(Effects, EachModeDrawsItsPiecesWhereItsFormulaPutsThem) {
    // A probe names the picture a pixel must come from and where in it:
    // (sx, sy), or the probe's own place when they are left at -1. The
    // pictures number their pixels (unique on pictures up to 256 x 128),
    // so a mirrored, shifted or reversed piece shows as a wrong source.
    struct Probe {
        int x, y;
        bool isNew;
        int sx = -1, sy = -1;
    };
    // Cases with a seed set the runtime generator first, so the modes that
    // draw random numbers give the cells worked out for that sequence.
    const struct {
        int mode, phase, w, h;
        std::vector<Probe> probes;
        int seed = -1;
    } cases[] = {
        // Row waves at 128: row y moves right by cos[y] x 127 x 2 >> 16.
        {1, 128, 256, 40, {{254, 0, true, 0, 0}, {253, 0, false}, {250, 20, true, 4, 20}, {245, 20, false}}},
        // The wave has died down one step before the end.
        {1, 255, 16, 16, {{0, 0, true}, {15, 15, true}, {7, 9, true}}},
        // Mode 1 mirrored: row 0 moves left by 254, row 20 by 247.
        {2, 128, 256, 40, {{0, 0, true, 254, 0}, {1, 0, true, 255, 0}, {2, 0, false}, {8, 20, true, 255, 20}, {9, 20, false}}},
        // Period 64 rows: row 8 moves right by 89, row 20 left by 49.
        {3, 128, 256, 40, {{89, 8, true, 0, 8}, {88, 8, false}, {0, 20, true, 49, 20}, {206, 20, true, 255, 20}, {207, 20, false}}},
        // Offset by a quarter turn of the table: row 8 moves left by 90, row 20 right by 48.
        {4, 128, 256, 40, {{0, 8, true, 90, 8}, {165, 8, true, 255, 8}, {166, 8, false}, {48, 20, true, 0, 20}, {47, 20, false}}},
        // Half discs on 40 x 40 at 128: D = 89, diameter 44. From the top:
        // row 0 is wider than the picture, row 21 is the chord 14..26.
        {5, 128, 40, 40, {{0, 0, true}, {14, 21, true}, {13, 21, false}, {26, 21, true}, {27, 21, false}, {20, 22, false}, {20, 39, false}}},
        {5, 64, 40, 40, {{20, 0, true}, {20, 39, false}}},
        // From the bottom: the same chord on row 18.
        {6, 128, 40, 40, {{0, 39, true}, {14, 18, true}, {13, 18, false}, {26, 18, true}, {20, 17, false}, {20, 0, false}}},
        // From the left: row 20 is 22 long, row 0 9, row 39 11.
        {7, 128, 40, 40, {{21, 20, true}, {22, 20, false}, {8, 0, true}, {9, 0, false}, {10, 39, true}, {11, 39, false}}},
        // From the right: the same rows ending at the right edge.
        {8, 128, 40, 40, {{18, 20, true}, {17, 20, false}, {31, 0, true}, {30, 0, false}, {29, 39, true}, {28, 39, false}}},
        // Disc from the centre: the middle row grows from the middle.
        {9, 64, 40, 40, {{20, 20, true}, {19, 20, true}, {0, 20, false}, {20, 0, false}}},
        // Diameter 40 at 128: row 0 is a point, row 5 the chord 7..32, row 39 14..25.
        {9, 128, 40, 40, {{20, 0, false}, {7, 5, true}, {6, 5, false}, {32, 5, true}, {33, 5, false}, {14, 39, true}, {13, 39, false}, {0, 20, true}}},
        // Random rows, cells and discs on the sequence of seed 7 (its first
        // number is 61): mode 10 moves every row by rand mod 128 - 64.
        {10, 128, 256, 8, {{170, 2, true, 123, 2}, {131, 5, true, 79, 5}, {192, 3, false}, {5, 5, false}}, 7},
        // Every cell shows; those whose number is above 128 are taken from
        // a place moved by (rand mod 6, rand mod 6).
        {11, 128, 16, 8, {{2, 4, true, 7, 4}, {4, 6, true, 7, 6}}, 7},
        {12, 128, 16, 8, {{10, 1, true}, {4, 4, true}, {8, 4, false}, {0, 6, false}}, 7},
        // Cells whose number lies between the threshold and the mirrored
        // direction's threshold: top first, bottom first, left first, right first.
        {13, 128, 16, 16, {{1, 1, true}, {5, 7, true}, {5, 9, false}, {13, 15, false}}, 7},
        {14, 128, 16, 16, {{5, 9, true}, {13, 15, true}, {1, 1, false}, {5, 7, false}}, 7},
        {15, 128, 16, 16, {{1, 1, true}, {5, 15, true}, {13, 1, false}, {13, 15, false}}, 7},
        {16, 128, 16, 16, {{13, 1, true}, {13, 15, true}, {1, 1, false}, {5, 15, false}}, 7},
        {26, 128, 32, 32, {{10, 12, true}, {10, 17, true}, {13, 10, false}, {18, 21, false}}, 7},
        // A square of side 320 centred at (320, 240).
        {17, 128, 640, 480, {{160, 80, true}, {479, 399, true}, {159, 80, false}, {480, 80, false}, {160, 79, false}, {160, 400, false}}},
        // Corner squares of side 20 on 40 x 30.
        {18, 128, 40, 30, {{19, 19, true}, {0, 0, true}, {20, 5, false}, {5, 20, false}}},
        {19, 128, 40, 30, {{20, 19, true}, {39, 0, true}, {19, 5, false}, {25, 20, false}}},
        {20, 128, 40, 30, {{19, 10, true}, {0, 29, true}, {5, 9, false}, {20, 15, false}}},
        {21, 128, 40, 30, {{20, 10, true}, {39, 29, true}, {19, 15, false}, {25, 9, false}}},
        // Odd rows show one pixel at the right edge before even rows show any.
        {22, 1, 64, 4, {{63, 1, true}, {62, 1, false}, {63, 0, false}, {0, 0, false}}},
        // e = 32: even rows 0..31, odd rows 31..63.
        {22, 128, 64, 2, {{31, 0, true}, {32, 0, false}, {31, 1, true}, {30, 1, false}}},
        {23, 128, 4, 64, {{0, 31, true}, {0, 32, false}, {1, 31, true}, {1, 30, false}}},
        // e = 32 on rows 0 and 2 of every four; above 128 rows 1 and 3 follow.
        {24, 64, 64, 4, {{31, 0, true}, {32, 0, false}, {31, 2, true}, {30, 2, false}, {0, 1, false}, {63, 3, false}}},
        {24, 192, 64, 4, {{63, 0, true}, {0, 2, true}, {31, 1, true}, {32, 1, false}, {31, 3, true}, {30, 3, false}}},
        {25, 64, 4, 64, {{0, 31, true}, {0, 32, false}, {2, 31, true}, {2, 30, false}, {1, 0, false}, {3, 63, false}}},
        {25, 192, 4, 64, {{0, 63, true}, {2, 0, true}, {1, 31, true}, {1, 32, false}, {3, 31, true}, {3, 30, false}}},
        // Top part rolled in: rows 0 to e - 1 with e = 128 x 16 >> 8.
        {27, 128, 32, 16, {{3, 7, true}, {3, 15, false}}},
        // On 36 x 32: rows 0..15 in place, rows 16..21 torn by -4, +4, -8, +8, -12, +12.
        {27, 128, 36, 32, {{0, 15, true}, {0, 16, true, 4, 16}, {31, 16, true, 35, 16}, {32, 16, false}, {4, 17, true, 0, 17}, {3, 17, false}, {0, 18, true, 8, 18}, {8, 19, true, 0, 19}, {0, 20, true, 12, 20}, {12, 21, true, 0, 21}, {11, 21, false}, {0, 22, false}}},
        // Rows 16..31 in place, rows 15 up to 10 torn the same way.
        {28, 128, 36, 32, {{0, 16, true}, {0, 15, true, 4, 15}, {32, 15, false}, {4, 14, true, 0, 14}, {3, 14, false}, {12, 10, true, 0, 10}, {11, 10, false}, {0, 9, false}}},
        // Squares of side 2, 4 and 8 at the top-left of cells of 4, 8 and 16.
        {29, 128, 16, 16, {{1, 1, true}, {2, 1, false}, {1, 2, false}, {5, 5, true}, {6, 4, false}}},
        {30, 128, 16, 16, {{3, 3, true}, {4, 3, false}, {11, 11, true}, {12, 8, false}}},
        {31, 128, 32, 32, {{7, 7, true}, {8, 7, false}, {7, 8, false}, {23, 23, true}, {24, 16, false}}},
        // Blinds: the first two columns of each 8-pixel slat at 32.
        {32, 32, 24, 2, {{0, 0, true}, {1, 1, true}, {2, 0, false}, {8, 0, true}, {9, 0, true}, {10, 0, false}}},
        // k = 4 at 128: the first five columns of each slat, or the last five.
        {32, 128, 24, 2, {{4, 0, true}, {5, 0, false}, {12, 1, true}, {13, 0, false}}},
        {33, 128, 24, 2, {{3, 0, true}, {2, 0, false}, {7, 0, true}, {11, 1, true}, {10, 0, false}}},
        // Slats of 16 with k = 8; rows growing upward.
        {34, 128, 32, 2, {{8, 0, true}, {9, 0, false}, {16, 0, true}, {24, 0, true}, {25, 1, false}}},
        {35, 128, 2, 32, {{0, 7, true}, {0, 6, false}, {0, 15, true}, {1, 23, true}, {0, 22, false}}},
        // Diagonal pieces 4 wide every 8, row y starting at -(y mod 7).
        {36, 128, 24, 8, {{3, 0, true}, {4, 0, false}, {0, 3, true}, {1, 3, false}, {5, 3, true}, {8, 3, true}, {9, 3, false}, {3, 7, true}, {4, 7, false}}},
        // 8 wide every 16, row y starting at -(y mod 15): row 17 at -2.
        {37, 128, 32, 18, {{7, 0, true}, {8, 0, false}, {2, 5, true}, {3, 5, false}, {11, 5, true}, {10, 5, false}, {18, 5, true}, {19, 5, false}, {27, 5, true}, {26, 5, false}, {5, 17, true}, {6, 17, false}, {14, 17, true}, {13, 17, false}}},
        // Matrix A at 16: the two pixels of value 0 and 1 in every 4 x 4 block.
        {38, 16, 8, 8, {{0, 0, true}, {1, 0, true}, {2, 0, false}, {0, 1, false}, {4, 4, true}, {5, 4, true}, {6, 4, false}, {7, 7, false}}},
        // k = 8 at 128 (A rows: 0 1 2 3 / 11 12 13 4 / 10 15 14 5 / 9 8 7 6),
        // k = 6 at 100 for B (6 7 8 9 / 5 0 1 10 / 4 3 2 11 / 15 14 13 12);
        // the probes tell a matrix from its transpose.
        {38, 128, 8, 8, {{1, 0, true}, {0, 1, false}, {3, 1, true}, {1, 3, true}, {0, 3, false}, {4, 5, false}}},
        {39, 100, 8, 8, {{0, 0, true}, {1, 0, false}, {0, 1, true}, {3, 1, false}, {2, 2, true}, {1, 2, true}, {0, 3, false}, {4, 5, true}}},
        {40, 128, 16, 16, {{1, 1, true}, {0, 2, false}, {6, 2, true}, {7, 3, true}, {2, 6, true}, {0, 6, false}}},
        {41, 100, 16, 16, {{1, 1, true}, {2, 0, false}, {0, 2, true}, {3, 3, true}, {6, 6, false}}},
        {42, 128, 16, 16, {{0, 4, false}, {12, 4, true}, {4, 12, true}, {0, 12, false}}},
        {43, 100, 16, 16, {{4, 0, false}, {0, 4, true}, {3, 3, true}, {12, 4, false}}},
        {44, 128, 32, 32, {{0, 8, false}, {24, 8, true}, {8, 24, true}, {31, 31, true}, {0, 24, false}}},
        {45, 100, 32, 32, {{8, 0, false}, {0, 8, true}, {7, 7, true}, {24, 8, false}}},
        // Scattering on 48 x 32 (L = 40 at 128, 60 at 64), from the shared
        // table of seed 0 (38, 39, 246, 133, ...); later cells cover earlier ones.
        {47, 128, 48, 32, {{43, 15, true, 34, 4}, {42, 24, true, 10, 1}, {25, 14, false}}},
        {48, 128, 48, 32, {{45, 7, true, 45, 13}, {46, 22, true, 38, 18}, {40, 15, false}}},
        {49, 128, 48, 32, {{47, 7, true, 28, 15}, {6, 21, true, 9, 19}, {42, 15, false}}},
        // At 128 the x offset turns over and the y offset vanishes; at 64 the reverse.
        {50, 128, 48, 32, {{43, 11, true, 20, 11}, {26, 20, true, 43, 20}, {8, 16, false}}},
        {50, 64, 48, 32, {{42, 12, true, 42, 23}, {44, 20, true, 44, 31}, {28, 11, false}}},
        {51, 128, 48, 32, {{4, 12, true, 4, 20}, {4, 21, true, 4, 10}, {10, 15, false}}},
        {52, 128, 48, 32, {{39, 10, true, 38, 10}, {9, 21, true, 10, 21}, {6, 16, false}}},
        // At 64 (L = 60, cos[96] and cos[256]) the cells move in both directions.
        {52, 64, 48, 32, {{6, 3, true, 7, 0}, {24, 11, true, 24, 10}, {43, 28, true, 42, 31}, {2, 16, false}}},
        // Turning into place: half a turn at 128 (the cell at (2, 22) lands
        // at (46, 10)), a quarter at 192 (the cell at (18, 10) at (30, 10)).
        {53, 128, 48, 32, {{46, 11, true, 2, 23}, {2, 22, true, 46, 10}, {30, 1, false}}},
        {53, 192, 48, 32, {{30, 10, true, 18, 10}, {22, 21, true, 28, 19}, {0, 16, false}}},
        {54, 128, 48, 32, {{13, 13, true, 37, 21}, {38, 22, true, 14, 14}, {8, 3, false}}},
        {54, 192, 48, 32, {{28, 10, true, 16, 14}, {28, 21, true, 28, 13}, {0, 16, false}}},
        {55, 128, 48, 32, {{26, 15, true, 26, 31}, {28, 24, true, 28, 8}, {0, 6, false}}},
        {55, 192, 48, 32, {{16, 10, true, 16, 26}, {32, 21, true, 24, 13}, {0, 16, false}}},
        // Falling blocks: the block's top rows slide down into it.
        {56, 128, 48, 32, {{18, 12, true, 18, 8}, {28, 21, true, 28, 17}, {20, 16, false}}},
        {57, 128, 48, 32, {{16, 13, true, 16, 12}, {0, 26, true, 0, 25}, {0, 13, false}}},
        {58, 128, 48, 32, {{10, 11, true, 9, 11}, {39, 20, true, 39, 21}, {36, 15, false}}},
        {58, 64, 48, 32, {{7, 11, true, 6, 11}, {18, 21, true, 21, 21}, {2, 16, false}}},
        {59, 128, 48, 32, {{4, 16, true, 7, 15}, {7, 23, true, 14, 10}, {41, 10, false}}},
        // Slats of 16 from the left: n = 4 + 1, F = 128 x 21 / 256 = 10.
        // (slat i is min(16, F - i) wide: 10, 9, 8, 7, 6 columns).
        {60, 128, 64, 2, {{9, 0, true}, {10, 0, false}, {16, 1, true}, {24, 0, true}, {25, 0, false}, {54, 0, true}, {55, 0, false}}},
        {60, 20, 64, 2, {{0, 0, true}, {1, 0, false}, {15, 0, false}}},  // F = 1: one column
        // The same slats counted from the right edge: 54..63, 39..47, 24..31, 9..15.
        {61, 128, 64, 2, {{54, 0, true}, {53, 0, false}, {47, 0, true}, {39, 0, true}, {38, 0, false}, {24, 1, true}, {23, 1, false}}},
        // Slats of 8: n = 9, F = 8, widths 8, 7, 6, ... 1.
        {62, 128, 64, 2, {{7, 0, true}, {14, 0, true}, {15, 0, false}, {21, 0, true}, {22, 0, false}, {56, 0, true}, {57, 0, false}}},
        {63, 128, 64, 2, {{56, 0, true}, {49, 0, true}, {48, 0, false}, {47, 0, true}, {41, 0, false}, {7, 0, true}, {6, 0, false}}},
        {64, 128, 2, 64, {{0, 9, true}, {0, 10, false}, {0, 16, true}, {1, 24, true}, {0, 25, false}}},
        {65, 128, 2, 64, {{0, 54, true}, {0, 53, false}, {0, 39, true}, {0, 38, false}}},
        {66, 128, 2, 64, {{0, 14, true}, {0, 15, false}, {0, 21, true}, {0, 22, false}}},
        {67, 128, 2, 64, {{0, 49, true}, {0, 48, false}, {0, 7, true}, {0, 6, false}}},
        // Stretch wipes at 128 on 64 pixels: half in place, the edge line
        // next to it smeared over the other half.
        {68, 128, 64, 4, {{32, 0, true}, {0, 1, true, 31, 1}, {20, 2, true, 31, 2}, {31, 3, true}}},
        {69, 128, 64, 4, {{31, 0, true}, {40, 0, true, 32, 0}, {50, 2, true, 32, 2}, {63, 3, true, 32, 3}, {31, 2, true}}},
        {70, 128, 4, 64, {{1, 0, true, 1, 31}, {2, 20, true, 2, 31}, {3, 32, true}}},
        {71, 128, 4, 64, {{1, 31, true}, {2, 32, true}, {2, 50, true, 2, 32}, {3, 63, true, 3, 32}}},
        // Mosaic: the old picture in blocks of 33 at 64, the new one in blocks of 28 at 200.
        {72, 64, 64, 64, {{40, 40, false, 33, 33}, {32, 0, false, 0, 0}, {33, 5, false, 33, 0}}},
        {72, 200, 64, 64, {{30, 30, true, 28, 28}, {27, 27, true, 0, 0}, {56, 0, true}, {63, 63, true, 56, 56}}},
    };
    for (const auto& c : cases) {
        if (c.seed >= 0) vld::CSrand(static_cast<uint32_t>(c.seed));
        const CSurface32 d = Draw(c.mode, c.phase, c.w, c.h);
        const CSurface32 old = Old(c.w, c.h), src = New(c.w, c.h);
        for (const Probe& p : c.probes) {
            const int sx = p.sx < 0 ? p.x : p.sx, sy = p.sy < 0 ? p.y : p.sy;
            EXPECT_EQ(d.GetPixel(p.x, p.y), (p.isNew ? src : old).GetPixel(sx, sy))
                << "mode " << c.mode << " at " << c.phase << " pixel " << p.x << "," << p.y;
        }
    }
}

TEST_F(Effects, CrossFadeWeighsTheNewPictureByThePhase) {
    CSurface32 dst(4, 4), src(4, 4);
    dst.Fill(0xFF000000u);
    src.Fill(0xFFFFFFFFu);
    table[46](dst, src, 0, 0, 128, 0, 255, nullptr);
    EXPECT_EQ(dst.GetPixel(1, 1) & 0xFFFFFFu, 0x7F7F7Fu);  // 255 x 128 >> 8
    // The phase weighs the source, 255 minus it the destination: red 100
    // over blue 200 at 64 gives red 100 x 64 >> 8 and blue 200 x 191 >> 8.
    dst.Fill(0xFF0000C8u);
    src.Fill(0xFF640000u);
    table[46](dst, src, 0, 0, 64, 0, 255, nullptr);
    EXPECT_EQ(dst.GetPixel(2, 3) & 0xFFFFFFu, 0x190095u);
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
