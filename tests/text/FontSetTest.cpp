/*
 * Checks how a font set turns a font number into a face or a bitmap font, and how it measures and
 * draws letters with it. Numbers 0 and 1 are fixed faces, bitmap fonts count from 2 in the order
 * they were added, and other numbers use the text font. A letter a bitmap font cannot supply falls
 * back to that font's base face. Most tests build fonts in memory; the loading tests replace the
 * global reader or image loader and must set it back to null, or later tests would use the fake.
 */
#include "text/FontSet.h"

#include <gtest/gtest.h>

#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "script/ScriptFile.h"
#include "text/TextControl.h"

namespace {

// A font whose every image is a solid square of one colour.
std::unique_ptr<ZSurfaceFontImages> SolidImages(int count, int w, int h, uint32_t pixel) {
    auto images = std::make_unique<ZSurfaceFontImages>();
    for (int i = 0; i < count; ++i) {
        images->m_Images.emplace_back(w, h);
        images->m_Images.back().Fill(pixel);
    }
    return images;
}

// The three lists run in parallel: letter i takes image i and width i, and the shorter lists leave
// the rest without a value. Kind 0 glyphs are scaled to the letter size, kind 1 glyphs are
// pictures in their own size. With the default count, images 0 to 3 exist.
ZBitmapFontSource Source(int kind, int base, std::vector<std::string> lettersUtf8, std::vector<int32_t> images,
                         std::vector<int32_t> widths, int imageCount = 4) {
    ZBitmapFontSource s;
    s.m_Kind = kind;
    s.m_BaseFace = base;
    for (const std::string& l : lettersUtf8) s.m_Letters.push_back(vld::Utf8ToCp932(l));
    s.m_Images = std::move(images);
    s.m_Widths = std::move(widths);
    s.m_FontImages = SolidImages(imageCount, 20, 10, 0xFF00FF00);
    return s;
}

// At size 28 a full-width letter measures 28 x 28 and a half-width one 14 x 28, the base of most
// numbers below.
ZLetterStyle Style(const std::string& textUtf8, int font, int size = 28) {
    ZLetterStyle s;
    s.m_Text = vld::Utf8ToCp932(textUtf8);
    s.m_Font = font;
    s.m_Size = size;
    return s;
}

TEST(FontSet, FaceNamesByFontNumber) {
    ZZftFile fonts;
    fonts.SetTextFont(vld::Utf8ToCp932("IPAPGothic"));
    // Base face 1 gives font 2 the name of face 1, while 7 is no fixed face and so ends at the
    // text font.
    fonts.AddFont(Source(0, 1, {}, {}, {}));  // font 2, base face 1
    fonts.AddFont(Source(0, 7, {}, {}, {}));  // font 3, base face 7
    struct Case { int font; const char* face; } cases[] = {
        {0, "ＭＳ ゴシック"}, {1, "ＭＳ 明朝"}, {-1, "IPAPGothic"}, {-5, "IPAPGothic"},
        {2, "ＭＳ 明朝"},     {3, "IPAPGothic"}, {4, "IPAPGothic"},
    };
    for (const Case& c : cases) EXPECT_EQ(fonts.FaceName(c.font), vld::Utf8ToCp932(c.face)) << c.font;
}

TEST(FontSet, MeasuresFaceAndBitmapLetters) {
    ZZftFile fonts;
    // Covers each way a glyph can lack something: a width of -1, no width at all (b), and an image
    // index past the end (c).
    fonts.AddFont(Source(0, 1, {"あ", "a", "い", "b", "c"}, {0, 1, 2, 3, 9}, {500, -1, -1}));
    fonts.AddFont(Source(1, 0, {"x"}, {2}, {}));
    // The kind is -1 for a letter measured in a face, otherwise the kind of its bitmap font. Sizes
    // are held between 1 and kMaxLetterSize, as the last two cases show.
    struct Case { const char* text; int font; int size; int w, h, kind; } cases[] = {
        {"あ", 0, 28, 28, 28, -1},  {"A", 0, 28, 14, 28, -1},   {"漢", 1, 28, 28, 28, -1},
        {"あ", 2, 28, 14, 28, 0},   // 500 per mille
        {"a", 2, 28, 14, 28, 0},    {"い", 2, 28, 28, 28, 0},    // default widths
        {"b", 2, 20, 10, 20, 0},    // no #FTP value: the default width
        {"c", 2, 28, 14, 28, -1},   // image 9 is past the font's four images: missing
        {"う", 2, 28, 28, 28, -1},  // missing letter: measured in the base face
        {"x", 3, 28, 20, 10, 1},    // a picture glyph measures its image
        {"x", 4, 28, 14, 28, -1},   // past the loaded fonts: the text font
        {"あ", 0, 0, 1, 1, -1},     {"あ", 0, 100000, kMaxLetterSize, kMaxLetterSize, -1},
    };
    for (const Case& c : cases) {
        // Starting values that no case expects, so an output left unwritten fails the comparison.
        int32_t w = -1, h = -1, kind = -9;
        fonts.MeasureText(Style(c.text, c.font, c.size), w, h, kind);
        EXPECT_EQ(std::tuple(w, h, kind), std::tuple(c.w, c.h, c.kind)) << c.text << " font " << c.font;
    }
}

TEST(FontSet, MissingLetterIsDrawnWithTheBaseFace) {
    ZZftFile fonts;
    fonts.AddFont(Source(0, 1, {"あ"}, {0}, {}));
    auto render = [&](int font) {
        // A new surface for each font, larger than the letter, lets the pixels be compared as a
        // whole.
        CSurface32 glyphs(40, 40);
        int32_t w, h;
        fonts.DrawText(glyphs, Style("う", font), w, h);
        EXPECT_EQ(std::pair(w, h), std::pair(28, 28));
        return std::vector<uint32_t>(glyphs.Pixels(), glyphs.Pixels() + 40 * 40);
    };
    std::vector<uint32_t> viaBitmap = render(2), mincho = render(1), gothic = render(0);
    EXPECT_EQ(viaBitmap, mincho);
    // Without this the equality above would prove nothing: blank or identical faces would pass it
    // too.
    EXPECT_NE(mincho, gothic);
}

TEST(FontSet, MeasureGdiCutsAtLineFeedAndWidensItalic) {
    ZZftFile fonts;
    int32_t w = -1, h = -1;
    EXPECT_EQ(fonts.MeasureGdi(w, h, Style("", 0)), 1);
    EXPECT_EQ(std::pair(w, h), std::pair(0, 0));
    // Only AB counts, two half-width letters of 14; the three letters after the line feed would
    // have made 84.
    EXPECT_EQ(fonts.MeasureGdi(w, h, Style("AB\nあああ", 0)), 0);
    EXPECT_EQ(std::pair(w, h), std::pair(28, 28));
    ZLetterStyle italic = Style("A", 0);
    italic.m_Italic = true;
    fonts.MeasureGdi(w, h, italic);
    EXPECT_EQ(w, 14 + 7);
}

TEST(FontSet, LaterGlyphEntryWinsAndMissingValuesAreMinusOne) {
    ZZftFile fonts;
    // The second あ replaces the whole entry of the first: image 3 with no width, not image 3 with
    // the earlier width of 100.
    fonts.AddFont(Source(0, 0, {"あ", "A", "あ", "z"}, {1, 2, 3}, {100}));
    struct Case { const char* text; int image, width; } cases[] = {
        {"あ", 3, -1}, {"A", 2, -1}, {"z", -1, -1}, {"い", -1, -1}, {"", -1, -1},
        {"あい", 3, -1},  // the run's first letter
    };
    for (const Case& c : cases) {
        int32_t image, width;
        fonts.FindGlyph(2, vld::Utf8ToCp932(c.text), image, width);
        EXPECT_EQ(std::pair(image, width), std::pair(c.image, c.width)) << c.text;
    }
    int32_t image, width;
    fonts.FindGlyph(0, "A", image, width);  // not a bitmap font
    EXPECT_EQ(image, -1);
    // Letters that share a first byte share a bucket but not an entry.
    fonts.AddGlyph(2, vld::Utf8ToCp932("ぃ"), 0, 250);
    // In CP932 あ is 82 A0 and ぃ is 82 A1, so adding the one must not disturb the other.
    fonts.FindGlyph(2, vld::Utf8ToCp932("あ"), image, width);
    EXPECT_EQ(image, 3);
}

bool g_ReaderCalled = false;
// The file name picks the outcome: "missing" fails, "pic" gives a picture font, and other names a
// mask font.
bool FakeReader(const std::string& name, ZBitmapFontSource& out) {
    g_ReaderCalled = true;
    if (name.find("missing") != std::string::npos) return false;
    out = Source(name.find("pic") != std::string::npos ? 1 : 0, 0, {"A"}, {0}, {1000});
    return true;
}

TEST(FontSet, AddLoadTakesZftFilesInOrder) {
    SetFontDefinitionReader(FakeReader);
    ZZftFile fonts;
    CErrorLog::Clear();
    g_ReaderCalled = false;
    // A name without the .zft extension is refused with 1 and logged before the reader is asked. A
    // reader that fails gives 2, success 0.
    EXPECT_EQ(fonts.AddLoad("font\\a.png"), 1);
    EXPECT_FALSE(g_ReaderCalled);
    EXPECT_EQ(CErrorLog::LastMessage(), "ZZftFile::AddLoad()");
    EXPECT_EQ(fonts.AddLoad("missing.zft"), 2);
    // The extension is compared without case.
    EXPECT_EQ(fonts.AddLoad("mask.ZFT"), 0);
    EXPECT_EQ(fonts.AddLoad("pic.zft"), 0);
    // The failed loads took no font number, so the mask font is 2 and the picture font 3.
    EXPECT_EQ(fonts.BitmapFontCount(), 2);
    int32_t w, h, kind;
    fonts.MeasureText(Style("A", 2), w, h, kind);
    EXPECT_EQ(kind, 0);
    fonts.MeasureText(Style("A", 3), w, h, kind);
    EXPECT_EQ(kind, 1);
    SetFontDefinitionReader(nullptr);
    // The built-in reader: a file that is not there adds nothing.
    EXPECT_EQ(fonts.AddLoad("no-such-folder\\none.zft"), 2);
    EXPECT_EQ(fonts.BitmapFontCount(), 2);
}

std::unique_ptr<ZFontImages> FakeImages(ZScriptFile&) { return SolidImages(2, 20, 10, 0xFFFFFFFF); }

TEST(FontSet, ReadsTheFontKeysOfAZftFile) {
    ZScriptFile file;
    // Fractions are cut, not rounded: 1.9 becomes 1 for both the base face and the second image.
    ASSERT_TRUE(file.LoadFromMemory("f.zft", vld::Utf8ToCp932("#FTT = 0\r\n#FSF = 1.9\r\n"
                                                              "$FTL = \"あ\", \"Ab\", \"い\"\r\n"
                                                              "#FTG = 0, 1.9\r\n#FTP = 500\r\n")));
    SetFontImagesLoader(FakeImages);
    ZBitmapFontSource source;
    ReadFontDefinition(file, source);
    // Reset here because the second read below needs to run without a loader.
    SetFontImagesLoader(nullptr);
    EXPECT_EQ(source.m_Kind, 0);
    EXPECT_EQ(source.m_BaseFace, 1);
    EXPECT_EQ(source.m_Letters, (std::vector<std::string>{vld::Utf8ToCp932("あ"), "Ab", vld::Utf8ToCp932("い")}));
    EXPECT_EQ(source.m_Images, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(source.m_Widths, (std::vector<int32_t>{500}));
    ZZftFile fonts;
    fonts.AddFont(std::move(source));
    // "Ab" is kept whole in the source but found by its first letter. い has no third image, so it
    // falls back to the face.
    struct Case { const char* text; int w, kind; } cases[] = {{"あ", 14, 0}, {"A", 14, 0}, {"い", 28, -1}};
    for (const Case& c : cases) {
        int32_t w, h, kind;
        fonts.MeasureText(Style(c.text, 2), w, h, kind);
        EXPECT_EQ(std::pair(w, kind), std::pair(c.w, c.kind)) << c.text;
    }
    // Without a CG loader the font has no images: every letter falls back.
    ZBitmapFontSource bare;
    ReadFontDefinition(file, bare);
    fonts.AddFont(std::move(bare));
    int32_t w, h, kind;
    fonts.MeasureText(Style("あ", 3), w, h, kind);
    EXPECT_EQ(std::pair(w, kind), std::pair(28, -1));
}

TEST(FontSet, DrawTextScalesMaskGlyphsAndBitmapTextDrawsPictures) {
    ZZftFile fonts;
    fonts.AddFont(Source(0, 0, {"A"}, {0}, {500}));
    fonts.AddFont(Source(1, 0, {"A"}, {0}, {}));
    CSurface32 glyphs(200, 200);
    ZLetterStyle mask = Style("A", 2, 20);
    // Quality 1 doubles the glyph: 500 per mille of size 20 is 10 x 20, drawn as 20 x 40. The 20 x
    // 10 image is stretched to fill it.
    mask.m_Quality = 1;
    int32_t w, h;
    fonts.DrawText(glyphs, mask, w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(20, 40));
    EXPECT_EQ(glyphs.GetPixel(19, 39), 0xFF00FF00u);
    EXPECT_EQ(glyphs.GetPixel(20, 0), 0u);

    CSurface32 target(40, 40);
    // The picture keeps its 20 x 10 whatever the letter size, so it covers x 5 to 24 and y 6 to
    // 15. The pixels tested are its corners and their neighbours outside.
    fonts.DrawBitmapText(target, Style("A", 3), 5, 6);
    EXPECT_EQ(target.GetPixel(5, 6), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(24, 15), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(4, 6), 0u);
    EXPECT_EQ(target.GetPixel(25, 16), 0u);
}

}  // namespace
