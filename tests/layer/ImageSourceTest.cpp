// Image specs and the CG definition keys: the parser's table, what a spec
// does to images, and the order and cut-short rules of the CG keys.
#include "layer/ImageSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer/CellControl.h"
#include "platform/ErrorLog.h"
#include "script/ScriptFile.h"
#include "text/FontSet.h"
#include "tests/layer/LayerBaseFixture.h"

namespace {

using layertest::Bmp;

TEST(ParseImageSpec, OptionsBodiesAndSolidPlanes) {
    vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
    // g_System is shared by the whole test program, so the size is put back at the end. The 640 x
    // 480 set below is what the table expects wherever a spec gives no size, file specs included.
    const int savedW = g_System.ScreenWidth, savedH = g_System.ScreenHeight;
    g_System.ScreenWidth = 640;
    g_System.ScreenHeight = 480;
    // Mode is 0 without an option, 1 for '+' and 2 for '-'. The key kind is 0 for none, 1 for '@'
    // with a pixel position and 2 for '&' with a colour.
    struct Case {
        std::string spec;  // UTF-8
        int mode, keyKind, keyX, keyY;
        uint32_t keyColor;
        std::string file;  // UTF-8; "" for a solid plane
        bool solid;
        int w, h;
        uint32_t color;
        bool alpha;
    };
    // Blanks inside numbers are dropped ("1 2 , 3" gives 12 and 3), and a missing y is 0. A key
    // colour is read blue first but a plane colour red first, so &0000FF and <10*10:FF0000 both
    // give 0x00FF0000. The last number of a plane is its alpha: 128 becomes the top byte 0x80,
    // while 300 does not fit a byte and leaves no alpha. A key in front of a solid plane loses its
    // kind, though its colour is still stored.
    const std::vector<Case> cases = {
        {"bg.bmp", 0, 0, 0, 0, 0, "bg.bmp", false, 640, 480, 0, false},
        {":+:bg.bmp", 1, 0, 0, 0, 0, "bg.bmp", false, 640, 480, 0, false},
        {"| - :bg.bmp", 2, 0, 0, 0, 0, "bg.bmp", false, 640, 480, 0, false},
        {":@0,0:bg.bmp", 0, 1, 0, 0, 0, "bg.bmp", false, 640, 480, 0, false},
        {":@ 1 2 , 3 :bg.bmp", 0, 1, 12, 3, 0, "bg.bmp", false, 640, 480, 0, false},
        {":@7:bg.bmp", 0, 1, 7, 0, 0, "bg.bmp", false, 640, 480, 0, false},
        // The key's first pair is blue: 0000FF is pure red.
        {":&0000FF:bg.bmp", 0, 2, 0, 0, 0x00FF0000u, "bg.bmp", false, 640, 480, 0, false},
        {":& 00 FF 00:bg.bmp", 0, 2, 0, 0, 0x0000FF00u, "bg.bmp", false, 640, 480, 0, false},
        {":&12:bg.bmp", 0, 2, 0, 0, 0, "bg.bmp", false, 640, 480, 0, false},
        // The option sits between the directory and the file name.
        {"cg\\chara\\:-:face.bmp", 2, 0, 0, 0, 0, "cg\\chara\\face.bmp", false, 640, 480, 0, false},
        {"cg/:+ ignored:a.zga", 1, 0, 0, 0, 0, "cg/a.zga", false, 640, 480, 0, false},
        {"C:\\games\\a.bmp", 0, 0, 0, 0, 0, "C:\\games\\a.bmp", false, 640, 480, 0, false},
        // Double-byte names: 0x5C and 0x7C as second bytes are no separators.
        {"ソフト\\表示.bmp", 0, 0, 0, 0, 0, "ソフト\\表示.bmp", false, 640, 480, 0, false},
        {"ソ:+:ポ.bmp", 0, 0, 0, 0, 0, "ソ:+:ポ.bmp", false, 640, 480, 0, false},
        {"画像\\|+:ポ.bmp", 1, 0, 0, 0, 0, "画像\\ポ.bmp", false, 640, 480, 0, false},
        {":", 0, 0, 0, 0, 0, "", false, 640, 480, 0, false},
        // Solid planes.
        {"<", 0, 0, 0, 0, 0, "", true, 640, 480, 0, false},
        {"<100", 0, 0, 0, 0, 0, "", true, 100, 480, 0, false},
        {"<10*20", 0, 0, 0, 0, 0, "", true, 10, 20, 0, false},
        {"<10*10:FF0000", 0, 0, 0, 0, 0, "", true, 10, 10, 0x00FF0000u, false},
        {"<10*10:FF0000:128", 0, 0, 0, 0, 0, "", true, 10, 10, 0x80FF0000u, true},
        {":&0000FF:<10*10:FF0000:128", 0, 0, 0, 0, 0x00FF0000u, "", true, 10, 10, 0x80FF0000u, true},
        {"<:0:>", 0, 0, 0, 0, 0, "", true, 640, 480, 0, false},
        {"<1 6*8:00 11 22:300", 0, 0, 0, 0, 0, "", true, 16, 8, 0x00001122u, false},
        {"<5*5;00FF00", 0, 0, 0, 0, 0, "", true, 5, 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        ZImageSpec s;
        // The conversion matters for the double-byte rows: in CP932 the second byte of ソ is 0x5C,
        // a backslash, and that of ポ is 0x7C, a bar. Those bytes do not occur inside the UTF-8
        // form, so unconverted text would not test the byte scan.
        ASSERT_TRUE(ParseImageSpec(vld::Utf8ToCp932(c.spec), s));
        EXPECT_EQ(s.m_DrawMode, c.mode);
        EXPECT_EQ(s.m_KeyKind, c.keyKind);
        EXPECT_EQ(s.m_KeyX, c.keyX);
        EXPECT_EQ(s.m_KeyY, c.keyY);
        EXPECT_EQ(s.m_KeyColor, c.keyColor);
        EXPECT_EQ(s.m_FileName, vld::Utf8ToCp932(c.file));
        EXPECT_EQ(s.m_Solid, c.solid);
        EXPECT_EQ(s.m_SolidWidth, c.w);
        EXPECT_EQ(s.m_SolidHeight, c.h);
        EXPECT_EQ(s.m_SolidColor, c.color);
        EXPECT_EQ(s.m_Alpha, c.alpha);
    }
    g_System.ScreenWidth = savedW;
    g_System.ScreenHeight = savedH;
}

TEST(ParseImageSpec, ABadOptionIsLoggedWithTheWholeSpec) {
    vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
    // Three different mistakes: an unknown option letter, an unknown sign after a bar that follows
    // a directory, and an option whose closing colon is missing.
    for (const char* spec : {":x:bg.bmp", "dir\\|*:a.bmp", ":+bg.bmp"}) {
        SCOPED_TRACE(spec);
        // A new capture for each spec keeps the message of an earlier one from satisfying the
        // check below.
        ScopedLogCapture log;
        ZImageSpec s;
        EXPECT_FALSE(ParseImageSpec(spec, s));
        EXPECT_TRUE(log.Contains(JP("画像の読み込みオプションに誤りがあります.") + spec));
    }
}

class ApplySpec : public LayerScreenTest {};

TEST_F(ApplySpec, KeysModesSharedPlanesAndRefusedSizes) {
    // Red, blue, green columns.
    Put("k.bmp", Bmp(3, 1, [](int x, int) { return x == 0 ? 0xFF0000u : x == 1 ? 0x0000FFu : 0x00FF00u; }));
    ZCellControl cc;
    cc.AddCgs(6, 0);
    // The result is the size of the picture. Images 0 and 1 both receive it from this one call.
    EXPECT_EQ(ApplyImageSpec(0, 2, ":&0000FF:k.bmp", cc), (std::pair<int, int>{3, 1}));
    const ZCell* a = cc.GetCg(0);
    const ZCell* b = cc.GetCg(1);
    ASSERT_TRUE(a->HasPixels());
    EXPECT_EQ(a->m_Plane, b->m_Plane);  // one file, one plane
    EXPECT_TRUE(a->m_ColorKey && b->m_ColorKey);
    // The key 0000FF names red, so red must match and blue must not. Reading the pairs in the
    // other order would turn both results round.
    EXPECT_TRUE(a->m_Plane->IsKey(0xFFFF0000u));
    EXPECT_FALSE(a->m_Plane->IsKey(0xFF0000FFu));

    // A name alone: no key, even though the loader keyed the top-left pixel.
    ApplyImageSpec(2, -1, "k.bmp", cc);
    EXPECT_FALSE(cc.GetCg(2)->m_ColorKey);
    EXPECT_EQ(cc.GetCg(2)->m_Default.m_Mode, 0);
    // Pixel (1, 0) lies in the blue column, so the key becomes blue instead of the red at the top
    // left.
    ApplyImageSpec(3, -1, "|@1,0:k.bmp", cc);
    EXPECT_TRUE(cc.GetCg(3)->m_ColorKey);
    EXPECT_TRUE(cc.GetCg(3)->m_Plane->IsKey(0x0000FFu));
    ApplyImageSpec(3, -1, ":+:k.bmp", cc);
    EXPECT_EQ(cc.GetCg(3)->m_Default.m_Mode, 1);

    EXPECT_EQ(ApplyImageSpec(4, 5, "<4*2:112233:128", cc), (std::pair<int, int>{4, 2}));
    // (3, 1) is the last pixel of the 4 x 2 plane, so the fill has to reach the far corner. Alpha
    // 128 is the 0x80 in front of the colour.
    EXPECT_EQ(cc.GetCg(4)->m_Plane->GetPixel(3, 1), 0x80112233u);
    EXPECT_TRUE(cc.GetCg(4)->m_Plane->HasAlpha());
    EXPECT_FALSE(cc.GetCg(4)->m_ColorKey);

    // Sides beyond the surface cap, or 0, are refused before anything is made.
    for (const char* spec : {"<20000*10", "<10*4294967295", "<0*5"}) {
        SCOPED_TRACE(spec);
        ScopedLogCapture log;
        // A pair of zeros is the answer for a refused spec. 4294967295 is beyond a signed 32-bit
        // int, so the size check must not see it wrapped to a negative or small number.
        EXPECT_EQ(ApplyImageSpec(5, -1, spec, cc), (std::pair<int, int>{0, 0}));
        EXPECT_FALSE(cc.GetCg(5)->HasPixels());
        EXPECT_FALSE(log.Lines().empty());
    }
    // A malformed spec changes nothing.
    EXPECT_EQ(ApplyImageSpec(4, -1, ":?:k.bmp", cc), (std::pair<int, int>{0, 0}));
    // The width is still that of the 4 x 2 solid plane put into image 4 above.
    EXPECT_EQ(cc.GetCg(4)->m_Width, 4);
}

// Each test writes its definition into the fixture's folder and reads it back through the real
// file loader. The images collect in m_Cells, so a test that loads more than once has to free them
// in between.
class CgDefinition : public LayerScreenTest {
protected:
    // Loads a definition file from its lines and reads its CG keys.
    void Load(const std::vector<std::string>& lines, int extra = 0) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        Put("d/def.zan", text);
        // A failed ASSERT leaves this helper but not the calling test, whose own checks then run
        // against whatever m_Cells holds.
        ASSERT_TRUE(m_File.Load("d/def.zan"));
        LoadCgDefinition(m_File, m_Cells, extra);
    }
    // An image that is missing or has no source rectangle gives four times -1, which equals none
    // of the expected rectangles, so the comparison fails without a null pointer being followed.
    VRect Source(int cg) {
        const ZCell* image = m_Cells.GetCg(cg);
        return image && image->m_HasSourceRect ? image->m_SourceRect : VRect{-1, -1, -1, -1};
    }
    ZScriptFile m_File;
    ZCellControl m_Cells;
};

// The lines of the file are deliberately out of sequence: the outcome follows from the order in
// which the keys are read, not from where they stand. Several keys claim the same image, and the
// later read replaces the earlier.
TEST_F(CgDefinition, KeysApplyInTheirOrderAndTheLastRecordWins) {
    Put("d/p.bmp", Bmp(8, 4, [](int x, int y) { return static_cast<uint32_t>(x * 16 + y); }));
    Load({
        "#EFC = 1, 5, 6, 3, 4, 255, 0, 16",  // read last, applied last: image 1 is an effect
        "#ALL = 2, 0",
        "#RNG = 2, 0, 1, 1, 3, 3,  4, 0, 0, 0, 1, 1",
        "#UNT = 0, 0, 2, 2",  // images 0..3: 4 x 2 pieces
        "#DIV = 0, 0, 1, 1, 2, 2, 2, 1,  5, 0, 0, 0, 1, 1, 1, 1",
        "$CGF = \"p.bmp\"",
        "#POS = 3, 7, 8",
        "#SFT = 4, 2, -1, -2",
        "#ALN = 5, 1, 1, 2, 10, 10",
    });
    // The highest image number named is 5, by #DIV and #ALN, which makes six images.
    ASSERT_EQ(m_Cells.CgCount(), 6);
    // #UNT over #DIV for 0 and 1; #EFC over #UNT for 1.
    EXPECT_EQ(Source(0), (VRect{0, 0, 4, 2}));
    EXPECT_TRUE(m_Cells.GetCg(1)->m_PlaneLess);
    // The 5 comes from #EFC and replaces the width 4 that the #UNT piece had.
    EXPECT_EQ(m_Cells.GetCg(1)->m_Width, 5);
    EXPECT_EQ(m_Cells.GetCg(1)->m_Default.m_Mode, 3);
    EXPECT_EQ(m_Cells.GetCg(1)->m_Default.m_EffectValue, 4);
    // The record's 255, 0, 16 are red, green and blue; 16 is the 0x10 in the lowest byte.
    EXPECT_EQ(m_Cells.GetCg(1)->m_Default.m_FillColor, 0x00FF0010u);
    // #ALL after #RNG: the whole picture again.
    EXPECT_FALSE(m_Cells.GetCg(2)->m_HasSourceRect);
    EXPECT_EQ(m_Cells.GetCg(2)->m_Width, 8);
    // The last of the 2 x 2 pieces: 8 / 2 = 4 wide and 4 / 2 = 2 high, so it starts at (4, 2).
    EXPECT_EQ(Source(3), (VRect{4, 2, 8, 4}));
    EXPECT_EQ(m_Cells.GetCg(3)->m_OffsetX, 7);
    EXPECT_EQ(m_Cells.GetCg(3)->m_OffsetY, 8);
    // #RNG, then #SFT over images 4 and 5.
    EXPECT_EQ(Source(4), (VRect{0, 0, 1, 1}));
    EXPECT_EQ(m_Cells.GetCg(4)->m_OffsetX, -1);
    EXPECT_EQ(m_Cells.GetCg(4)->m_OffsetY, -2);
    // #DIV piece 1 x 1 at (0, 0), aligned: half its width (0) and all its height.
    EXPECT_EQ(Source(5), (VRect{0, 0, 1, 1}));
    // #ALN is read after #SFT and sets the offset anew: x is 10 - 1 / 2 = 10 and y is 10 - 1 = 9.
    // Had the shift of (-1, -2) been added on top, the result would be 9 and 7.
    EXPECT_EQ(m_Cells.GetCg(5)->m_OffsetX, 10);
    EXPECT_EQ(m_Cells.GetCg(5)->m_OffsetY, 9);
    // The directory of the definition file prefixes the specs.
    EXPECT_EQ(m_Cells.GetCg(0)->m_Name, "d/p.bmp");
}

TEST_F(CgDefinition, AGroupCutShortAndBadRecords) {
    Put("d/p.bmp", Bmp(4, 4, [](int, int) { return 0x123456u; }));
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int extra;
        int images;
        int offsetX;  // of image 0
        bool beyondRange = false;  // the reader says a place or size is out of range
    };
    // Gives the last field of the rows below a readable name; rows that leave it out expect no
    // range message.
    constexpr bool far = true;
    // A short group ends the reading but keeps what was applied before it: the short #RNG stops
    // #ALL from making its image, and the offset 5 shows that #ALN, which would have set 1, was
    // not reached. In the row of skipped records 65536 * 65536 is 2^32, which is 0 in 32 bits, and
    // just "1, 0" of #ALL counts, giving images 0 and 1. The kept #RNG is 268435456 - 268419072 =
    // 16384 on each side; #ALN then takes that width off its x.
    const std::vector<Case> cases = {
        {"no $CGF: no image, not even #EFC", {"#EFC = 0, 1, 1, 0, 0, 0, 0, 0"}, 2, 0, 0},
        {"$CGF alone: the extra images", {"$CGF = \"p.bmp\""}, 3, 3, 0},
        {"a short #RNG: nothing is made", {"$CGF = \"p.bmp\"", "#ALL = 0, 0", "#RNG = 1, 0, 0, 0, 1"}, 0, 0, 0},
        {"a short #SFT: #POS stays, #ALN is not read",
         {"$CGF = \"p.bmp\"", "#ALL = 0, 0", "#POS = 0, 5, 5", "#SFT = 0, 1, 9", "#ALN = 0, 1, 0, 0, 1, 1"}, 0, 1, 5},
        {"#UNT with 0 columns, a spec index beyond $CGF, a first beyond the cap: skipped",
         {"$CGF = \"p.bmp\"", "#UNT = 0, 0, 0, 2,  0, 0, 2, -2,  0, 0, 65536, 65536,  2147483647, 0, 2, 2",
          "#RNG = 0, 1, 0, 0, 1, 1", "#ALL = -1, 0,  1, 0"},
         0, 2, 0},
        // Rectangles whose width or height does not fit an int, and places
        // whose sums with a width would not: the record or group is refused.
        {"#RNG height from a bottom cut to INT_MIN", {"$CGF = \"p.bmp\"", "#RNG = 0, 0, 0, 2, 0, -9111113111"}, 0, 0, 0,
         far},
        {"#RNG width from a left cut to INT_MIN", {"$CGF = \"p.bmp\"", "#RNG = 0, 0, -9999999999, 0, 0, 0"}, 0, 0, 0,
         far},
        {"#RNG from -2000000000 to 2000000000",
         {"$CGF = \"p.bmp\"", "#RNG = 0, 0, -2000000000, 0, 2000000000, 1"}, 0, 0, 0, far},
        {"#RNG at the edges of the coordinate range, as large as a picture can be, is kept",
         {"$CGF = \"p.bmp\"", "#RNG = 0, 0, -268435456, 268419072, -268419072, 268435456",
          "#ALN = 0, 1, 2, 2, -268435456, 0"},
         0, 1, -268435456 - 16384},
        // A button shaped by it would need a mask byte for each of 2^56 pixels.
        {"#RNG larger than a picture can be", {"$CGF = \"p.bmp\"", "#RNG = 0, 0, 0, 0, 268435456, 16384"}, 0, 0, 0,
         far},
        {"#DIV pieces taller than a picture can be", {"$CGF = \"p.bmp\"", "#DIV = 0, 0, 0, 0, 1, 16385, 1, 1"}, 0, 0,
         0, far},
        {"#DIV with a piece as wide as INT_MIN",
         {"$CGF = \"p.bmp\"", "#DIV = 0, 0, 0, 0, -2147483648, 1, 1, 1", "#ALN = 0, 1, 2, 0, 0, 0"}, 0, 0, 0, far},
        {"#EFC as wide as INT_MAX",
         {"$CGF = \"p.bmp\"", "#EFC = 0, 2147483647, 1, 0, 0, 0, 0, 0", "#ALN = 0, 1, 2, 0, -2, 0"}, 0, 0, 0, far},
        {"#EFC one beyond the range", {"$CGF = \"p.bmp\"", "#EFC = 0, 268435457, 1, 0, 0, 0, 0, 0"}, 0, 0, 0, far},
        {"#ALN to INT_MIN less a width", {"$CGF = \"p.bmp\"", "#ALL = 0, 0", "#ALN = 0, 1, 2, 0, -2147483648, 0"}, 0,
         1, 0, far},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // m_Cells lives through the whole loop, so images of the previous row would otherwise be
        // counted in this one.
        m_Cells.FreeCgs();
        CErrorLog::Clear();
        ScopedLogCapture log;
        Load(c.lines, c.extra);
        EXPECT_EQ(m_Cells.CgCount(), c.images);
        // Rows that expect no images have no image 0 to ask.
        if (c.images > 0) {
            EXPECT_EQ(m_Cells.GetCg(0)->m_OffsetX, c.offsetX);
        }
        // Compared both ways: records that are merely short or skipped must not produce the range
        // message either.
        EXPECT_EQ(log.Contains(JP("の座標か大きさが範囲外です")), c.beyondRange);
    }
}

}  // namespace

namespace {

TEST_F(CgDefinition, BitmapFontsTakeTheirImagesFromTheCgKeys) {
    // The left half is white and the right half black, so the two 4 x 4 pieces cut by #UNT can be
    // told apart by one pixel.
    Put("d/font.bmp", Bmp(8, 4, [](int x, int) { return x < 4 ? 0xFFFFFFu : 0x000000u; }));
    // Has to come before ReadFontDefinition, which gets the font's images through the installed
    // loader.
    InstallFontImagesLoader();
    Put("d/f.zft", "$CGF = \"font.bmp\"\r\n#UNT = 0, 0, 2, 1\r\n#FTT = 1\r\n");
    ASSERT_TRUE(m_File.Load("d/f.zft"));
    ZBitmapFontSource source;
    ReadFontDefinition(m_File, source);
    // Taken out again ahead of the ASSERT, which would leave the test at once on failure. The
    // images already read stay usable afterwards.
    SetFontImagesLoader(nullptr);
    ASSERT_NE(source.m_FontImages, nullptr);
    EXPECT_EQ(source.m_FontImages->ImageCount(), 2);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(source.m_FontImages->GetCgSize(1, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    // Two images are numbered 0 and 1, so 2 is the first number past the end.
    EXPECT_FALSE(source.m_FontImages->GetCgSize(2, w, h));
    CSurface32 target(4, 4);
    source.m_FontImages->BltCg(0, target, 0, 0);
    EXPECT_EQ(target.GetPixel(3, 3) & 0x00FFFFFFu, 0xFFFFFFu);
    source.m_FontImages->BltCg(1, target, 0, 0);
    // The target still held white from image 0, so black here proves that image 1 was drawn over
    // it. The mask leaves the alpha byte out of the comparison.
    EXPECT_EQ(target.GetPixel(3, 3) & 0x00FFFFFFu, 0u);
}

}  // namespace
