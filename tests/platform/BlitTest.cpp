/*
 * Checks the pixel blits against expected values worked out by hand and against ReferenceBlt, a
 * slow version that maps each destination pixel back to the source and runs the scalar kernel on
 * it. Clipping, stretching and self-overlap are compared with that reference on seeded random
 * pictures. The SSE2 and AVX2 row kernels are compared with the scalar ones directly. The
 * remaining tests cover rectangle operations, mosaic, rule ramps, quadrilaterals and the surface
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/Blit.h"
#include "platform/BlitKernels.h"

namespace {

CSurface32 Solid(int w, int h, uint32_t pixel) {
    CSurface32 s(w, h);
    s.Fill(pixel);
    return s;
}

// The same seed gives the same picture on every run, so a failing comparison can be repeated. Each
// pixel takes two draws, value then alpha choice; swapping them changes every picture.
CSurface32 Random(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    CSurface32 s(w, h);
    for (int i = 0; i < w * h; ++i) {
        uint32_t p = rng();
        switch (rng() % 4) {  // plenty of the alpha values the fast paths look at
            case 0: p &= 0x00FFFFFFu; break;
            case 1: p |= 0xFF000000u; break;
            default: break;
        }
        s.Pixels()[i] = p;
    }
    return s;
}

struct ArithCase {
    const char* name;
    BltOp op;
    uint32_t src, dst, factorD, factorS, expected;
};

TEST(Blit, ArithmeticOfOnePixel) {
    // The blend figures fit a product divided by 256 and cut down: in "blend per channel" 0xFF *
    // 0x80 gives 0x7F and 0x80 * 0x40 gives 0x20. In "add saturates" 0xC0 + 0x80 stops at 0xFF; in
    // "subtract floors" 0x80 - 0xC0 stops at 0. Apart from drawn copies, the expected alpha is the
    // destination's.
    const ArithCase cases[] = {
        {"copy", BltOp::Copy, 0x12345678, 0xFFFFFFFF, 0, 0, 0x12345678},
        {"keyed copy skips the key", BltOp::KeyCopy, 0xAB123456, 0x11111111, 0, 0, 0x11111111},
        {"keyed copy draws others", BltOp::KeyCopy, 0xAB123457, 0x11111111, 0, 0, 0xAB123457},
        {"alpha 128 white over black", BltOp::Alpha, 0x80FFFFFF, 0xFF000000, 0, 0, 0xFF7F7F7F},
        {"alpha 0 keeps", BltOp::Alpha, 0x00FFFFFF, 0x5A102030, 0, 0, 0x5A102030},
        {"alpha 255 copies colour", BltOp::Alpha, 0xFF102030, 0x5AFFFFFF, 0, 0, 0x5A102030},
        {"alpha 128 black over white", BltOp::Alpha, 0x80000000, 0x00FFFFFF, 0, 0, 0x007F7F7F},
        {"blend half and half", BltOp::Blend, 0x00FFFFFF, 0xFF000000, 0x7F7F7F, 0x808080, 0xFF7F7F7F},
        {"blend saturates", BltOp::Blend, 0x00FFFFFF, 0x00FFFFFF, 0xFFFFFF, 0xFFFFFF, 0x00FFFFFF},
        {"blend per channel", BltOp::Blend, 0x00FF8040, 0x00000000, 0, 0x804020, 0x007F2008},
        {"keyed blend skips the key", BltOp::KeyBlend, 0x00123456, 0x00FFFFFF, 0, 0, 0x00FFFFFF},
        {"add saturates", BltOp::Add, 0x77C08040, 0x33808080, 0, 0, 0x33FFFFC0},
        {"keyed add skips the key", BltOp::KeyAdd, 0x00123456, 0x00010101, 0, 0, 0x00010101},
        {"subtract floors", BltOp::Sub, 0x77C08040, 0x33808080, 0, 0, 0x33000040},
        {"keyed subtract skips the key", BltOp::KeySub, 0xFF123456, 0x00FFFFFF, 0, 0, 0x00FFFFFF},
        {"alpha with factors darkens", BltOp::AlphaFactors, 0xFFFFFFFF, 0xFF808080, 0, 0x404040, 0xFF3F3F3F},
        {"alpha with factors, alpha 0", BltOp::AlphaFactors, 0x00FFFFFF, 0xFF808080, 0, 0x404040, 0xFF808080},
        {"alpha with factors, half", BltOp::AlphaFactors, 0x80FFFFFF, 0xFF000000, 0x7F7F7F, 0x808080, 0xFF3F3F3F},
    };
    for (const ArithCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface32 src = Solid(1, 1, c.src);
        // The key holds colour only: keyed cases use source alphas 0xAB, 0x00 and 0xFF, and each
        // must match.
        src.SetColorKey(0x123456);
        for (const BltKernelTable* t : {&BltKernelsScalar(), &BltKernelsSse2(), BltKernelsAvx2()}) {
            if (!t) continue;
            SCOPED_TRACE(t->name);
            // A row of 9 so the vector bodies and the tails both see the case.
            std::vector<uint32_t> s(9, c.src), d(9, c.dst);
            // The operation's number is the index into the row table, so every table must list its
            // kernels in BltOp order.
            t->row[static_cast<int>(c.op)](d.data(), s.data(), 9,
                                           BltRowArgs{src.ColorKey(), c.factorD, c.factorS});
            for (uint32_t v : d) EXPECT_EQ(v, c.expected);
        }
        CSurface32 dst = Solid(1, 1, c.dst);
        Blt(dst, 0, 0, src, c.op, {.factorD = c.factorD, .factorS = c.factorS});
        EXPECT_EQ(dst.GetPixel(0, 0), c.expected);
    }
}

TEST(Blit, KeyedBlitOfASourceWithoutKeySkipsNothing) {
    const CSurface32 src = Solid(2, 1, 0);  // a new surface matches no key
    CSurface32 dst = Solid(2, 1, 0xFFFFFFFF);
    BltKeyCopy(dst, 0, 0, src);
    EXPECT_EQ(dst.GetPixel(0, 0), 0u);
    EXPECT_EQ(dst.GetPixel(1, 0), 0u);
}

// The plain definition: every destination pixel of the clipped, unclipped
// destination rectangle maps back to the source and runs the scalar kernel.
void ReferenceBlt(CSurface32& dst, int x, int y, const CSurface32& src, BltOp op, const BltOptions& o) {
    VRect s = o.source ? *o.source : src.Rect();
    // A negative size means unstretched. A zero size runs no loop turn, so dw and dh never divide
    // as zero.
    const int dw = o.width >= 0 ? o.width : s.Width();
    const int dh = o.height >= 0 ? o.height : s.Height();
    const BltRowArgs args{src.ColorKey(), o.factorD, o.factorS};
    BltOp eff = op;
    const bool keyed = op == BltOp::KeyCopy || op == BltOp::KeyBlend || op == BltOp::KeyAdd || op == BltOp::KeySub;
    // Without a key, a keyed operation becomes its plain form. Subtracting 1 works only while each
    // Key value directly follows its plain one.
    if (keyed && !src.HasColorKey()) eff = static_cast<BltOp>(static_cast<int>(op) - 1);
    const CSurface32 copy = src;  // the same surface reads the picture before the blit
    for (int j = 0; j < dh; ++j)
        for (int i = 0; i < dw; ++i) {
            const int X = x + i, Y = y + j;
            if (!dst.Contains(X, Y)) continue;
            if (o.clip && (X < o.clip->left || X >= o.clip->right || Y < o.clip->top || Y >= o.clip->bottom))
                continue;
            // The product is taken in 64 bits, and the division comes before s.left is added, so
            // it rounds down even when the rectangle starts left of the source. With 5 source
            // columns over 33, i = 11 gives 55 / 33 = 1.
            const int sx = s.left + static_cast<int>(int64_t{i} * s.Width() / dw);
            const int sy = s.top + static_cast<int>(int64_t{j} * s.Height() / dh);
            if (!copy.Contains(sx, sy)) continue;
            uint32_t p = copy.GetPixel(sx, sy);
            BltKernelsScalar().row[static_cast<int>(eff)](dst.Row(Y) + X, &p, 1, args);
        }
}

TEST(Blit, ClippingAtEveryEdgeMatchesTheReference) {
    CSurface32 src = Random(5, 4, 1);
    // Taking the key from the source gives KeyCopy at least one pixel to skip, and (1, 1) also
    // lies in the inner rectangle.
    src.SetColorKey(src.GetPixel(1, 1));
    const VRect clip{1, 2, 7, 6};
    const VRect inner{1, 1, 4, 3};
    struct Place { int x, y; };
    // Four places hang over the corners, (2, 2) ends exactly at the clip's right and bottom edges,
    // (-10, 0) and (0, 9) miss the surface, and (6, 1) crosses the right edge.
    const Place places[] = {{-3, -2}, {5, -2}, {-3, 6}, {5, 6}, {2, 2}, {-10, 0}, {0, 9}, {6, 1}};
    for (BltOp op : {BltOp::Copy, BltOp::KeyCopy, BltOp::Alpha, BltOp::Add}) {
        for (const Place& p : places) {
            for (int variant = 0; variant < 3; ++variant) {
                SCOPED_TRACE(::testing::Message() << "op " << int(op) << " at " << p.x << "," << p.y
                                                  << " variant " << variant);
                BltOptions o;
                if (variant >= 1) o.clip = &clip;
                if (variant == 2) o.source = &inner;
                // Both start as the same noise, so a stray write anywhere in the 8 x 7 = 56 pixels
                // shows.
                CSurface32 a = Random(8, 7, 2), b = a;
                Blt(a, p.x, p.y, src, op, o);
                ReferenceBlt(b, p.x, p.y, src, op, o);
                ASSERT_EQ(std::vector<uint32_t>(a.Pixels(), a.Pixels() + 56),
                          std::vector<uint32_t>(b.Pixels(), b.Pixels() + 56));
            }
        }
    }
}

TEST(Blit, SourceRectangleOutsideTheSourceIsCut) {
    const CSurface32 src = Random(4, 4, 3);
    const VRect beyond{-2, -1, 6, 3};  // 2 left, 1 above, 2 right of the source
    CSurface32 a = Solid(10, 10, 0x01010101), b = a;
    // Source column 0 is the rectangle's third and row 0 its second, so that corner lands at (3 +
    // 2, 3 + 1) = (5, 4).
    BltCopy(a, 3, 3, src, {.source = &beyond});
    ReferenceBlt(b, 3, 3, src, BltOp::Copy, {.source = &beyond});
    EXPECT_EQ(a.GetPixel(5, 4), src.GetPixel(0, 0));  // the source's corner stays at its place
    EXPECT_EQ(a.GetPixel(4, 4), 0x01010101u);
    EXPECT_EQ(std::vector<uint32_t>(a.Pixels(), a.Pixels() + 100),
              std::vector<uint32_t>(b.Pixels(), b.Pixels() + 100));

    // Stretched twice as wide: the two missing columns take four destination columns.
    const VRect left{-2, 0, 4, 4};
    CSurface32 c = Solid(16, 4, 0x01010101);
    // Offset i reads column -2 + i / 2: offsets 0 to 3 draw nothing, 4 and 5 read column 0 and
    // land at 5 and 6, and 11 reads column 3 at 12.
    BltCopy(c, 1, 0, src, {.source = &left, .width = 12, .height = 4});
    EXPECT_EQ(c.GetPixel(4, 0), 0x01010101u);
    EXPECT_EQ(c.GetPixel(5, 0), src.GetPixel(0, 0));
    EXPECT_EQ(c.GetPixel(6, 0), src.GetPixel(0, 0));
    EXPECT_EQ(c.GetPixel(12, 3), src.GetPixel(3, 3));
    EXPECT_EQ(c.GetPixel(13, 3), 0x01010101u);
}

TEST(Blit, StretchDrawnThroughDirtyRectanglesEqualsOneDraw) {
    const CSurface32 src = Random(7, 5, 4);
    const VRect part{1, 1, 6, 4};
    for (BltOp op : {BltOp::Copy, BltOp::Alpha, BltOp::KeyBlend}) {
        CSurface32 whole = Random(40, 30, 5), pieces = whole, ref = whole;
        // A clip must only mask, never restart the mapping. At x = 8 the offset is 11 and the
        // source column 1 + 11 * 5 / 33 = 2; starting anew at the tile's edge would read column 1.
        const BltOptions o{.source = &part, .width = 33, .height = 17, .factorD = 0x102030, .factorS = 0xC0B0A0};
        Blt(whole, -3, 4, src, op, o);
        ReferenceBlt(ref, -3, 4, src, op, o);
        for (int ty = 0; ty < 30; ty += 8)
            for (int tx = 0; tx < 40; tx += 8) {
                // Tiles meet without overlapping, because Alpha and Blend read the destination and
                // a pixel drawn twice could differ.
                const VRect tile{tx, ty, tx + 8, ty + 8};
                BltOptions t = o;
                t.clip = &tile;
                Blt(pieces, -3, 4, src, op, t);
            }
        const std::vector<uint32_t> w(whole.Pixels(), whole.Pixels() + 1200);
        EXPECT_EQ(w, std::vector<uint32_t>(pieces.Pixels(), pieces.Pixels() + 1200));
        EXPECT_EQ(w, std::vector<uint32_t>(ref.Pixels(), ref.Pixels() + 1200));
    }
}

TEST(Blit, OverlappingBlitOnOneSurfaceReadsThePictureBeforeIt) {
    for (int stretch = 0; stretch < 2; ++stretch) {
        CSurface32 a = Random(12, 12, 6), b = a;
        const VRect part{0, 0, 8, 8};
        BltOptions o{.source = &part};
        // Moved by (2, 3), source row 0 lands on row 3, which is itself still needed for row 6.
        // The stretched round also runs off the bottom edge.
        if (stretch) o.width = o.height = 10;
        BltCopy(a, 2, 3, a, o);
        ReferenceBlt(b, 2, 3, b, BltOp::Copy, o);
        EXPECT_EQ(std::vector<uint32_t>(a.Pixels(), a.Pixels() + 144),
                  std::vector<uint32_t>(b.Pixels(), b.Pixels() + 144));
    }
}

TEST(Blit, VectorKernelsEqualTheScalarReference) {
    std::mt19937 rng(7);
    std::vector<const BltKernelTable*> tables{&BltKernelsSse2()};
    if (BltKernelsAvx2()) tables.push_back(BltKernelsAvx2());
    for (int round = 0; round < 200; ++round) {
        const int n = static_cast<int>(rng() % 70);
        // The extra pixel keeps n = 0 from asking for an empty surface, which Create refuses, and
        // exposes a kernel that writes past n.
        const CSurface32 s = Random(n + 1, 1, rng()), d0 = Random(n + 1, 1, rng());
        // Keys that match some of the source pixels.
        std::vector<uint32_t> src(s.Pixels(), s.Pixels() + n + 1);
        // About a third of the pixels take the key's colour but keep their own alpha; random
        // colours alone would hardly ever match.
        const uint32_t key = src[0] & 0x00FFFFFFu;
        for (int i = 0; i < n; ++i)
            if (rng() % 3 == 0) src[i] = (src[i] & 0xFF000000u) | key;
        const BltRowArgs args{key, static_cast<uint32_t>(rng() & 0x00FFFFFFu), static_cast<uint32_t>(rng() & 0x00FFFFFFu)};
        const uint32_t colour = static_cast<uint32_t>(rng());
        for (const BltKernelTable* t : tables) {
            for (int op = 0; op < kBltOpCount; ++op) {
                std::vector<uint32_t> a(d0.Pixels(), d0.Pixels() + n + 1), b = a;
                BltKernelsScalar().row[op](a.data(), src.data(), n, args);
                t->row[op](b.data(), src.data(), n, args);
                ASSERT_EQ(a, b) << t->name << " op " << op << " n " << n;
            }
            for (auto pick : {&BltKernelTable::addColor, &BltKernelTable::subColor, &BltKernelTable::invert}) {
                std::vector<uint32_t> a(d0.Pixels(), d0.Pixels() + n + 1), b = a;
                (BltKernelsScalar().*pick)(a.data(), n, colour);
                (t->*pick)(b.data(), n, colour);
                ASSERT_EQ(a, b) << t->name << " span n " << n;
            }
        }
    }
}

TEST(Blit, RectangleOperations) {
    CSurface32 s = Solid(4, 2, 0x80102030);
    // Right and bottom edges are exclusive, so only (1, 0) and (2, 0) change here; 0x10 + 0xF0
    // stops at 0xFF. The subtraction is cut to columns 0 and 1 of row 1.
    AddColorRect(s, 0xFFF0F0F0, {1, 0, 3, 1});
    SubColorRect(s, 0x00203040, {-5, 1, 2, 9});
    // Each colour byte becomes 255 minus itself, 0x10 to 0xEF, while alpha stays.
    InvertRect(s, {3, 0, 4, 1});
    FillRect(s, 0x01020304, {3, 1, 10, 10});
    EXPECT_EQ(s.GetPixel(0, 0), 0x80102030u);
    EXPECT_EQ(s.GetPixel(1, 0), 0x80FFFFFFu);  // saturated, alpha kept
    EXPECT_EQ(s.GetPixel(0, 1), 0x80000000u);  // floored
    EXPECT_EQ(s.GetPixel(2, 1), 0x80102030u);
    EXPECT_EQ(s.GetPixel(3, 0), 0x80EFDFCFu);
    EXPECT_EQ(s.GetPixel(3, 1), 0x01020304u);
}

TEST(Blit, MosaicTakesTheTopLeftPixelOfEachSquare) {
    CSurface32 s(5, 5);
    // Each value spells its place: 23 is row 2, column 3, so a result shows which pixel it came
    // from.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) s.SetPixel(x, y, static_cast<uint32_t>(y * 10 + x));
    CSurface32 t = s;
    MosaicRect(t, 1, t.Rect());  // block 1 (and 0) change nothing
    EXPECT_EQ(std::vector<uint32_t>(t.Pixels(), t.Pixels() + 25), std::vector<uint32_t>(s.Pixels(), s.Pixels() + 25));
    MosaicRect(s, 2, {1, 1, 5, 5});
    const uint32_t want[5][5] = {{0, 1, 2, 3, 4},
                                 {10, 11, 11, 13, 13},
                                 {20, 11, 11, 13, 13},
                                 {30, 31, 31, 33, 33},
                                 {40, 31, 31, 33, 33}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(s.GetPixel(x, y), want[y][x]) << x << "," << y;
    // Drawn through a clip, the grid stays anchored at the rectangle.
    CSurface32 u(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) u.SetPixel(x, y, static_cast<uint32_t>(y * 10 + x));
    const VRect clip{2, 2, 5, 5};
    // (2, 2) takes 11 from its square's corner (1, 1), though that pixel is outside the clip; a
    // grid begun at the clip would give 22. (2, 1) keeps 12 because the clip excludes it.
    MosaicRect(u, 2, {1, 1, 5, 5}, &clip);
    EXPECT_EQ(u.GetPixel(2, 2), 11u);
    EXPECT_EQ(u.GetPixel(1, 1), 11u);  // outside the clip: untouched (it is its own top-left)
    EXPECT_EQ(u.GetPixel(2, 1), 12u);
}

TEST(Blit, RuleAlphaRamp) {
    CSurface32 rule(6, 1), target = Solid(6, 1, 0x00ABCDEF);
    const uint32_t grey[6] = {0, 100, 110, 120, 130, 255};
    for (int i = 0; i < 6; ++i) rule.SetPixel(i, 0, grey[i]);
    // Alpha is 255 up to level 100 and 0 from level 130, with a straight fall between: level 110
    // gives 255 - 255 * 10 / 30 = 170. The target's colour must stay.
    RuleAlpha(target, rule, 100, 130, 255, 0);
    const uint32_t alpha[6] = {255, 255, 170, 85, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(target.GetPixel(i, 0), (alpha[i] << 24) | 0xABCDEF) << i;
}

TEST(Blit, BlitKinds) {
    CSurface32 src = Solid(1, 1, 0x80FFFFFF);
    src.SetColorKey(0xFFFFFF);
    struct Case { int kind; bool hasAlpha; uint32_t expected; };
    // The source pixel has the key's colour, so a keyed draw leaves the destination black. Kind 2
    // fits the 64 passed below: 255 * 64 / 256 = 63, or 0x3F. Kind 3 blends by pixel alpha only
    // when the surface's alpha flag is set.
    const Case cases[] = {{0, false, 0x80FFFFFF}, {1, false, 0xFF000000}, {2, false, 0xFF3F3F3F},
                          {3, false, 0xFF000000}, {3, true, 0xFF7F7F7F},  {9, false, 0xFF000000}};
    for (const Case& c : cases) {
        src.SetHasAlpha(c.hasAlpha);
        CSurface32 dst = Solid(1, 1, 0xFF000000);
        BltKind(dst, 0, 0, src, c.kind, 64, {});
        EXPECT_EQ(dst.GetPixel(0, 0), c.expected) << "kind " << c.kind;
    }
}

TEST(Blit, QuadrilateralCopy) {
    const CSurface32 src = Random(5, 5, 8);
    // The axis-aligned square is the nearest-neighbour stretch.
    CSurface32 quad(12, 12), stretch(12, 12);
    // Corners go top left, top right, bottom left, bottom right, not around the outline. They are
    // edges, so 1 to 11 covers 10 pixels.
    const VPoint square[4] = {{1, 1}, {11, 1}, {1, 11}, {11, 11}};
    BltQuad(quad, src, nullptr, square);
    BltCopy(stretch, 1, 1, src, {.width = 10, .height = 10});
    EXPECT_EQ(std::vector<uint32_t>(quad.Pixels(), quad.Pixels() + 144),
              std::vector<uint32_t>(stretch.Pixels(), stretch.Pixels() + 144));
    // Corners swapped left to right mirror the picture.
    CSurface32 mirror(5, 5);
    const VPoint swapped[4] = {{5, 0}, {0, 0}, {5, 5}, {0, 5}};
    BltQuad(mirror, src, nullptr, swapped);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(mirror.GetPixel(x, y), src.GetPixel(4 - x, y));
    // A squeezed tile (a trapezoid) stays inside its corners; an edge-on one draws nothing.
    CSurface32 t(10, 10), flat(10, 10);
    // The top edge runs from 2 to 8, so (0, 0) lies outside and keeps 0, while (5, 0) is halfway
    // along and reads source column 2 of 5.
    const VPoint trapezoid[4] = {{2, 0}, {8, 0}, {0, 10}, {10, 10}};
    BltQuad(t, src, nullptr, trapezoid);
    EXPECT_EQ(t.GetPixel(0, 0), 0u);
    EXPECT_EQ(t.GetPixel(5, 0), src.GetPixel(2, 0));
    EXPECT_EQ(t.GetPixel(0, 9), src.GetPixel(0, 4));
    const VPoint edgeOn[4] = {{5, 0}, {5, 0}, {5, 10}, {5, 10}};
    BltQuad(flat, src, nullptr, edgeOn);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(flat.Pixels()[i], 0u);
}

TEST(Surface32, NewSurfaceAndLimits) {
    CSurface32 s(3, 2);
    EXPECT_EQ(s.Pitch(), 12);
    EXPECT_EQ(s.GetPixel(2, 1), 0u);
    EXPECT_FALSE(s.HasColorKey());
    // A new picture is all 0, yet without a key colour 0 must not count as transparent.
    EXPECT_FALSE(s.IsKey(0));
    EXPECT_FALSE(s.HasAlpha());
    // A refused Create also drops the 3 x 2 picture held before; a later valid call makes the
    // surface usable again.
    EXPECT_FALSE(s.Create(0, 5));
    EXPECT_FALSE(s.IsCreated());
    EXPECT_EQ(s.Pixels(), nullptr);
    EXPECT_FALSE(s.Create(CSurface32::kMaxSide + 1, 1));
    ASSERT_TRUE(s.Create(2, 2));
    s.SetPixel(1, 1, 0x80FF0000);
    // The key drops the pixel's alpha, so any alpha matches it; a position outside the picture is
    // refused.
    EXPECT_TRUE(s.SetColorKeyFromPixel(1, 1));
    EXPECT_EQ(s.ColorKey(), 0x00FF0000u);
    EXPECT_TRUE(s.IsKey(0x12FF0000));
    EXPECT_FALSE(s.SetColorKeyFromPixel(2, 0));
    s.SetFillColor(0x11223344);
    s.Clear({1, 0, 5, 1});
    EXPECT_EQ(s.GetPixel(1, 0), 0x11223344u);
    EXPECT_EQ(s.GetPixel(0, 0), 0u);
    s.ClearAlpha();
    EXPECT_EQ(s.GetPixel(1, 1), 0x00FF0000u);
}

}  // namespace
