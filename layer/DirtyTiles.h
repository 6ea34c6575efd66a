// ZDirtyTiles: the engine-wide map of 40 x 40-pixel screen tiles that tells
// the layers where to redraw. Every change of a cell marks its area; each
// frame the layers draw only the dirty rectangles (runs of dirty tiles along
// one row) and the layer manager clears the map after presenting.
#pragma once
#include <vector>

#include "platform/Surface32.h"

class ZDirtyTiles {
public:
    static constexpr int kTile = 40;

    // Stores the size, allocates columns x rows tiles and clears them.
    void SetScreenSize(int width, int height);
    // No tile dirty, all-dirty off, iteration at the start.
    void Clear();
    // Marks every tile under the rectangle (x, y, width, height). A right or
    // bottom edge on a tile border marks the tile beyond it too; a rectangle
    // covering the whole screen switches all-dirty on instead.
    void MarkRect(int x, int y, int width, int height);
    void MarkAll() { m_AllDirty = true; }
    bool IsAllDirty() const { return m_AllDirty; }
    // No tile dirty and all-dirty off: a frame has nothing to redraw.
    bool IsClean() const { return !m_AllDirty && m_MaxColumn < 0; }
    bool IsTileDirty(int column, int row) const;

    // The bounding box of the dirty tiles, cut to the screen; the whole
    // screen when all is dirty; right and bottom 0 when nothing is dirty.
    void GetBounds(VRect& out) const;

    // Walks the dirty rectangles: each is a run of dirty tiles in one row,
    // cut to the screen. Does not clear anything.
    void Rewind() { m_IterColumn = 0, m_IterRow = 0; }
    bool NextRect(VRect& out);

    int Columns() const { return m_Columns; }
    int Rows() const { return m_Rows; }
    int ScreenWidth() const { return m_ScreenWidth; }
    int ScreenHeight() const { return m_ScreenHeight; }

private:
    std::vector<int> m_Tiles;  // columns x rows, row by row; 1 dirty
    int m_Columns = 0, m_Rows = 0;
    int m_ScreenWidth = 0, m_ScreenHeight = 0;
    int m_MinColumn = 0, m_MinRow = 0, m_MaxColumn = -1, m_MaxRow = -1;
    bool m_AllDirty = false;
    int m_IterColumn = 0, m_IterRow = 0;
};

// The one map, created by the system start-up and deleted last at shutdown;
// null before and after.
extern ZDirtyTiles* g_DirtyTiles;

// Marks a rectangle on the engine-wide map when there is one.
inline void MarkDirtyRect(int x, int y, int width, int height) {
    if (g_DirtyTiles) g_DirtyTiles->MarkRect(x, y, width, height);
}
