#include "text/TextDraw.h"

#include <gtest/gtest.h>

#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "text/FontSet.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF, kRed = 0x000000FF;  // 0x00BBGGRR
constexpr uint32_t kWhitePx = 0xFFFFFFFF, kRedPx = 0xFFFF0000;

ZLetterStyle Style(const std::string& textUtf8, int font = 0, int size = 28) {
    ZLetterStyle s;
    s.m_Text = vld::Utf8ToCp932(textUtf8);
    s.m_Font = font;
    s.m_Size = size;
    s.m_Colour = kWhite;
    s.m_EdgeColour = kRed;
    return s;
}

ZLetterStyle WithEffects(ZLetterStyle s, bool outline, bool shadow, int sx, int sy) {
    s.m_Outline = outline;
    s.m_Shadow = shadow;
    s.m_ShadowX = sx;
    s.m_ShadowY = sy;
    return s;
}

// A font set whose font 2 is a mask font: 'A' a solid square (full width),
// 'a' and 'b' quarter-width solid squares, 'S' alternating columns; font 3 a
// picture font with 'P' a 6 x 5 green picture.
struct Fixture {
    ZZftFile fonts;
    Fixture() {
        ZBitmapFontSource mask;
        auto images = std::make_unique<ZSurfaceFontImages>();
        images->m_Images.emplace_back(10, 10);
        images->m_Images[0].Fill(0xFFFFFFFF);
        images->m_Images.emplace_back(20, 20);  // columns: full, empty, ...
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) images->m_Images[1].SetPixel(x, y, x % 2 ? 0 : 0xFFFFFFFF);
        mask.m_FontImages = std::move(images);
        mask.m_Letters = {"A", "a", "b", "S"};
        mask.m_Images = {0, 0, 0, 1};
        mask.m_Widths = {1000, 250, 250, 1000};
        fonts.AddFont(std::move(mask));
        ZBitmapFontSource pic;
        pic.m_Kind = 1;
        auto picImages = std::make_unique<ZSurfaceFontImages>();
        picImages->m_Images.emplace_back(6, 5);
        picImages->m_Images[0].Fill(0xFF00FF00);
        pic.m_FontImages = std::move(picImages);
        pic.m_Letters = {"P"};
        pic.m_Images = {0};
        fonts.AddFont(std::move(pic));
    }
};

TEST(TextDraw, MeasuresRunsWithTheirEffects) {
    ZTextDraw draw;
    struct Case { const char* text; bool outline, shadow; int sx, sy; int w, h; } cases[] = {
        {"あ", false, false, 1, 1, 28, 28}, {"A", false, false, 1, 1, 14, 28},
        {"漢", false, false, 1, 1, 28, 28}, {"あ", true, false, 1, 1, 29, 29},
        {"あ", false, true, 3, 2, 31, 30},  {"あ", true, true, 3, 2, 32, 31},
        {"あ", false, true, 0, 0, 28, 28},  {"あ", false, true, -3, -2, 28, 28},
        {"あ", false, false, 3, 2, 28, 28},  // offsets count only with the shadow on
    };
    for (const Case& c : cases) {
        ZLetterStyle s = WithEffects(Style(c.text), c.outline, c.shadow, c.sx, c.sy);
        int32_t w, h;
        draw.Measure(s, w, h);
        EXPECT_EQ(std::pair(w, h), std::pair(c.w, c.h)) << c.text << c.outline << c.shadow << c.sx;
    }
}

TEST(TextDraw, WorkSurfacesGrowInStepsOfFifty) {
    ZTextDraw draw;
    EXPECT_EQ(std::pair(draw.WorkWidth(), draw.WorkHeight()), std::pair(50, 50));
    ASSERT_TRUE(draw.CheckWorkSize(100, 100));
    EXPECT_EQ(std::pair(draw.WorkWidth(), draw.WorkHeight()), std::pair(150, 150));
    ASSERT_TRUE(draw.CheckWorkSize(99, 99));
    ASSERT_TRUE(draw.CheckWorkSize(20, 20));
    EXPECT_EQ(draw.WorkWidth(), 150);
    ZTextDraw other;
    ASSERT_TRUE(other.CheckWorkSize(99, 99));  // 100 x 100
    ASSERT_TRUE(other.CheckWorkSize(51, 10));
    EXPECT_EQ(std::pair(other.WorkWidth(), other.WorkHeight()), std::pair(100, 100));
    ASSERT_TRUE(other.CheckWorkSize(120, 10));
    EXPECT_EQ(std::pair(other.WorkWidth(), other.WorkHeight()), std::pair(150, 50));
    // Too large to make: logged, the old surfaces stay and the run is skipped.
    CErrorLog::Clear();
    EXPECT_FALSE(other.CheckWorkSize(5000, 10));
    EXPECT_EQ(CErrorLog::LastMessage(), "ZTextDraw::CheckWorkSize 5050 50");
    EXPECT_EQ(std::pair(other.WorkWidth(), other.WorkHeight()), std::pair(150, 50));
    CSurface32 target(10, 10);
    ZLetterStyle wide = Style(std::string(300, 'W'), 0, 100);
    other.DrawRun(0, 0, wide, target);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(target.GetPixel(x, y), 0u);
}

// The rows of a target that hold any ink: first and one past the last.
std::pair<int, int> InkRows(const CSurface32& target) {
    int top = -1, bottom = -1;
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x)
            if (target.GetPixel(x, y) >> 24) {
                if (top < 0) top = y;
                bottom = y + 1;
                break;
            }
    return {top, bottom};
}

// Every letter size the work surface can hold is measured and drawn at that
// size; sizes of 0 or less count as 1; a size past the work surface is
// measured at its side and refused there (logged, nothing drawn).
TEST(TextDraw, LetterSizesUpToTheWorkSurface) {
    Fixture f;
    struct Case { int size; int measured; bool drawn; } cases[] = {
        {-5, 1, true}, {0, 1, true}, {480, 480, true}, {481, 481, true}, {600, 600, true},
        {990, 990, true}, {1024, 1024, false}, {100000, 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ZTextDraw draw(&f.fonts);
        ZLetterStyle square = Style("A", 2, c.size);  // the mask font's solid square
        square.m_Quality = 1;
        int32_t w, h;
        draw.Measure(square, w, h);
        EXPECT_EQ(std::pair(w, h), std::pair(c.measured, c.measured));
        CErrorLog::Clear();
        CSurface32 target(w, h);
        draw.DrawRun(0, 0, square, target);
        EXPECT_LE(draw.WorkWidth(), ZTextDraw::kMaxWorkSide);
        if (c.drawn) {
            // Solid to the last row and column.
            EXPECT_EQ(target.GetPixel(w - 1, h - 1), kWhitePx);
            EXPECT_EQ(target.GetPixel(0, 0), kWhitePx);
        } else {
            EXPECT_EQ(InkRows(target), std::pair(-1, -1));
            EXPECT_EQ(CErrorLog::LastMessage().rfind("ZTextDraw::CheckWorkSize ", 0), 0u);
        }
    }
    // A face letter above 480 rendered at 4x keeps the shape it has at 1x:
    // the font is made at four times the size, not cut short.
    std::pair<int, int> rows[2];
    for (int quality : {0, 2}) {
        ZTextDraw draw;
        ZLetterStyle big = Style("■", 0, 700);
        big.m_Quality = quality;
        int32_t w, h;
        draw.Measure(big, w, h);
        ASSERT_EQ(h, 700);
        CSurface32 target(w, h);
        draw.DrawRun(0, 0, big, target);
        rows[quality / 2] = InkRows(target);
    }
    ASSERT_GE(rows[0].first, 0);
    EXPECT_GT(rows[0].second, 480);
    EXPECT_NEAR(rows[1].first, rows[0].first, 2);
    EXPECT_NEAR(rows[1].second, rows[0].second, 2);
}

TEST(TextDraw, GradientBand) {
    // Size 28 over a run 30 high: band 22 from row 4.
    const uint32_t c = 0x00000000, g = 0x00FFFFFF;
    struct Case { int row; uint32_t colour; } cases[] = {
        {0, c}, {4, c}, {5, 0x000B0B0B}, {15, 0x007F7F7F}, {25, 0x00F3F3F3}, {26, g}, {29, g},
    };
    for (const Case& k : cases) EXPECT_EQ(ZTextDraw::GradientRowColour(c, g, 28, 30, k.row), k.colour) << k.row;
    // Channels blend on their own.
    EXPECT_EQ(ZTextDraw::GradientRowColour(0x000000FF, 0x00FF0000, 28, 30, 5), 0x000B00F3u);
    // A run lower than its size takes its own height: 8 x 10 / 10 = 8 from row 1.
    EXPECT_EQ(ZTextDraw::GradientRowColour(c, g, 28, 10, 1), c);
    EXPECT_EQ(ZTextDraw::GradientRowColour(c, g, 28, 10, 5), 0x007F7F7Fu);
    EXPECT_EQ(ZTextDraw::GradientRowColour(c, g, 28, 10, 9), g);
}

TEST(TextDraw, ComposeAveragesBlocksByQuality) {
    // A glyph surface with two full and two empty pixels in each 2 x 2 block.
    CSurface32 glyphs(16, 16), letters(4, 4), edges(4, 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) glyphs.SetPixel(x, y, x % 2 ? 0 : 0xFF);
    struct Case { int quality; uint32_t alpha0, alpha1; } cases[] = {{0, 255, 0}, {1, 127, 127}, {2, 127, 127}};
    for (const Case& c : cases) {
        ZTextDraw::ComposeGlyphsEdge(letters, edges, glyphs, 4, 4, c.quality, 0x00332211, 0x00665544, nullptr, 28, 28);
        EXPECT_EQ(letters.GetPixel(0, 0), c.alpha0 << 24 | 0x112233) << c.quality;
        EXPECT_EQ(letters.GetPixel(1, 3), c.alpha1 << 24 | 0x112233) << c.quality;
        EXPECT_EQ(edges.GetPixel(0, 0), c.alpha0 << 24 | 0x445566) << c.quality;
    }
}

TEST(TextDraw, CopyClippedIsSourceOver) {
    struct Case { uint32_t dst, src, out; } cases[] = {
        {0x80123456, 0x00FFFFFF, 0x80123456},  // transparent source keeps the target
        {0x00123456, 0x40FFFFFF, 0x40FFFFFF},  // transparent target takes the source
        {0xFF000000, 0x80FFFFFF, 0xFF808080},  // t = 127, u = 255: (255*128)/255
        {0xFF0000FF, 0xFFFF0000, 0xFFFF0000},  // opaque source: t = 0... (255*0+255)>>8 = 0
        {0x80000000, 0x80FF0000, 0xC0AA0000},  // t = 64, u = 192
    };
    for (const Case& c : cases) {
        CSurface32 dst(1, 1), src(1, 1);
        dst.SetPixel(0, 0, c.dst);
        src.SetPixel(0, 0, c.src);
        ZTextDraw::CopyClipped(dst, src, 0, 0, dst.Rect());
        EXPECT_EQ(dst.GetPixel(0, 0), c.out) << std::hex << c.dst << " " << c.src;
    }
    // A stamp at -1 loses what falls left of the clip.
    CSurface32 dst(4, 1), src(4, 1);
    for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, 0xFF000000u | x);
    ZTextDraw::CopyClipped(dst, src, -1, 0, VRect{0, 0, 3, 1});
    EXPECT_EQ(dst.GetPixel(0, 0), 0xFF000001u);
    EXPECT_EQ(dst.GetPixel(2, 0), 0xFF000003u);
    EXPECT_EQ(dst.GetPixel(3, 0), 0u);
    int32_t x = -1, y = 2;
    VRect r{0, 0, 4, 4};
    ASSERT_TRUE(ZTextDraw::ClipBlitRect(x, y, r, VRect{0, 0, 10, 5}));
    EXPECT_EQ(std::tuple(x, y, r), std::tuple(0, 2, VRect{1, 0, 4, 3}));
    EXPECT_FALSE(ZTextDraw::ClipBlitRect(x = 20, y = 0, r = VRect{0, 0, 4, 4}, VRect{0, 0, 10, 5}));
}

TEST(TextDraw, CombineAlphaMasksAndClearsOutside) {
    CSurface32 target(6, 1), mask(3, 1);
    target.Fill(0x80112233);
    target.SetFillColor(0x00ABCDEF);
    mask.SetPixel(0, 0, 0x00000000);
    mask.SetPixel(1, 0, 0xFF000000);
    mask.SetPixel(2, 0, 0x80000000);
    ZTextDraw::CombineAlpha(target, mask, 1, 0, VRect{0, 0, 100, 100});
    const uint32_t want[6] = {0x00ABCDEF, 0x00112233, 0x80112233, 0x40112233, 0x00ABCDEF, 0x00ABCDEF};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(target.GetPixel(x, 0), want[x]) << x;
}

TEST(TextDraw, OutlineAndShadowStampTheEdge) {
    Fixture f;
    ZTextDraw draw(&f.fonts);
    struct Case { bool outline, shadow; int sx, sy; int w, h; std::vector<std::tuple<int, int, uint32_t>> px; } cases[] = {
        // outline: one pixel right and below; no diagonal stamp
        {true, false, 1, 1, 11, 11, {{0, 0, kWhitePx}, {10, 5, kRedPx}, {5, 10, kRedPx}, {10, 10, 0}}},
        // shadow 3, 2 alone: the edge once at (3, 2)
        {false, true, 3, 2, 13, 12, {{9, 9, kWhitePx}, {12, 11, kRedPx}, {3, 11, kRedPx}, {12, 1, 0}, {2, 11, 0}}},
        // shadow at 0, 0 draws no edge
        {false, true, 0, 0, 10, 10, {{5, 5, kWhitePx}}},
        // both: the outline around the shadow too
        {true, true, 3, 2, 14, 13, {{12, 12, kRedPx}, {13, 11, kRedPx}, {13, 12, 0}, {0, 12, 0}}},
    };
    for (const Case& c : cases) {
        ZLetterStyle s = WithEffects(Style("A", 2, 10), c.outline, c.shadow, c.sx, c.sy);
        int32_t w, h;
        draw.Measure(s, w, h);
        ASSERT_EQ(std::pair(w, h), std::pair(c.w, c.h));
        CSurface32 target(w + 2, h + 2);
        draw.Draw(s, target);
        for (auto [x, y, want] : c.px) EXPECT_EQ(target.GetPixel(x, y), want) << x << "," << y;
        EXPECT_EQ(target.GetPixel(w, h), 0u);
    }
}

TEST(TextDraw, GradientColoursTheRowsOfARun) {
    Fixture f;
    ZTextDraw draw(&f.fonts);
    ZLetterStyle s = Style("A", 2, 10);  // a 10 x 10 square: band 8 from row 1
    s.m_Gradient = true;
    s.m_GradientColour = 0x00000000;
    CSurface32 target(10, 10);
    draw.Draw(s, target);
    const uint32_t want[10] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFDFDFDF, 0xFFBFBFBF, 0xFF9F9F9F,
                               0xFF7F7F7F, 0xFF5F5F5F, 0xFF3F3F3F, 0xFF1F1F1F, 0xFF000000};
    for (int y = 0; y < 10; ++y) EXPECT_EQ(target.GetPixel(4, y), want[y]) << y;
}

TEST(TextDraw, QualityOneAveragesTwoByTwo) {
    Fixture f;
    ZTextDraw draw(&f.fonts);
    ZLetterStyle s = Style("S", 2, 10);
    s.m_Quality = 1;  // the 20 x 20 column image fills the 2x glyph area one to one
    CSurface32 target(10, 10);
    draw.Draw(s, target);
    EXPECT_EQ(target.GetPixel(3, 4), 0x7FFFFFFFu);
    s.m_Quality = 0;  // at 1x the image is squeezed: every second column, all full
    draw.Draw(s, target);
    EXPECT_EQ(target.GetPixel(3, 4), 0xFFFFFFFFu);
}

TEST(TextDraw, RubyStandsAboveTheLetter) {
    Fixture f;
    ZTextDraw draw(&f.fonts);
    ZLetterStyle s = Style("A", 2, 28);
    s.m_Ruby = {"a", "b"};  // each ruby letter 13 x 250 / 1000 = 3 wide, 13 high
    int32_t w, h;
    draw.Measure(s, w, h);
    ASSERT_EQ(std::pair(w, h), std::pair(28, 41));
    CSurface32 target(w, h);
    draw.Draw(s, target);
    // gap = (28 - 6) / 4 = 5: ruby at x 5 and 28 / 2 + 5 = 19; the letter at y 13.
    std::string row0;
    for (int x = 0; x < w; ++x) row0 += target.GetPixel(x, 0) ? '#' : '.';
    EXPECT_EQ(row0, ".....###...........###......");
    EXPECT_EQ(target.GetPixel(0, 12), 0u);
    EXPECT_EQ(target.GetPixel(0, 13), kWhitePx);
    EXPECT_EQ(target.GetPixel(27, 40), kWhitePx);
}

TEST(TextDraw, PictureLetterIsDrawnAsItIsAtItsPlace) {
    Fixture f;
    ZTextDraw draw(&f.fonts);
    ZLetterStyle s = Style("P", 3, 28);
    s.m_Outline = true;
    s.m_Gradient = true;
    s.m_Quality = 2;
    s.m_Ruby = {"a"};
    int32_t w, h;
    draw.Measure(s, w, h);
    // The letter 6 + 1 by 5 + 1 (the margin counts); the ruby letter, which the
    // picture font lacks, from the base face: 7 + 1 by 13 + 1.
    ASSERT_EQ(std::pair(w, h), std::pair(8, 6 + 14));
    CSurface32 target(w, h);
    draw.Draw(s, target);
    // Below its ruby (at 0, 14), in its own colours, no outline.
    EXPECT_EQ(target.GetPixel(0, 14), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(5, 18), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(6, 18), 0u);
    EXPECT_EQ(target.GetPixel(0, 19), 0u);
}

TEST(TextDraw, RenderedRunsAreCachedByStyle) {
    Fixture f;
    ZTextDraw cached(&f.fonts), plain(&f.fonts);
    plain.SetCacheEnabled(false);
    ZLetterStyle s = Style("漢", 0, 24);
    s.m_Outline = true;
    s.m_Shadow = true;
    s.m_ShadowX = 2;
    s.m_ShadowY = 2;
    CSurface32 a(40, 40), b(40, 40), c(40, 40);
    cached.DrawRun(3, 4, s, a);
    EXPECT_EQ(cached.CacheCount(), 1u);
    s.m_X = 77;  // position, speed and fade-in are not part of the picture
    s.m_Speed = 5;
    cached.DrawRun(3, 4, s, b);
    EXPECT_EQ(cached.CacheCount(), 1u);
    plain.DrawRun(3, 4, s, c);
    EXPECT_EQ(plain.CacheCount(), 0u);
    long ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
            ASSERT_EQ(a.GetPixel(x, y), c.GetPixel(x, y)) << x << "," << y;
            ink += a.GetPixel(x, y) >> 24;
        }
    EXPECT_GT(ink, 255 * 50);
    s.m_Colour = 0x00FF0000;
    cached.DrawRun(0, 0, s, b);
    EXPECT_EQ(cached.CacheCount(), 2u);
    // A new font in the set may change what a style shows: the cache starts over.
    f.fonts.AddFont(ZBitmapFontSource{});
    cached.DrawRun(0, 0, s, b);
    EXPECT_EQ(cached.CacheCount(), 1u);
}

TEST(TextDraw, InstalledMeasurerServesLetterStyles) {
    ZTextDraw draw;
    draw.InstallAsMeasurer();
    ZLetterStyle s = Style("A");
    s.m_Outline = true;
    int32_t w, h;
    s.Measure(w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(15, 29));
    CSurface32 image(w, h);
    DrawLetterStyle(s, image);
    EXPECT_EQ(draw.CacheCount(), 1u);
}

}  // namespace
