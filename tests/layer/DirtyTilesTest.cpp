/*
 * Checks how rectangles marked on a screen of 40-pixel tiles come back as runs of dirty tiles. A
 * tracker first gets its screen size, which fixes the tile grid, and then takes marks. Rewind sets
 * the walk to the start, and NextRect hands out one run per call, row by row, until it returns
 * false. The bounds are asked for separately and enclose the dirty tiles, gaps included.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LayerTestUtil.h"
#include "layer/DirtyTiles.h"

namespace {

struct MarkCase {
    const char* what;
    int x, y, width, height;
    bool allDirty;
    std::vector<VRect> rects;  // the runs NextRect gives
};

TEST(DirtyTiles, MarkedRectanglesBecomeRunsAlongRows) {
    // The marked columns go from the one holding x to the one holding x + width: 5 + 30 = 35 stays
    // in column 0, while -20 + 19 = -1 ends before the screen and marks nothing. Rows work the
    // same way.
    const std::vector<MarkCase> cases = {
        // A right or bottom edge on a tile border marks the tile beyond it.
        {"one tile's rectangle marks four tiles", 0, 0, 40, 40, false, {{0, 0, 80, 40}, {0, 40, 80, 80}}},
        {"inside one tile", 5, 5, 30, 30, false, {{0, 0, 40, 40}}},
        {"partly left of the screen", -100, 0, 110, 10, false, {{0, 0, 40, 40}}},
        {"partly below the screen", 600, 470, 10, 100, false, {{600, 440, 640, 480}}},
        {"the whole screen", 0, 0, 640, 480, true, {{0, 0, 640, 480}}},
        {"larger than the screen", -5, -5, 700, 500, true, {{0, 0, 640, 480}}},
        {"right of the screen", 640, 0, 10, 10, false, {}},
        {"below the screen", 0, 480, 10, 10, false, {}},
        {"left of the screen", -20, 0, 19, 10, false, {}},
        {"above the screen", 0, -20, 10, 19, false, {}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZDirtyTiles tiles;
        tiles.SetScreenSize(640, 480);
        tiles.MarkRect(c.x, c.y, c.width, c.height);
        EXPECT_EQ(tiles.IsAllDirty(), c.allDirty);
        std::vector<VRect> got;
        VRect r;
        tiles.Rewind();
        while (tiles.NextRect(r)) got.push_back(r);
        EXPECT_EQ(got, c.rects);
    }
}

TEST(DirtyTiles, SeparateTilesOfARowGiveSeparateRuns) {
    ZDirtyTiles tiles;
    tiles.SetScreenSize(640, 480);
    // A width of 80 would put the right edge in column 2 (80 / 40) and join this run to tile 3.
    tiles.MarkRect(0, 0, 79, 39);    // tiles (0,0) and (1,0)
    tiles.MarkRect(120, 0, 39, 39);  // tile (3,0)
    EXPECT_TRUE(tiles.IsTileDirty(0, 0) && tiles.IsTileDirty(1, 0) && tiles.IsTileDirty(3, 0));
    EXPECT_FALSE(tiles.IsTileDirty(2, 0));
    VRect r;
    tiles.Rewind();
    ASSERT_TRUE(tiles.NextRect(r));
    EXPECT_EQ(r, (VRect{0, 0, 80, 40}));
    ASSERT_TRUE(tiles.NextRect(r));
    EXPECT_EQ(r, (VRect{120, 0, 160, 40}));
    EXPECT_FALSE(tiles.NextRect(r));
    // The walk does not clear: after a rewind the same runs come again.
    tiles.Rewind();
    ASSERT_TRUE(tiles.NextRect(r));
    EXPECT_EQ(r, (VRect{0, 0, 80, 40}));
    // The bounds span the clean tile 2 as well, and the half-finished walk does not affect them.
    tiles.GetBounds(r);
    EXPECT_EQ(r, (VRect{0, 0, 160, 40}));
    tiles.Clear();
    tiles.GetBounds(r);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_FALSE(tiles.NextRect(r));
}

TEST(DirtyTiles, RunsAndBoundsEndAtTheEdgeOfAnOddSizedScreen) {
    ZDirtyTiles tiles;
    tiles.SetScreenSize(630, 470);
    // Partial tiles count: 630 / 40 = 15.75 gives 16 columns and 470 / 40 = 11.75 gives 12 rows.
    EXPECT_EQ(tiles.Columns(), 16);
    EXPECT_EQ(tiles.Rows(), 12);
    tiles.MarkRect(560, 400, 60, 60);  // columns 14..15, rows 10..11
    VRect r;
    tiles.Rewind();
    ASSERT_TRUE(tiles.NextRect(r));
    EXPECT_EQ(r, (VRect{560, 400, 630, 440}));
    ASSERT_TRUE(tiles.NextRect(r));
    EXPECT_EQ(r, (VRect{560, 440, 630, 470}));
    EXPECT_FALSE(tiles.NextRect(r));
    tiles.GetBounds(r);
    EXPECT_EQ(r, (VRect{560, 400, 630, 470}));
    tiles.MarkAll();
    tiles.GetBounds(r);
    EXPECT_EQ(r, (VRect{0, 0, 630, 470}));
}

}  // namespace
