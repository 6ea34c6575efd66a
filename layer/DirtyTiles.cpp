/*
 * Records which screen tiles need redrawing and hands them back as rectangles. SetScreenSize must
 * come first, because with no columns or rows MarkRect ignores its input. Marking fills tiles and
 * widens a bounding box, NextRect walks the runs with a stored cursor, and Clear resets all of it.
 * The all-dirty flag overrides the tiles, which are not filled in while it is set.
 */
#include "layer/DirtyTiles.h"

#include <algorithm>

ZDirtyTiles* g_DirtyTiles = nullptr;

void ZDirtyTiles::SetScreenSize(int width, int height) {
    m_ScreenWidth = std::max(width, 0);
    m_ScreenHeight = std::max(height, 0);
    // Rounded up, so a partly covered tile counts: a width of 1366 gives 35 columns, the last
    // starting at 1360.
    m_Columns = (m_ScreenWidth + kTile - 1) / kTile;
    m_Rows = (m_ScreenHeight + kTile - 1) / kTile;
    m_Tiles.assign(static_cast<size_t>(m_Columns) * m_Rows, 0);
    Clear();
}

void ZDirtyTiles::Clear() {
    std::fill(m_Tiles.begin(), m_Tiles.end(), 0);
    m_AllDirty = false;
    // An inside-out box, so the first mark sets it; a last column of -1 also stands for "nothing
    // dirty".
    m_MinColumn = m_Columns, m_MinRow = m_Rows, m_MaxColumn = -1, m_MaxRow = -1;
    Rewind();
}

bool ZDirtyTiles::IsTileDirty(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_Columns || row >= m_Rows) return false;
    return m_AllDirty || m_Tiles[static_cast<size_t>(row) * m_Columns + column] != 0;
}

void ZDirtyTiles::MarkRect(int x, int y, int width, int height) {
    if (m_AllDirty || m_Columns == 0 || m_Rows == 0) return;
    // 64-bit edges: cell positions and sizes come from scripts.
    const long long right = static_cast<long long>(x) + width, bottom = static_cast<long long>(y) + height;
    if (x >= m_ScreenWidth || y >= m_ScreenHeight || right < 0 || bottom < 0) return;
    const int c0 = x < 0 ? 0 : x / kTile;
    const int r0 = y < 0 ? 0 : y / kTile;
    // A rectangle from x = 0 with width 40 has its right edge at 40 and marks columns 0 and 1.
    const int c1 = right < m_ScreenWidth ? static_cast<int>(right / kTile) : m_Columns - 1;
    const int r1 = bottom < m_ScreenHeight ? static_cast<int>(bottom / kTile) : m_Rows - 1;
    if (c1 < c0 || r1 < r0) return;  // a negative size
    if (c0 == 0 && r0 == 0 && c1 == m_Columns - 1 && r1 == m_Rows - 1) {
        m_AllDirty = true;
        return;
    }
    m_MinColumn = std::min(m_MinColumn, c0), m_MinRow = std::min(m_MinRow, r0);
    m_MaxColumn = std::max(m_MaxColumn, c1), m_MaxRow = std::max(m_MaxRow, r1);
    for (int r = r0; r <= r1; ++r) std::fill_n(m_Tiles.begin() + static_cast<size_t>(r) * m_Columns + c0, c1 - c0 + 1, 1);
}

void ZDirtyTiles::GetBounds(VRect& out) const {
    if (m_AllDirty) {
        out = {0, 0, m_ScreenWidth, m_ScreenHeight};
        return;
    }
    if (m_MaxColumn < 0) {
        out = {};
        return;
    }
    // The last tiles may reach past a screen whose size is not a multiple of 40.
    out = {m_MinColumn * kTile, m_MinRow * kTile, std::min(m_MaxColumn * kTile + kTile, m_ScreenWidth),
           std::min(m_MaxRow * kTile + kTile, m_ScreenHeight)};
}

bool ZDirtyTiles::NextRect(VRect& out) {
    if (m_AllDirty) {
        // A cursor off the start means the one rectangle has been handed out; Rewind allows it
        // again.
        if (m_IterRow != 0 || m_IterColumn != 0 || m_Columns == 0) return false;
        m_IterRow = m_Rows;  // one rectangle only
        out = {0, 0, m_ScreenWidth, m_ScreenHeight};
        return true;
    }
    for (; m_IterRow < m_Rows; ++m_IterRow, m_IterColumn = 0) {
        const int* row = &m_Tiles[static_cast<size_t>(m_IterRow) * m_Columns];
        while (m_IterColumn < m_Columns && !row[m_IterColumn]) ++m_IterColumn;
        if (m_IterColumn >= m_Columns) continue;
        const int c0 = m_IterColumn;
        int c1 = c0;
        while (c1 + 1 < m_Columns && row[c1 + 1]) ++c1;
        // Dirty tiles 2 to 4 in row 1 give left 80, top 40, right 200, bottom 80.
        out = {c0 * kTile, m_IterRow * kTile, std::min((c1 + 1) * kTile, m_ScreenWidth),
               std::min(m_IterRow * kTile + kTile, m_ScreenHeight)};
        // The next call goes on behind this run, so no tile is returned twice in a walk.
        m_IterColumn = c1 + 1;
        if (m_IterColumn >= m_Columns) ++m_IterRow, m_IterColumn = 0;
        return true;
    }
    return false;
}
