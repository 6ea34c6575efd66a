/*
 * Checks what DrawCells leaves on a 32-bit screen: the pixel arithmetic of the draw and effect
 * modes, the stacking order by priority, hidden cells, and redraws limited to dirty tiles. A test
 * fills a ZCellControl with images and cells, marks tiles, draws, and then compares single pixels
 * or, for the partial redraw, the whole picture. The control and the fixture share m_Tiles:
 * changing a cell marks tiles there, and DrawCells paints where tiles are marked but leaves the
 * marks in place. Tests that redraw a chosen part therefore clear the tiles first, after the
 * control is set up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LayerTestUtil.h"
#include "core/Log.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"

namespace {

constexpr uint32_t kBack = 0xFF404040u;
// The top byte is 0, so a plain copy shows in the screen's alpha byte as well, while blending and
// adding keep the FF of kBack.
constexpr uint32_t kSprite = 0x00C08020u;

// Draws the control once over the whole screen.
void DrawAll(ZCellControl& cc, CSurface32& screen, ZDirtyTiles& tiles) {
    tiles.MarkAll();
    DrawCells(cc, screen, tiles);
    // DrawCells leaves the marks standing, so they are cleared here; otherwise the next partial
    // draw would repaint these tiles too.
    tiles.Clear();
}

struct ModeCase {
    const char* what;
    std::function<void(ZCellControl&)> setUp;  // image 0 shown by cell 0 at (0, 0)
    uint32_t inside;                           // pixel (1, 1)
    // Null means that drawing must log nothing. A text is UTF-8 here and is converted to code page
    // 932 before it is compared.
    const char* kitError = nullptr;
};

TEST_F(CellTest, EachDrawModeGivesItsPixels) {
    auto solid = [](uint32_t pixel, bool alpha) {
        // The closures capture by value because they run later, in the case loop, when these
        // parameters no longer exist.
        return [=](ZCellControl& cc) { cc.MakeSolidCg(0, 4, 4, pixel, alpha); };
    };
    auto with = [](std::function<void(ZCellControl&)> first, std::function<void(ZCellControl&)> then) {
        // The comma operator runs first before then, so a later step can override or refine what
        // an earlier one set; nested calls build longer chains.
        return [=](ZCellControl& cc) { first(cc), then(cc); };
    };
    auto mode = [](int m) { return [=](ZCellControl& cc) { cc.SetCgDrawMode(0, m); }; };
    auto alpha = [](int a) { return [=](ZCellControl& cc) { cc.SetCellAlpha(0, a); }; };
    auto keyed = [](ZCellControl& cc) {
        cc.SetCgKeyEnabled(0, true);
        // The key equals the sprite's own colour, so every pixel of a solid sprite is skipped and
        // the background must show through.
        cc.SetCgKeyColor(0, kSprite);
    };
    auto effect = [](int m, int value, uint32_t color) {
        return [=](ZCellControl& cc) {
            // An image without pixels of its own works on the screen below it. It has no plane to
            // take a size from, so the source rectangle gives the 4 x 4 area.
            cc.MakeEmptyCg(0);
            const VRect r{0, 0, 4, 4};
            cc.SetCgSourceRect(0, &r);
            cc.SetCgDrawMode(0, m);
            // The value is the block size in mode 4, and the colour is what modes 0 to 2 fill
            // with, add or subtract.
            cc.SetCgFill(0, value, color);
        };
    };
    // Sums and differences are clamped per channel. Adding C08020 to 404040 gives 100, C0, 60,
    // stored as FFC060; subtracting it gives 00, 00, 20. With alpha 128 the sprite is halved to
    // 604010 first, so subtracting leaves 00, 00, 30. The alpha plane lands exactly halfway,
    // 806030, whereas the plain blend gives 7F5F2F because its two weights add up to 255, not 256.
    const std::vector<ModeCase> cases = {
        {"normal: a copy", solid(kSprite, false), kSprite},
        {"normal, key pixels skipped", with(solid(kSprite, false), keyed), kBack},
        // (s x 128 + d x 127) >> 8 per channel; the screen keeps its alpha.
        {"normal with alpha 128: a blend", with(solid(kSprite, false), alpha(128)), 0xFF7F5F2Fu},
        {"add", with(solid(kSprite, false), mode(1)), 0xFFFFC060u},
        {"add, key pixels skipped", with(with(solid(kSprite, false), mode(1)), keyed), kBack},
        // The image times 128/256 first, then added.
        {"add with alpha 128", with(with(solid(kSprite, false), mode(1)), alpha(128)), 0xFFA08050u},
        {"add with alpha 128 takes each pixel from its place",
         with(with(with(solid(kSprite, false), mode(1)), alpha(128)),
              [](ZCellControl& cc) { cc.SetCgPixel(0, 1, 1, 0x00804020u); }),
         0xFF806050u},
        {"subtract", with(solid(kSprite, false), mode(2)), 0xFF000020u},
        {"subtract with alpha 128", with(with(solid(kSprite, false), mode(2)), alpha(128)), 0xFF000030u},
        // A plane with alpha is alpha-blended whatever the mode.
        {"alpha plane in add mode", with(solid(0x80000000u | kSprite, true), mode(1)), 0xFF806030u},
        // Alpha 2 darkens the image and covers what lies below.
        {"alpha 2 of 128", with(solid(kSprite, false), [](ZCellControl& cc) { cc.SetCellAlpha2(0, 128); }),
         0xFF604010u},
        {"unknown draw mode", with(solid(kSprite, false), mode(7)), kBack, "ZCell::Draw　不明な描画モード"},
        {"fill", effect(0, 0, 0x00102030u), 0x00102030u},
        // Black at alpha 128 darkens; it is not keyed away.
        {"black fill with alpha 128", with(effect(0, 0, 0), alpha(128)), 0xFF1F1F1Fu},
        {"add a colour", effect(1, 0, 0x00102030u), 0xFF506070u},
        {"add a colour at alpha 128", with(effect(1, 0, 0x00102030u), alpha(128)), 0xFF485058u},
        {"subtract a colour", effect(2, 0, 0x00102030u), 0xFF302010u},
        {"invert", effect(3, 0, 0), 0xFFBFBFBFu},
        {"mosaic of block 0 does nothing", effect(4, 0, 0), kBack},
        {"unknown effect mode", effect(9, 0, 0), kBack, "ZCell::Draw　不明な効果モード"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_Screen.Use(8, 8);
        CSurface32 screen(8, 8);
        screen.Fill(kBack);
        ZCellControl cc;
        cc.AddCgs(1, 0);
        c.setUp(cc);
        cc.AddCells(1, 0);
        const bool hasAlpha = cc.GetCellInfo(0)->m_Alpha1On || cc.GetCellInfo(0)->m_Alpha2On;
        // A copy, not the pointer: the values from before SetCellCg are needed for the comparison
        // after it.
        const ZCellInfo saved = *cc.GetCellInfo(0);
        cc.SetCellCg(0, 0);
        // SetCellCg keeps the cell's alphas.
        EXPECT_EQ(cc.GetCellInfo(0)->m_Alpha1On || cc.GetCellInfo(0)->m_Alpha2On, hasAlpha);
        EXPECT_EQ(cc.GetCellInfo(0)->m_Color, saved.m_Color);
        // Clearing just before the draw makes the last message belong to the drawing and not to
        // the setup.
        CErrorLog::Clear();
        DrawAll(cc, screen, m_Tiles);
        EXPECT_EQ(screen.GetPixel(1, 1), c.inside) << std::hex << screen.GetPixel(1, 1);
        // Pixel (6, 6) lies outside the 4 x 4 image, so no mode may touch it.
        EXPECT_EQ(screen.GetPixel(6, 6), kBack);
        EXPECT_EQ(CErrorLog::LastMessage(), c.kitError ? vld::Utf8ToCp932(c.kitError) : std::string());
    }
}

TEST_F(CellTest, MosaicBlocksStayAnchoredWhicheverPartIsDrawn) {
    m_Screen.Use(120, 40);
    CSurface32 screen(120, 40);
    // Every pixel encodes its own position, so a wrong result tells which pixel was taken.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) screen.SetPixel(x, y, static_cast<uint32_t>(x << 8 | y));
    // Drawing overwrites the screen, so the expected values come from a copy made beforehand.
    const CSurface32 before = screen;
    ZCellControl cc;
    cc.AddCgs(1, 0);
    cc.MakeEmptyCg(0);
    const VRect r{0, 0, 16, 16};
    cc.SetCgSourceRect(0, &r);
    cc.SetCgDrawMode(0, 4);
    cc.SetCgFill(0, 8, 0);
    cc.AddCells(1, 0);
    cc.SetCellCgPos(0, 0, 36, 4);  // blocks (36..43) and (44..51), across the tile border at 40
    // Setting up the cell has marked tiles as well; without this the first column would be redrawn
    // too.
    m_Tiles.Clear();
    m_Tiles.MarkRect(40, 0, 39, 39);  // the second tile column only
    DrawCells(cc, screen, m_Tiles);
    // Pixel (41, 5) belongs to the block at x 36..43, y 4..11 and takes that block's top left
    // pixel (36, 4), although this lies in the clean first column. Counting blocks from the tile
    // border at 40 would give a different pixel.
    EXPECT_EQ(screen.GetPixel(41, 5), before.GetPixel(36, 4));
    // The block at x 44..51, y 12..19 takes (44, 12).
    EXPECT_EQ(screen.GetPixel(46, 13), before.GetPixel(44, 12));
    EXPECT_EQ(screen.GetPixel(37, 5), before.GetPixel(37, 5));  // outside the dirty tile
}

TEST_F(CellTest, PrioritiesDecideTheDrawOrder) {
    ZCellControl cc;
    cc.AddCgs(3, 0);
    const uint32_t colors[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (int i = 0; i < 3; ++i) cc.MakeSolidCg(i, 10, 10, colors[i], false);
    cc.AddCells(3, 0);
    for (int i = 0; i < 3; ++i) cc.SetCellCg(i, i);
    cc.SetCellZ(0, 5);
    cc.SetCellZ(1, 5);
    cc.SetCellZ(2, 1);
    auto order = [&cc] {
        std::vector<int> cells;
        for (const auto& e : cc.DrawOrder()) cells.push_back(e.second);
        return cells;
    };
    cc.SetDrawOrder(true);
    // Cells are listed from back to front by rising priority. Cell 2 has priority 1 and comes
    // first; cells 1 and 0 share 5, and among equals the higher index is drawn earlier.
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 0}));
    m_Screen.Use(40, 40);
    CSurface32 screen(40, 40);
    DrawAll(cc, screen, m_Tiles);
    EXPECT_EQ(screen.GetPixel(5, 5), colors[0]);  // the lower index lies on top

    // Raised past equal priorities, lowered before them.
    cc.AddCells(1, 0);
    // Cells 0 and 3 get priority 1, cells 1 and 2 get 5. A full sort puts the higher index first
    // in each pair: 3, 0, then 2, 1.
    for (int i = 0; i < 4; ++i) cc.SetCellZ(i, i == 1 || i == 2 ? 5 : 1);
    cc.SortDrawOrder();
    EXPECT_EQ(order(), (std::vector<int>{3, 0, 2, 1}));
    cc.SetCellZ(0, 5);
    EXPECT_EQ(order(), (std::vector<int>{3, 2, 1, 0}));
    // A single move depends on its direction: coming down, cell 0 goes in front of cell 3 in the
    // list, while a full sort would put it behind.
    cc.SetCellZ(0, 1);
    EXPECT_EQ(order(), (std::vector<int>{0, 3, 2, 1}));
    // New cells are drawn last until placed.
    cc.AddCells(1, 0);
    EXPECT_EQ(cc.DrawOrder().back(), (std::pair<int, int>{ZCellControl::kLastPriority, 4}));
}

TEST_F(CellTest, HiddenControlsAndCellsDrawNothingAndOnlyDirtyTilesChange) {
    m_Screen.Use(80, 40);
    CSurface32 screen(80, 40);
    ZCellControl cc;
    cc.AddCgs(1, 0);
    cc.MakeSolidCg(0, 80, 40, 0xFFFFFFFFu, false);
    cc.AddCells(1, 0);
    cc.SetCellCg(0, 0);
    cc.SetVisible(false);
    DrawAll(cc, screen, m_Tiles);
    // The surface starts out as zeros, so 0 means that nothing was drawn.
    EXPECT_EQ(screen.GetPixel(10, 10), 0u);
    cc.SetVisible(true);
    cc.SetCellVisible(0, false);
    DrawAll(cc, screen, m_Tiles);
    EXPECT_EQ(screen.GetPixel(10, 10), 0u);
    cc.SetCellVisible(0, true);
    m_Tiles.Clear();
    // The 5 x 5 mark dirties the whole 40-pixel tile around it. That is why (60, 10) is painted
    // although it lies outside the mark, while (10, 10) in the other tile stays untouched.
    m_Tiles.MarkRect(45, 0, 5, 5);
    DrawCells(cc, screen, m_Tiles);
    EXPECT_EQ(screen.GetPixel(10, 10), 0u);
    EXPECT_EQ(screen.GetPixel(60, 10), 0xFFFFFFFFu);
}

// Two layers' cell controls: a background and sprites drawn in every mode.
struct Scene {
    ZCellControl back, front;

    Scene() {
        back.AddCgs(1, 0);
        back.MakeSolidCg(0, 160, 120, 0, false);
        // The product x * 3 passes 255 from x = 86 on. The carry falls into the alpha byte, which
        // is already FF, so red simply wraps and the picture stays opaque.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                back.SetCgPixel(0, x, y, 0xFF000000u | static_cast<uint32_t>(x * 3 << 16 | y * 2 << 8 | (x ^ y)));
        back.AddCells(1, 0);
        back.SetCellCg(0, 0);

        front.AddCgs(5, 0);
        front.MakeSolidCg(0, 30, 30, 0, true);  // a sprite with alpha
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                front.SetCgPixel(0, x, y, static_cast<uint32_t>((x * 8) << 24 | 0x00F08010u | y));
        front.MakeSolidCg(1, 25, 25, 0x00306090u, false);  // added with a factor
        front.SetCgDrawMode(1, 1);
        front.MakeSolidCg(2, 10, 10, 0x00405060u, false);  // stretched, subtracted with a factor
        front.SetCgDrawMode(2, 2);
        front.MakeEmptyCg(3);  // a translucent black fill
        const VRect fill{0, 0, 50, 30};
        front.SetCgSourceRect(3, &fill);
        // A mosaic reads the screen below it. With 8-pixel blocks starting at (120, 80), each
        // block lies inside one 40-pixel tile, so a partial redraw never samples a clean tile that
        // already holds the finished picture.
        front.MakeEmptyCg(4);  // a mosaic on top, its blocks on the tile grid
        const VRect mosaic{0, 0, 40, 40};
        front.SetCgSourceRect(4, &mosaic);
        front.SetCgDrawMode(4, 4);
        front.SetCgFill(4, 8, 0);
        front.AddCells(5, 0);
        front.SetCellCgPos(0, 0, 30, 25);
        front.SetCellCgPos(1, 1, 70, 30);
        front.SetCellAlpha(1, 160);
        front.SetCellCgPos(2, 2, 5, 60);
        front.SetCellSize(2, 47, 33);
        front.SetCellAlpha(2, 100);
        front.SetCellCgPos(3, 3, 90, 70);
        front.SetCellAlpha(3, 90);
        front.SetCellCgPos(4, 4, 120, 80);
    }
    void Draw(CSurface32& screen, ZDirtyTiles& tiles) {
        // The opaque background goes first: it wipes what the sprites left in the dirty tiles, and
        // the modes that read the screen need it fresh. Both calls rely on the same marks, so the
        // caller clears them afterwards.
        DrawCells(back, screen, tiles);
        DrawCells(front, screen, tiles);
    }
};

TEST_F(CellTest, PartialRedrawGivesThePictureOfAFullRedraw) {
    m_Screen.Use(160, 120);
    Scene scene;
    CSurface32 partial(160, 120);
    m_Tiles.MarkAll();
    scene.Draw(partial, m_Tiles);
    m_Tiles.Clear();

    scene.front.MoveCell(0, 37, 23);
    scene.front.MoveCell(2, -3, 9);
    scene.front.SetCellAlpha(1, 64);
    scene.front.SetCellPos(3, 95, 61);
    // If everything were dirty, the second draw would be a full redraw and the comparison would
    // prove nothing.
    ASSERT_FALSE(m_Tiles.IsAllDirty());
    ASSERT_GT(DirtyRects().size(), 1u);
    scene.Draw(partial, m_Tiles);

    CSurface32 full(160, 120);
    m_Tiles.MarkAll();
    scene.Draw(full, m_Tiles);
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (partial.GetPixel(x, y) != full.GetPixel(x, y) && differing++ < 5)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") " << std::hex << partial.GetPixel(x, y) << " vs "
                              << full.GetPixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(CellTest, ExtremePositionsAndSizesFromScriptsAreHarmless) {
    m_Screen.Use(80, 40);
    CSurface32 screen(80, 40);
    screen.Fill(kBack);
    ZCellControl cc;
    cc.AddCgs(2, 0);
    cc.MakeSolidCg(0, 10, 10, 0xFFFFFFFFu, false);
    cc.MakeEmptyCg(1);
    cc.AddCells(3, 0);
    // The right edge of this 10-pixel image, INT32_MAX + 10, does not fit in an int.
    cc.SetCellCgPos(0, 0, INT32_MAX, INT32_MAX);
    cc.MoveCell(0, INT32_MAX, INT32_MAX);
    cc.SetCellCgPos(1, 0, 5, 5);
    cc.SetCellSize(1, -20, INT32_MAX);
    cc.SetCellCgPos(2, 1, INT32_MIN, 0);
    cc.SetCellSize(2, INT32_MAX, 10);
    cc.SetOffset(INT32_MAX, INT32_MIN);
    // Nothing is drawn under the extreme offset; the setter has to cope with it, and drawing
    // happens at offset 0.
    cc.SetOffset(0, 0);
    // The width of this clip is 4294967295, more than an int can hold.
    const VRect clip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    cc.SetCellClip(2, &clip);
    m_Tiles.MarkRect(70, 30, -50, -10);  // a negative size marks nothing
    DrawAll(cc, screen, m_Tiles);
    // Only the plane-less cell reaches the screen: a black fill over its first 10 rows.
    EXPECT_EQ(screen.GetPixel(5, 5), 0u);
    EXPECT_EQ(screen.GetPixel(79, 9), 0u);
    EXPECT_EQ(screen.GetPixel(5, 20), kBack);
}

}  // namespace
