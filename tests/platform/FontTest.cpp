/*
 * Checks font lookup, measuring and drawing against the IPA faces. Make turns a UTF-8 face name
 * into CP932 and creates a Font, and Canvas gives it a four-byte-per-pixel buffer to draw in. The
 * tests then read the blue byte back as coverage, as sums, ink boxes or single rows. The exact
 * file names, widths and stored picture need those fonts to be installed.
 */
#include "platform/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/Encoding.h"

namespace {

using vld::Font;
using vld::FontSpec;

// A failed Create is reported but the font is still returned, since the fatal ASSERT macros work
// only in functions returning void.
Font Make(const std::string& faceUtf8, int height, bool bold = false, bool italic = false,
          bool underline = false, bool strike = false) {
    FontSpec spec;
    spec.face = vld::Utf8ToCp932(faceUtf8);
    spec.height = height;
    spec.bold = bold;
    spec.italic = italic;
    spec.underline = underline;
    spec.strikeOut = strike;
    Font f;
    EXPECT_TRUE(f.Create(spec)) << faceUtf8;
    return f;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
// returned.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A B,G,R,A buffer with the blue byte read back as coverage.
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int width, int height, uint8_t fill = 0) : w(width), h(height), px(size_t(width) * height * 4, fill) {}
    void Draw(const Font& f, const std::string& utf8, int x = 0, int y = 0) {
        f.DrawCoverage(px.data(), w, h, w * 4, x, y, vld::Utf8ToCp932(utf8));
    }
    // There is no range check; callers must keep x and y inside the canvas.
    int Blue(int x, int y) const { return px[(size_t(y) * w + x) * 4]; }
    long Sum() const {
        long s = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s += Blue(x, y);
        return s;
    }
    // The rows/columns that hold any coverage.
    void InkBox(int& x0, int& y0, int& x1, int& y1) const {
        // On an empty canvas x1 and y1 stay -1, left of and above x0 and y0. Otherwise all four
        // are inclusive. Any non-zero fill would count as ink, so use it on canvases filled with
        // 0.
        x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Blue(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
};

TEST(Font, WindowsNamesResolveToTheIpaFaces) {
    struct Case { const char* face; const char* file; } cases[] = {
        {"ＭＳ ゴシック", "ipag.ttf"}, {"ＭＳ 明朝", "ipam.ttf"},
        {"ＭＳ Ｐゴシック", "ipagp.ttf"}, {"ＭＳ Ｐ明朝", "ipamp.ttf"},
        {"IPAGothic", "ipag.ttf"}, {"IPAゴシック", "ipag.ttf"},
    };
    for (const Case& c : cases) EXPECT_EQ(BaseName(Make(c.face, 28).FilePath()), c.file) << c.face;
}

TEST(Font, ExtentsAreIntegerAdvancesByTheCellHeight) {
    // Half-width letters take half the cell: "あA漢" is 28 + 14 + 28 = 70. An empty text still has
    // the full height. Heights of 0 and below act as 1, and 100000 is held at kMaxFontHeight.
    struct Case { const char* face; const char* text; int size, w, h; } cases[] = {
        {"IPAGothic", "あ", 28, 28, 28},       {"IPAGothic", "A", 28, 14, 28},
        {"IPAGothic", "漢", 28, 28, 28},       {"ＭＳ ゴシック", "あA漢", 28, 70, 28},
        {"ＭＳ 明朝", "ｱ", 28, 14, 28},        {"ＭＳ ゴシック", "", 28, 0, 28},
        {"ＭＳ ゴシック", "あ", 0, 1, 1},       {"ＭＳ ゴシック", "あ", -30, 1, 1},
        {"ＭＳ ゴシック", "あ", 100000, vld::kMaxFontHeight, vld::kMaxFontHeight},
        // synthetic bold widens each letter; italic keeps the advances
        {"ＭＳ ゴシック", "AA", 28, 28, 28},
    };
    for (const Case& c : cases) {
        Font f = Make(c.face, c.size);
        // Starting at -1 shows up a call that leaves its results unwritten.
        int w = -1, h = -1;
        f.TextExtent(vld::Utf8ToCp932(c.text), w, h);
        EXPECT_EQ(w, c.w) << c.face << " " << c.text << " " << c.size;
        EXPECT_EQ(h, c.h) << c.face << " " << c.text << " " << c.size;
    }
    int w, h;
    // Bold adds one pixel to each letter: 2 * (14 + 1) = 30. The plain ASCII text needs no
    // conversion, as it is the same in CP932.
    Make("ＭＳ ゴシック", 28, true).TextExtent("AA", w, h);
    EXPECT_EQ(w, 30);
    Make("ＭＳ ゴシック", 28, false, true).TextExtent("AA", w, h);
    EXPECT_EQ(w, 28);
}

TEST(Font, LetterMissingFromTheFaceComesFromAJapaneseFace) {
    Font latin = Make("DejaVu Sans", 28);
    // The test means something only if the Latin face was really found; a Japanese substitute
    // would hold the letter itself.
    ASSERT_NE(BaseName(latin.FilePath()).find("DejaVu"), std::string::npos) << latin.FilePath();
    int w = 0, h = 0;
    latin.TextExtent(vld::Utf8ToCp932("あ"), w, h);
    EXPECT_GT(w, 20);  // a full-width letter, not the narrow missing-glyph box
    Canvas c(64, 40);
    c.Draw(latin, "あ");
    // As much ink as 40 fully covered pixels, so a blank cell fails.
    EXPECT_GT(c.Sum(), 255 * 40);
}

TEST(Font, DrawWritesCoverageInBlueOverAnOpaqueBox) {
    Font f = Make("ＭＳ ゴシック", 28);
    Canvas c(80, 40, 0x77);
    c.Draw(f, "A", 2, 3);
    int x0, y0, x1, y1;
    // The background box 14 x 28 at (2, 3) is cleared; outside it stays.
    EXPECT_EQ(c.px[(size_t(3) * 80 + 2) * 4 + 3], 0);
    // The box covers columns 2 to 15 and rows 3 to 30, so column 16 and row 31 are the first that
    // must keep 0x77.
    EXPECT_EQ(c.px[(size_t(3) * 80 + 16) * 4], 0x77);
    EXPECT_EQ(c.px[(size_t(31) * 80 + 2) * 4], 0x77);
    // Green, red and alpha stay 0 inside the box.
    for (int y = 3; y < 31; ++y)
        for (int x = 2; x < 16; ++x)
            for (int k = 1; k < 4; ++k) ASSERT_EQ(c.px[(size_t(y) * 80 + x) * 4 + k], 0);
    // InkBox would take the 0x77 filling for ink, so the letter is drawn again on an empty canvas.
    Canvas clean(80, 40);
    clean.Draw(f, "A", 2, 3);
    clean.InkBox(x0, y0, x1, y1);
    EXPECT_GE(x0, 2);
    EXPECT_LT(x1, 16);
    EXPECT_GE(y0, 3);
    EXPECT_LT(y1, 31);
    // The top of the A may fall on either side of the middle after rounding, so ink in one of two
    // columns is enough.
    EXPECT_EQ(clean.Blue((x0 + x1) / 2, y0 + 1) > 0 || clean.Blue((x0 + x1) / 2 + 1, y0 + 1) > 0, true);
}

TEST(Font, UnderlineAndStrikeOutSpanTheExtent) {
    Canvas plain(60, 30), under(60, 30), strike(60, 30);
    plain.Draw(Make("ＭＳ ゴシック", 28), "ああ");
    under.Draw(Make("ＭＳ ゴシック", 28, false, false, true), "ああ");
    strike.Draw(Make("ＭＳ ゴシック", 28, false, false, false, true), "ああ");
    // Finds the first row whose 56 columns, two letters of 28, are all fully covered, or -1. The
    // plain text must give -1, or a row found later could belong to the letters and not to a line.
    auto fullRow = [](const Canvas& c, int from, int to) {
        for (int y = from; y < to; ++y) {
            bool full = true;
            for (int x = 0; x < 56; ++x) full = full && c.Blue(x, y) == 255;
            if (full) return y;
        }
        return -1;
    };
    EXPECT_EQ(fullRow(plain, 0, 28), -1);
    int u = fullRow(under, 0, 28), s = fullRow(strike, 0, 28);
    EXPECT_GT(u, 24);  // below the baseline
    EXPECT_GT(s, 8);   // through the middle
    EXPECT_LT(s, 22);
    // Column 56 is the first after the text; the canvas is 60 wide to leave room for this check.
    EXPECT_EQ(under.Blue(56, u), 0);  // not past the extent
}

TEST(Font, BoldAndItalicChangeTheInk) {
    Canvas plain(40, 30), bold(40, 30), italic(40, 30);
    plain.Draw(Make("ＭＳ ゴシック", 28), "l");
    bold.Draw(Make("ＭＳ ゴシック", 28, true), "l");
    italic.Draw(Make("ＭＳ ゴシック", 28, false, true), "l");
    EXPECT_GT(bold.Sum(), plain.Sum() * 5 / 4);
    // The stem leans: its top stands right of its bottom.
    auto lean = [](const Canvas& c) {
        int x0, y0, x1, y1;
        c.InkBox(x0, y0, x1, y1);
        // The first column with at least half coverage, or the canvas width if the row has none.
        // Subtracting a low row's column from a high row's gives 0 for an upright stem and a
        // positive number for one leaning right.
        auto left = [&](int y) { int x = 0; while (x < c.w && c.Blue(x, y) < 128) ++x; return x; };
        return left(y0 + 2) - left(y1 - 6);
    };
    EXPECT_EQ(lean(plain), 0);
    EXPECT_GE(lean(italic), 2);
}

TEST(Font, DrawingOutsideTheBufferIsClipped) {
    Font f = Make("ＭＳ ゴシック", 200);
    // No pixel is compared: the point is to get through without touching memory outside the 20 x
    // 20 buffer, with the text partly over it or far away. The null buffer below must be survived
    // too.
    for (auto [x, y] : {std::pair{-150, -150}, {5, 5}, {-5, 3}, {1000, 1000}}) {
        Canvas c(20, 20);
        c.Draw(f, "漢字A", x, y);
    }
    Canvas c(20, 20);
    f.DrawCoverage(nullptr, 20, 20, 80, 0, 0, "A");
}

// A rendered letter against the stored picture (blue byte, one hex digit per
// pixel, coverage / 17): a change of rasteriser or face shows here.
TEST(Font, RenderedLetterMatchesTheStoredPicture) {
    Canvas c(28, 28);
    c.Draw(Make("ＭＳ ゴシック", 28), "あ");
    std::ifstream in(std::string(VLD_SOURCE_DIR) + "/tests/platform/FontGlyph28.txt");
    ASSERT_TRUE(in) << "missing fixture";
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(line);
    ASSERT_EQ(rows.size(), 28u);
    int bad = 0;
    std::ostringstream got;
    for (int y = 0; y < 28; ++y) {
        ASSERT_EQ(rows[y].size(), 28u);
        for (int x = 0; x < 28; ++x) {
            // A hex digit times 17 spreads 0 to 15 over 0 to 255: 8 becomes 136 and F becomes 255.
            // Differences up to 40 are let through.
            int want = std::stoi(std::string(1, rows[y][x]), nullptr, 16) * 17;
            if (std::abs(c.Blue(x, y) - want) > 40) ++bad;
            // Adding 8 rounds to the nearest digit, so 136 prints as 8. On failure the drawn
            // letter appears in the stored file's format.
            got << "0123456789ABCDEF"[c.Blue(x, y) / 17 > 15 ? 15 : (c.Blue(x, y) + 8) / 17];
        }
        got << "\n";
    }
    // Up to 8 of the 784 pixels may be further off.
    EXPECT_LE(bad, 8) << got.str();
}

TEST(Font, FontListIsJapaneseCp932SortedAndUnique) {
    std::vector<std::string> names = vld::ListFontFaces();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Comparing neighbours finds every duplicate only because the list is sorted.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (const char* want : {"ＭＳ ゴシック", "ＭＳ 明朝", "IPAゴシック", "IPA明朝"})
        EXPECT_NE(std::find(names.begin(), names.end(), vld::Utf8ToCp932(want)), names.end()) << want;
    // Latin-only families are not Japanese fonts.
    EXPECT_EQ(std::find(names.begin(), names.end(), std::string("DejaVu Sans")), names.end());
}

}  // namespace
