/*
 * Exercises ZCellControl without animation scripts: loading and sharing images, cell ids and
 * growth, range checks, colour factors, fades, clips, and pixel work between images. A typical
 * test builds its own control, gives images to cells, clears m_Tiles, runs one operation and then
 * compares cell fields or the marked screen area. Clearing just before the operation matters,
 * because the set-up calls can mark tiles as well. Tiles are 40 x 40 pixels, so the expected dirty
 * rectangles are the touched area rounded outward to multiples of 40.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../core/DataFileFixture.h"
#include "LayerTestUtil.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "layer/CellControl.h"
#include "platform/ErrorLog.h"

namespace {

// Appends the value lowest byte first, whatever the byte order of the host: 0x80112233 becomes 33
// 22 11 80.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An uncompressed .zga of w x h pixels, all `pixel`.
std::string Zga(int w, int h, uint32_t pixel) {
    // The header is six 32-bit words, 24 bytes, and the pixels follow at once. The fifth word is
    // the pixel size in bytes, so a 4 x 3 picture gives 4 * 3 * 4 = 48 and a file of 72 bytes.
    std::string out;
    for (uint32_t v : {0u, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0u, static_cast<uint32_t>(w * h * 4), 0u})
        Put32(out, v);
    for (int i = 0; i < w * h; ++i) Put32(out, pixel);
    return out;
}

// Derives from the data file fixture, which supplies Put, and not from CellTest. It therefore
// brings its own cell screen, which lives as long as one test.
class CellFiles : public DataFileTest {
protected:
    ScopedCellScreen m_Screen;
};

TEST_F(CellFiles, ImagesFromOneFileShareOnePlaneUntilTheLastLetsGo) {
    Put("pic.zga", Zga(4, 3, 0x80112233u));
    ZCellControl cc;
    ASSERT_EQ(cc.AddCgs(3, 0), 0);
    cc.SetCgFile(0, "pic.zga");
    cc.SetCgFile(1, "pic.zga");
    ASSERT_NE(cc.GetCg(0)->m_Plane, nullptr);
    EXPECT_EQ(cc.GetCg(0)->m_Plane, cc.GetCg(1)->m_Plane);
    EXPECT_EQ(cc.GetCg(1)->m_Width, 4);
    EXPECT_TRUE(cc.GetCg(1)->m_Plane->HasAlpha());
    // A weak pointer watches the plane without owning it. A shared pointer here would keep the
    // plane alive and the last check, after both images are cleared, could not succeed.
    std::weak_ptr<CSurface32> plane = cc.GetCg(0)->m_Plane;
    cc.ClearCg(0);
    EXPECT_EQ(cc.GetCg(0)->m_Plane, nullptr);
    ASSERT_FALSE(plane.expired());
    // (3, 2) is the last pixel of the 4 x 3 picture, so the remaining image still reads the whole
    // plane after the other one let go.
    EXPECT_EQ(cc.GetCgPixel(1, 3, 2), 0x80112233u);
    cc.ClearCg(1);
    EXPECT_TRUE(plane.expired());

    // A missing picture is reported; images of the same name share its empty plane.
    ScopedLogCapture log;
    cc.SetCgFile(0, "none.bmp");
    cc.SetCgFile(1, "none.bmp");
    EXPECT_TRUE(log.Contains("none.bmp"));
    // Two null pointers would also compare equal, so this line proves sharing just together with
    // the plane being there; the next line checks that no pixels can be reached through it.
    EXPECT_EQ(cc.GetCg(0)->m_Plane, cc.GetCg(1)->m_Plane);
    EXPECT_EQ(cc.GetCgPixels(0, nullptr, nullptr, nullptr), nullptr);
    // An empty name loads nothing (it would share a plane owned by one image).
    cc.MakeSolidCg(2, 2, 2, 0xFF0000FFu, false);
    cc.SetCgFile(0, "");
    EXPECT_EQ(cc.GetCg(0)->m_Plane, nullptr);
}

TEST_F(CellFiles, RawPixelsAreReadWithCheckedSizes) {
    std::string bytes;
    // Six pixels of 4 bytes make a file of 24 bytes, exactly one 3 x 2 image.
    for (uint32_t p : {1u, 2u, 3u, 4u, 5u, 6u}) Put32(bytes, p);
    Put("raw.bin", bytes);
    ZCellControl cc;
    cc.AddCgs(1, 0);
    struct Case {
        int w, h;
        bool ok;
    };
    // 4 x 2 needs 32 bytes and the file has 24. -3 x -2 has the fitting product 6, so the sides
    // must be checked one by one and not just their product. The good case comes first: the
    // refusals after it also show that a failed load leaves no pixels of the earlier picture
    // behind.
    for (const Case& c : {Case{3, 2, true}, Case{4, 2, false}, Case{0, 2, false}, Case{-3, -2, false},
                          Case{16384, 16384, false}, Case{70000, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Each case opens the file anew, so that no read position is carried over from the case
        // before.
        ZResourceFile file;
        ASSERT_EQ(file.Read("raw.bin"), 0);
        EXPECT_EQ(cc.LoadCgRaw(0, c.w, c.h, true, file), c.ok);
        EXPECT_EQ(cc.GetCg(0)->HasPixels(), c.ok);
        // Pixel (2, 1) in rows of 3 is number 1 * 3 + 2 = 5 counted from 0, which holds the value
        // 6.
        if (c.ok) EXPECT_EQ(cc.GetCgPixel(0, 2, 1), 6u);
    }
}

TEST_F(CellTest, NewCellsTakeTheSmallestFreeIds) {
    ZCellControl cc;
    cc.AddCells(1, 0);
    cc.AddCells(1, 7);
    cc.AddCells(1, 0);
    // The cells had ids 1, 2 and 3. Removing group 7 takes the middle one, so the cell with id 3
    // moves to index 1 and keeps its id: an index may change, an id does not.
    cc.RemoveCellGroup(7);
    ASSERT_EQ(cc.CellCount(), 2);
    EXPECT_EQ(cc.GetCellId(0), 1);
    EXPECT_EQ(cc.GetCellId(1), 3);
    // The result is the index of the new cell, 2. Its id is also 2, the gap left by the removed
    // cell; with 1, 2 and 3 taken, the next cell gets 4.
    EXPECT_EQ(cc.AddCells(1, 0), 2);
    EXPECT_EQ(cc.GetCellId(2), 2);
    cc.AddCells(1, 0);
    EXPECT_EQ(cc.GetCellId(3), 4);
    EXPECT_EQ(cc.FindCellById(3), 1);
    EXPECT_EQ(cc.FindCellById(9), -1);
    // The remaining cells are all in group 0, so 1 is the smallest group number free.
    EXPECT_EQ(cc.NewCellGroup(), 1);
    // Asking beyond the count creates nothing; setting does.
    EXPECT_EQ(cc.GetCellId(10), 0);
    EXPECT_EQ(cc.CellCount(), 4);
    cc.SetCellVisible(10, false);
    EXPECT_EQ(cc.CellCount(), 11);
    EXPECT_EQ(cc.GetCellId(10), 11);  // ids 5 to 11 for cells 4 to 10
    EXPECT_EQ(cc.AddCells(0, 0), -1);
}

TEST_F(CellTest, CellAndImageNumbersFromScriptsAreChecked) {
    ZCellControl cc;
    ScopedLogCapture log;
    const std::string badCell = JP("不適切なアニメ・ハンドルが指定されています.");
    cc.SetCellPos(-1, 5, 5);
    EXPECT_TRUE(log.Contains(badCell));
    log.Clear();
    cc.SetCellVisible(ZCellControl::kMaxCells, true);  // beyond the cap: no allocation
    EXPECT_TRUE(log.Contains(badCell));
    EXPECT_EQ(cc.CellCount(), 0);
    // A request above the cap is refused as a whole; the counts below stay 0 instead of being
    // filled up to the limit.
    EXPECT_EQ(cc.AddCells(ZCellControl::kMaxCells + 1, 0), -1);
    EXPECT_EQ(cc.AddCgs(ZCellControl::kMaxCgs + 1, 0), -1);
    EXPECT_EQ(cc.CellCount(), 0);
    EXPECT_EQ(cc.CgCount(), 0);
    log.Clear();
    cc.AddCells(1, 0);
    cc.SetCellCg(0, 0);  // no image 0
    cc.SetCgPixel(3, 0, 0, 1);
    // An odd starting value shows that a refused size query leaves the caller's variable
    // untouched.
    int w = -7;
    cc.GetCgSize(-1, &w, nullptr);
    EXPECT_EQ(w, -7);
    // One line for each of the three bad image numbers: 0 and 3 while there are no images, and -1.
    // Adding the cell logs nothing.
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(cc.GetCellCg(0), nullptr);
    // This message goes to CErrorLog, not to the captured log. Checking that it is absent first
    // ties it to the DrawInsert call that follows.
    EXPECT_EQ(CErrorLog::LastMessage().find("start_index"), std::string::npos);
    EXPECT_EQ(cc.DrawInsert(1, 1, 0), 0);
    EXPECT_NE(CErrorLog::LastMessage().find("start_index"), std::string::npos);
}

TEST_F(CellTest, AlphaAndFadeGiveTheCombinedFactor) {
    struct Case {
        const char* what;
        int alpha1, alpha2;  // 255: off
        uint32_t color, inverse;
        bool any;
    };
    // Strengths are limited to 0 to 255 and repeated in each colour channel. 128 gives 0x80 with
    // the inverse 255 - 128 = 0x7F. Two strengths multiply: 128 * 128 / 255 is about 64, 0x40.
    // With alpha 2 on, the inverse is 0, so nothing of the background is let through.
    const std::vector<Case> cases = {
        {"alpha 128", 128, 255, 0x808080, 0x7F7F7F, true},
        {"full strength", 255, 255, 0xFFFFFF, 0, false},
        {"above full", 300, 255, 0xFFFFFF, 0, false},
        {"negative is 0", -5, 255, 0, 0xFFFFFF, true},
        {"alpha 2 covers what lies below", 128, 128, 0x404040, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZCellControl cc;
        // The control has no cells yet; setting the alpha creates cell 0, which is why GetCellInfo
        // can be dereferenced below.
        cc.SetCellAlpha(0, c.alpha1);
        cc.SetCellAlpha2(0, c.alpha2);
        const ZCellInfo& info = *cc.GetCellInfo(0);
        EXPECT_EQ(info.m_Color, c.color);
        EXPECT_EQ(info.m_InvColor, c.inverse);
        EXPECT_EQ(info.m_AnyFactor, c.any);
    }
}

TEST_F(CellTest, FadesStepOncePerFrameAndStopAtFull) {
    ZCellControl cc;
    cc.AddCgs(1, 0);
    cc.MakeSolidCg(0, 8, 8, 0xFFFFFFFFu, false);
    // The fade is set on the image before the cells receive it, because a cell copies the image's
    // defaults at that moment. Both cells thus start at level 200.
    cc.SetCgFade(0, 200, 40);
    cc.AddCells(2, 0);
    cc.SetCellCg(0, 0);
    cc.SetCellCg(1, 0);
    // Changes the step of this cell alone; the image and the other cell keep 40.
    cc.GetCellInfo(1)->m_FadeStep = -150;
    const ZCellInfo& up = *cc.GetCellInfo(0);
    const ZCellInfo& down = *cc.GetCellInfo(1);
    struct Frame {
        int up;
        bool upOn;
        int down;
        bool downOn;
    };
    // Upward 200 + 40 = 240, then 280 is cut to 255 and the fade turns off. Downward 200 - 150 =
    // 50, then -100 is cut to 0 and the fade stays on. In the third frame the upward fade is over,
    // so the mark comes from the cell held at 0.
    for (const Frame& f : {Frame{240, true, 50, true}, Frame{255, false, 0, true}, Frame{255, false, 0, true}}) {
        m_Tiles.Clear();
        cc.UpdateCells();
        EXPECT_EQ(up.m_FadeLevel, f.up);
        EXPECT_EQ(up.m_FadeOn, f.upOn);
        EXPECT_EQ(down.m_FadeLevel, f.down);
        EXPECT_EQ(down.m_FadeOn, f.downOn);
        // A running fade marks its cell; a fade down stays on at 0.
        EXPECT_TRUE(m_Tiles.IsTileDirty(0, 0));
    }
    EXPECT_EQ(up.m_Color, 0xFFFFFFu);
    EXPECT_EQ(down.m_Color, 0u);
}

TEST_F(CellTest, GivingACellAnImageTakesTheImageDefaults) {
    ZCellControl cc;
    cc.AddCgs(2, 0);
    cc.MakeSolidCg(0, 10, 10, 0xFF00FF00u, false);
    cc.GetCg(0)->m_Default.m_X = 3;
    cc.SetCgDrawMode(0, 1);
    cc.AddCells(1, 0);
    cc.SetCellPos(0, 50, 60);
    cc.SetCellAlpha(0, 100);
    // The image's defaults replace the position (50, 60) with (3, 0) and set the mode, while the
    // alpha given to the cell survives.
    cc.SetCellCg(0, 0);
    const ZCellInfo& info = *cc.GetCellInfo(0);
    EXPECT_EQ(info.m_X, 3);
    EXPECT_EQ(info.m_Y, 0);
    EXPECT_EQ(info.m_Mode, 1);
    EXPECT_TRUE(info.m_Alpha1On);  // the cell's own
    // The explicit position is applied after the defaults, so 70 wins over the image's 3.
    cc.SetCellCgPos(0, 0, 70, 80);
    EXPECT_EQ(info.m_X, 70);
    // -1 hides the image and keeps the record; the image count changes nothing.
    cc.SetCellCg(0, -1);
    EXPECT_EQ(cc.GetCellCg(0), nullptr);
    EXPECT_EQ(info.m_X, 70);
    EXPECT_EQ(info.m_Alpha1, 100);
    cc.SetCellCg(0, 0);
    // With two images the valid numbers are 0 and 1. The number 2 is refused and the cell keeps
    // image 0.
    cc.SetCellCg(0, 2);
    EXPECT_EQ(cc.GetCellCgIndex(0), 0);
}

TEST_F(CellTest, ClipsFollowTheLayerOffsetAndRemovingOneRedraws) {
    ZCellControl cc;
    cc.AddCgs(1, 0);
    cc.MakeSolidCg(0, 100, 100, 0xFF000000u, false);
    cc.AddCells(1, 0);
    cc.SetCellCg(0, 0);
    cc.SetOffset(10, 20);
    // Given relative to the layer and stored in screen coordinates. A new offset moves the stored
    // clip by the difference, 20 to the right here, so the offsets do not add up.
    const VRect clip{0, 0, 30, 30};
    cc.SetCellClip(0, &clip);
    EXPECT_EQ(cc.GetCellInfo(0)->m_Clip, (VRect{10, 20, 40, 50}));
    cc.SetOffset(30, 20);
    EXPECT_EQ(cc.GetCellInfo(0)->m_Clip, (VRect{30, 20, 60, 50}));
    m_Tiles.Clear();
    cc.SetCellClip(0, nullptr);
    EXPECT_FALSE(cc.GetCellInfo(0)->m_ClipOn);
    // The whole cell (30,20)-(130,120) comes back.
    EXPECT_TRUE(m_Tiles.IsTileDirty(3, 2));
    EXPECT_TRUE(m_Tiles.IsTileDirty(0, 0));
}

TEST_F(CellTest, ACellWhoseImageGoesShowsNothingAndIsRedrawn) {
    ZCellControl cc;
    cc.AddCgs(1, 0);
    cc.AddCgs(1, 4);
    cc.MakeSolidCg(0, 10, 10, 0xFF0000FFu, false);
    cc.MakeSolidCg(1, 10, 10, 0xFF00FF00u, false);
    cc.AddCells(2, 0);
    cc.SetCellCgPos(0, 1, 200, 200);
    cc.SetCellCg(1, 0);
    m_Tiles.Clear();
    cc.RemoveCgGroup(4);
    EXPECT_EQ(cc.CgCount(), 1);
    EXPECT_EQ(cc.GetCellCg(0), nullptr);
    EXPECT_EQ(cc.GetCellCgIndex(1), 0);
    // The mark covers the place of the cell that lost its image. Cell 1 at the origin keeps image
    // 0 and is not marked.
    EXPECT_EQ(DirtyRects(), (std::vector<VRect>{{200, 200, 240, 240}}));
    EXPECT_EQ(cc.NewCgGroup(), 1);
    cc.FreeCgs();
    EXPECT_EQ(cc.GetCellCg(1), nullptr);
}

TEST_F(CellTest, PixelOperationsUseImageCoordinatesAndMarkWhatChanged) {
    ZCellControl cc;
    cc.AddCgs(2, 0);
    cc.MakeSolidCg(0, 40, 40, 0, false);
    const VRect part{10, 10, 20, 20};
    cc.SetCgSourceRect(0, &part);
    cc.SetCgPixel(0, 0, 0, 0x12345678u);
    // Image coordinates start at the corner of the source rectangle, so (0, 0) lands on (10, 10)
    // of the plane.
    EXPECT_EQ(cc.GetCg(0)->m_Plane->GetPixel(10, 10), 0x12345678u);
    VRect rect;
    int w = 0, h = 0;
    EXPECT_NE(cc.GetCgPixels(0, &w, &h, &rect), nullptr);
    EXPECT_EQ(rect, part);
    cc.MakeSolidCg(1, 200, 100, 0xFF000000u, false);
    EXPECT_EQ(cc.GetCgPlane(1, &w, &h, &rect), cc.GetCg(1)->m_Plane.get());
    EXPECT_EQ(rect, (VRect{0, 0, 200, 100}));
    cc.AddCells(1, 0);
    cc.SetCellCgPos(0, 1, 100, 0);
    m_Tiles.Clear();
    const VRect from{0, 0, 5, 5};
    cc.BltCgToCg(0, &from, 1, 90, 50);  // the destination area (90,50)-(95,55) of the image
    EXPECT_EQ(cc.GetCgPixel(1, 90, 50), 0x12345678u);
    // The cell stands at x = 100, so the written area is (190,50)-(195,55) on screen, inside the
    // single tile (160,40)-(200,80). Marking the whole image would give a far larger rectangle.
    EXPECT_EQ(DirtyRects(), (std::vector<VRect>{{160, 40, 200, 80}}));
    m_Tiles.Clear();
    cc.UpdateDerivedCg(1, false, 0, 0);  // not derived: nothing
    EXPECT_TRUE(DirtyRects().empty());
}

TEST_F(CellTest, DerivedStretchedAndCopiedImages) {
    ZCellControl cc;
    cc.AddCgs(5, 0);
    cc.MakeSolidCg(0, 40, 10, 0xFF336699u, true);  // the bar
    cc.MakeSolidCg(1, 20, 10, 0xFF000000u, true);  // an opaque mask of half its width
    cc.MakeDerivedCg(2, 0, 1);
    cc.AddCells(1, 0);
    cc.SetCellCgPos(0, 2, 100, 100);
    m_Tiles.Clear();
    cc.UpdateDerivedCg(2, false, 0, 0);
    EXPECT_EQ(cc.GetCgPixel(2, 5, 5), 0xFF336699u);
    EXPECT_EQ(cc.GetCgPixel(2, 30, 5) >> 24, 0u);  // right of the mask: cleared
    // The cell covers (100,100)-(140,110), which widens to these tile borders.
    EXPECT_EQ(DirtyRects(), (std::vector<VRect>{{80, 80, 160, 120}}));

    // A stretch into an image with a source rectangle marks the written part in
    // the image's own coordinates.
    cc.MakeSolidCg(3, 100, 100, 0, false);
    const VRect window{50, 50, 100, 100};
    cc.SetCgSourceRect(3, &window);
    cc.SetCellCgPos(0, 3, 0, 0);
    m_Tiles.Clear();
    const VRect to{0, 0, 10, 10};
    cc.StretchCgToCg(0, nullptr, 3, &to);
    EXPECT_EQ(cc.GetCgPixel(3, 5, 5), 0xFF336699u);
    // The stretch wrote to (50,50)-(60,60) of the plane, so plane pixel (5, 5) is still empty.
    // Marking by plane coordinates would have hit the tile at (40,40) instead of the one at the
    // origin.
    EXPECT_EQ(cc.GetCg(3)->m_Plane->GetPixel(5, 5), 0u);
    EXPECT_EQ(DirtyRects(), (std::vector<VRect>{{0, 0, 40, 40}}));

    // A copy takes the image (its source rectangle), not the whole plane.
    cc.CopyCg(4, 3);
    EXPECT_EQ(cc.GetCg(4)->m_Width, 50);
    EXPECT_EQ(cc.GetCgPixel(4, 9, 9), 0xFF336699u);
    EXPECT_EQ(cc.GetCgPixel(4, 10, 10), 0u);

    struct Align {
        int h, v, x, y;
    };
    // Image 4 is 50 x 50. Value 0 puts the near edge on the point, 1 the centre (10 - 25 = -15, 20
    // - 25 = -5), and 2 the far edge (10 - 50 = -40). A vertical value of 7 acts like the far edge
    // too: 20 - 50 = -30.
    for (const Align& a : {Align{0, 0, 10, 20}, Align{1, 1, -15, -5}, Align{2, 7, -40, -30}}) {
        cc.AlignCg(4, a.h, a.v, 10, 20);
        EXPECT_EQ(cc.GetCg(4)->m_OffsetX, a.x);
        EXPECT_EQ(cc.GetCg(4)->m_OffsetY, a.y);
    }
}

TEST_F(CellTest, TextImagesOfTheSameRunAreCopiedAndMayFadeIn) {
    ZCellControl cc;
    cc.AddCgs(2, 0);
    ZLetterStyle run;
    run.m_Text = "A";
    run.m_Size = 20;
    run.m_FadeIn = true;
    cc.MakeTextCg(0, run);
    cc.MakeTextCg(1, run);
    const ZCell& first = *cc.GetCg(0);
    const ZCell& copy = *cc.GetCg(1);
    ASSERT_TRUE(first.HasPixels());
    EXPECT_TRUE(first.m_IsText);
    EXPECT_FALSE(copy.m_IsText);
    // Equal pixels in separate planes: unlike images loaded from one file, drawing into one text
    // image cannot alter the other.
    EXPECT_NE(first.m_Plane, copy.m_Plane);
    EXPECT_EQ(copy.m_Width, first.m_Width);
    EXPECT_EQ(0, std::memcmp(first.m_Plane->Pixels(), copy.m_Plane->Pixels(), first.m_Plane->ByteSize()));
    EXPECT_TRUE(copy.m_Plane->HasAlpha());
    // The copy must carry the fade as well as the pixels. A cell given this image starts invisible
    // at 0 and, gaining 32 a frame, is full after eight frames, when 256 is cut to 255.
    EXPECT_TRUE(copy.m_Default.m_FadeOn);
    EXPECT_EQ(copy.m_Default.m_FadeLevel, 0);
    EXPECT_EQ(copy.m_Default.m_FadeStep, 32);
}

}  // namespace
