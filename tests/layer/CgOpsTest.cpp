/*
 * Checks the pixel routines below the cell control: stretching with averaging or bilinear
 * filtering, reading, writing, filling and copying in image coordinates, mosaics, and planes
 * derived from a source and a mask. Inputs are seeded noise or small patterns whose results can be
 * computed by hand, and the output is compared pixel by pixel. An image rectangle moves
 * coordinates into its plane, and a null one leaves them as plane coordinates. Rectangles that
 * reach too far are cut, and the stretch returns the part of the destination it really drew, in
 * plane coordinates.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "layer/CgOps.h"

namespace {

CSurface32 RandomPlane(int w, int h, uint32_t seed) {
    // The standard fixes the output of mt19937 for a given seed, so the plane is the same on every
    // platform and a failure can be repeated.
    std::mt19937 rng(seed);
    CSurface32 s(w, h);
    for (int i = 0; i < w * h; ++i) s.Pixels()[i] = static_cast<uint32_t>(rng());
    return s;
}

// Blue = 2x, green = 2y, red 0x40, alpha 0xFF.
CSurface32 Ramp(int w, int h) {
    CSurface32 s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.SetPixel(x, y, 0xFF400000u | static_cast<uint32_t>(2 * y) << 8 | static_cast<uint32_t>(2 * x));
    return s;
}

// Channel 0 is blue, 1 green, 2 red and 3 alpha.
uint32_t Channel(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

TEST(StretchPixels, HalvingAveragesTwoByTwoBlocks) {
    const CSurface32 src = RandomPlane(100, 100, 1);
    CSurface32 dst(50, 50);
    EXPECT_EQ(StretchPixels(&src, &dst, nullptr, nullptr, nullptr, nullptr), (VRect{0, 0, 50, 50}));
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 50; x += 7)
            for (int k = 0; k < 4; ++k) {
                const uint32_t sum = Channel(src.GetPixel(2 * x, 2 * y), k) + Channel(src.GetPixel(2 * x + 1, 2 * y), k) +
                                     Channel(src.GetPixel(2 * x, 2 * y + 1), k) +
                                     Channel(src.GetPixel(2 * x + 1, 2 * y + 1), k);
                // The mean is cut off, not rounded, and alpha is averaged like the colours.
                ASSERT_EQ(Channel(dst.GetPixel(x, y), k), sum / 4) << x << "," << y << " channel " << k;
            }
}

TEST(StretchPixels, LessThanHalfFiltersBilinearly) {
    const CSurface32 src = Ramp(100, 100);
    CSurface32 dst(60, 60);
    EXPECT_EQ(StretchPixels(&src, &dst, nullptr, nullptr, nullptr, nullptr), (VRect{0, 0, 60, 60}));
    // Column i: u = i*100/60, fx = (i*100 mod 60)*256/60; blue = a - ((a - b)*fx >> 8).
    struct Col { int i; uint32_t blue; };
    // Column 1: u = 1, fx = 40 * 256 / 60 = 170, a = 2, b = 4, so -340 >> 8 = -2 and blue is 4.
    // The shift rounds down, which lifts a rising ramp. Column 59: u = 98, fx = 85, a = 196, b =
    // 198, so -170 >> 8 = -1 and blue is 197.
    for (const Col& c : {Col{0, 0}, Col{1, 4}, Col{3, 10}, Col{59, 197}}) {
        EXPECT_EQ(Channel(dst.GetPixel(c.i, 0), 0), c.blue) << c.i;
        EXPECT_EQ(Channel(dst.GetPixel(0, c.i), 1), c.blue) << c.i;  // rows the same way
    }
    // Red and alpha are the same everywhere, and filtering between equal values must not change
    // them.
    EXPECT_EQ(dst.GetPixel(5, 5) >> 16, 0xFF40u);

    // Halved in one direction only still filters: fx = 0 picks the pixel itself.
    const CSurface32 noise = RandomPlane(100, 100, 2);
    CSurface32 half(50, 100);
    StretchPixels(&noise, &half, nullptr, nullptr, nullptr, nullptr);
    // Here u = 2x with no remainder, so the odd columns are dropped; averaging pairs would mix
    // them in.
    for (int y = 0; y < 100; y += 9)
        for (int x = 0; x < 50; x += 9) ASSERT_EQ(half.GetPixel(x, y), noise.GetPixel(2 * x, y));

    // The last column and row are their own neighbours.
    CSurface32 two(2, 1), three(3, 1);
    two.SetPixel(0, 0, 0);
    two.SetPixel(1, 0, 90);
    StretchPixels(&two, &three, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(three.GetPixel(0, 0), 0u);
    // Column 1 has u = 0 and fx = 170: 0 - (-90 * 170 >> 8) = 60.
    EXPECT_EQ(three.GetPixel(1, 0), 60u);
    // Column 2 has u = 1 and fx = 85, but there is no pixel to the right of the last one. It is
    // blended with itself and stays 90.
    EXPECT_EQ(three.GetPixel(2, 0), 90u);
}

TEST(StretchPixels, RectanglesAndClipping) {
    const CSurface32 src = RandomPlane(100, 100, 3);
    struct Case {
        const char* what;
        VRect srcRect, dstRect;
        bool hasSrc, hasDst;
        VRect expected;
    };
    // What is cut from one rectangle is cut from the other in proportion. In the last case the
    // source is 2000000010 wide for 10 columns, and its part inside the plane starts at 2000000000
    // * 10 / 2000000010, just under 10, hence column 9. The product 20000000000 does not fit in 32
    // bits.
    const Case cases[] = {
        {"source 10 beyond the right edge", {50, 0, 110, 100}, {0, 0, 60, 100}, true, true, {0, 0, 50, 100}},
        {"destination left of the plane", {0, 0, 100, 100}, {-50, 0, 50, 100}, true, true, {0, 0, 50, 100}},
        {"reversed destination", {0, 0, 100, 100}, {30, 40, 0, 0}, true, true, {0, 0, 30, 40}},
        {"disjoint source", {100, 0, 150, 10}, {0, 0, 10, 10}, true, true, {}},
        {"disjoint destination", {0, 0, 10, 10}, {-20, 0, 0, 10}, true, true, {}},
        {"empty source", {5, 5, 5, 20}, {0, 0, 10, 10}, true, true, {}},
        {"far-away source edge in 64 bits", {-2000000000, 0, 10, 10}, {0, 0, 10, 10}, true, true, {9, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        CSurface32 dst(100, 100);
        const VRect r = StretchPixels(&src, &dst, nullptr, nullptr, c.hasSrc ? &c.srcRect : nullptr,
                                      c.hasDst ? &c.dstRect : nullptr);
        EXPECT_EQ(r, c.expected) << c.what;
        if (c.expected.IsEmpty()) {
            // An empty result also promises that the destination was not touched.
            for (int i = 0; i < 100 * 100; ++i) ASSERT_EQ(dst.Pixels()[i], 0u) << c.what;
        }
    }
    // The source half beyond the edge: what is drawn is the source's columns 50..99 at 1:1.
    CSurface32 dst(100, 100);
    const VRect beyond{50, 0, 110, 100}, to{0, 0, 60, 100};
    StretchPixels(&src, &dst, nullptr, nullptr, &beyond, &to);
    EXPECT_EQ(dst.GetPixel(0, 0), src.GetPixel(50, 0));
    EXPECT_EQ(dst.GetPixel(49, 99), src.GetPixel(99, 99));

    // Reversed is swapped, not mirrored.
    CSurface32 a(40, 40), b(40, 40);
    const VRect fwd{0, 0, 30, 40}, rev{30, 40, 0, 0};
    StretchPixels(&src, &a, nullptr, nullptr, nullptr, &fwd);
    StretchPixels(&src, &b, nullptr, nullptr, nullptr, &rev);
    // If the reversed rectangle flipped the picture, these planes would differ.
    EXPECT_EQ(std::vector<uint32_t>(a.Pixels(), a.Pixels() + 1600), std::vector<uint32_t>(b.Pixels(), b.Pixels() + 1600));

    // Image rectangles move the given rectangles.
    CSurface32 c(10, 10);
    // The source pixel is (20 + 1, 30 + 2) = (21, 32), and the target starts at the corner (4, 4)
    // of its image.
    const VRect srcImage{20, 30, 40, 50}, one{1, 2, 2, 3}, dstImage{4, 4, 8, 8}, at{0, 0, 1, 1};
    EXPECT_EQ(StretchPixels(&src, &c, &srcImage, &dstImage, &one, &at), (VRect{4, 4, 5, 5}));
    EXPECT_EQ(c.GetPixel(4, 4), src.GetPixel(21, 32));
    // A null source draws nothing and gives an empty rectangle.
    EXPECT_EQ(StretchPixels(nullptr, &c, nullptr, nullptr, nullptr, nullptr), VRect{});
}

TEST(PlanePixels, ImageCoordinatesAndClamping) {
    CSurface32 plane(30, 30);
    const VRect image{10, 10, 20, 20};
    SetPlanePixel(&plane, &image, 0, 0, 0x12345678);
    EXPECT_EQ(plane.GetPixel(10, 10), 0x12345678u);
    EXPECT_EQ(GetPlanePixel(&plane, &image, 0, 0), 0x12345678u);
    EXPECT_EQ(GetPlanePixel(&plane, nullptr, 10, 10), 0x12345678u);
    // Image x 25 is plane x 35, past the 30 columns, and reads as 0.
    EXPECT_EQ(GetPlanePixel(&plane, &image, 25, 0), 0u);  // beyond the plane
    // Image x -11 is plane x -1.
    SetPlanePixel(&plane, &image, -11, 0, 1);               // dropped
    SetPlanePixel(nullptr, nullptr, 0, 0, 1);
    EXPECT_EQ(GetPlanePixel(nullptr, nullptr, 0, 0), 0u);

    // The limit is the plane, not the image: the image ends at column 20, yet the fill goes on to
    // the plane's edge. Rows -90..10 are cut at the top to 0..10.
    FillPlaneRect(&plane, &image, {15, -100, 100, 1}, 7);  // plane columns 25..29, rows 0..10
    EXPECT_EQ(plane.GetPixel(25, 0), 7u);
    EXPECT_EQ(plane.GetPixel(29, 10), 7u);
    EXPECT_EQ(plane.GetPixel(24, 0), 0u);
    EXPECT_EQ(plane.GetPixel(25, 11), 0u);
}

TEST(PlanePixels, CopyCutsBothRectanglesToTheirPlanes) {
    const CSurface32 src = RandomPlane(8, 8, 4);
    CSurface32 dst(6, 6);
    const VRect srcImage{2, 2, 8, 8}, rect{-4, 0, 20, 3};  // reaches beyond both planes
    // In plane coordinates the source covers columns -2..21 and rows 2..4. Cutting two columns on
    // the left moves the target by two as well, so the remaining pixels stay where they would have
    // landed without the cut.
    CopyPlaneToPlane(src, &srcImage, &rect, dst, nullptr, 1, 1);
    EXPECT_EQ(dst.GetPixel(1, 1), 0u);               // left of the source plane: nothing
    EXPECT_EQ(dst.GetPixel(3, 1), src.GetPixel(0, 2));  // source column 0 lands at 1 + 2
    // Two columns and two rows on from source (0, 2), which landed at (3, 1).
    EXPECT_EQ(dst.GetPixel(5, 3), src.GetPixel(2, 4));
    // The rectangle has three rows, which fill target rows 1 to 3, so row 4 stays empty.
    EXPECT_EQ(dst.GetPixel(5, 4), 0u);
}

TEST(Mosaic, SquaresTakeTheirAverage) {
    CSurface32 p(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) p.SetPixel(x, y, static_cast<uint32_t>(x + 10 * y) * 0x01010101u);
    CSurface32 q = p;
    // Squares of one pixel are their own average, so the plane must stay as it is.
    AverageSquares(q, 1);
    EXPECT_EQ(std::vector<uint32_t>(q.Pixels(), q.Pixels() + 20), std::vector<uint32_t>(p.Pixels(), p.Pixels() + 20));
    AverageSquares(p, 3);
    // Square 3x3 at (0,0): mean of x 0..2, y 0..2 = 1 + 10 = 11; square 2x3 at (3,0): 3.5 + 10 -> 13;
    // square 3x1 at (0,3): 1 + 30 = 31; square 2x1 at (3,3): 33.5 -> 33.
    EXPECT_EQ(p.GetPixel(2, 2), 11u * 0x01010101u);
    EXPECT_EQ(p.GetPixel(4, 0), 13u * 0x01010101u);
    EXPECT_EQ(p.GetPixel(0, 3), 31u * 0x01010101u);
    EXPECT_EQ(p.GetPixel(4, 3), 33u * 0x01010101u);

    const CSurface32 screen = RandomPlane(64, 48, 5);
    CSurface32 thumb(16, 12), scaled(16, 12);
    // With block 1 the thumbnail equals a plain stretch.
    MakeMosaicPlane(screen, thumb, 1);
    StretchPixels(&screen, &scaled, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(thumb.Pixels(), thumb.Pixels() + 192),
              std::vector<uint32_t>(scaled.Pixels(), scaled.Pixels() + 192));
    MakeMosaicPlane(screen, thumb, 4);
    // Both pixels lie in the first 4 x 4 square.
    EXPECT_EQ(thumb.GetPixel(0, 0), thumb.GetPixel(3, 3));
}

TEST(DerivedPlane, MaskAndMovedSource) {
    CSurface32 bar(10, 2);
    bar.Fill(0xFF112233);
    // Fill writes the pixels; whether their alpha counts is a separate flag.
    bar.SetHasAlpha(true);
    CSurface32 mask(5, 2);
    mask.Fill(0xFF000000);
    mask.SetHasAlpha(true);
    CSurface32 plane;
    // With true the offset moves the mask. It covers columns 0..4 here, and what it does not cover
    // becomes fully clear. An opaque mask keeps the alpha exactly: (255 * 255 + 255) >> 8 = 255.
    ASSERT_TRUE(BuildDerivedPlane(plane, &bar, nullptr, &mask, nullptr, true, 0, 0));
    EXPECT_TRUE(plane.HasAlpha());
    EXPECT_EQ(plane.Width(), 10);
    EXPECT_EQ(plane.GetPixel(4, 1), 0xFF112233u);
    EXPECT_EQ(plane.GetPixel(5, 0), 0u);  // right half cleared
    EXPECT_EQ(plane.GetPixel(9, 1), 0u);

    // Half-transparent mask multiplies the alpha.
    mask.Fill(0x80000000);
    ASSERT_TRUE(BuildDerivedPlane(plane, &bar, nullptr, &mask, nullptr, true, 5, 0));
    // Just the alpha is scaled; the colour bytes keep their full values.
    EXPECT_EQ(plane.GetPixel(5, 0), 0x80112233u);  // (255 * 128 + 255) >> 8
    EXPECT_EQ(plane.GetPixel(4, 0), 0u);

    // A falling bar: moving the source right leaves nothing of it on the left.
    CSurface32 wide(10, 2);
    wide.Fill(0xFF000000);
    wide.SetHasAlpha(true);
    ASSERT_TRUE(BuildDerivedPlane(plane, &bar, nullptr, &wide, nullptr, false, 0, 0));
    EXPECT_EQ(plane.GetPixel(0, 0), 0xFF112233u);
    // With false the offset moves the source under a fixed mask. The plane is reused between
    // builds, so column 5 also shows that nothing from the previous build remains.
    ASSERT_TRUE(BuildDerivedPlane(plane, &bar, nullptr, &wide, nullptr, false, 6, 0));
    EXPECT_EQ(plane.GetPixel(5, 0), 0u);
    EXPECT_EQ(plane.GetPixel(6, 0), 0xFF112233u);

    // Without alpha on either side nothing happens.
    bar.SetHasAlpha(false);
    EXPECT_FALSE(BuildDerivedPlane(plane, &bar, nullptr, &wide, nullptr, false, 0, 0));
    EXPECT_FALSE(BuildDerivedPlane(plane, nullptr, nullptr, &wide, nullptr, false, 0, 0));
}

}  // namespace
