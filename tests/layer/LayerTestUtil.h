// A screen size and an engine-wide dirty-tile map for the tests of cells and
// layers; both are put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/System.h"
#include "layer/DirtyTiles.h"
#include "platform/DebugWindow.h"

class ScopedCellScreen {
public:
    // The initialisers read the globals before the body replaces them, so the destructor can put
    // the earlier values back.
    ScopedCellScreen() : m_SavedTiles(g_DirtyTiles), m_SavedWidth(g_System.ScreenWidth), m_SavedHeight(g_System.ScreenHeight) {
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
        g_DirtyTiles = &m_Tiles;
        Use(640, 480);
    }
    ~ScopedCellScreen() {
        g_DirtyTiles = m_SavedTiles;
        g_System.ScreenWidth = m_SavedWidth;
        g_System.ScreenHeight = m_SavedHeight;
    }
    // A copy would restore the globals a second time, possibly while the first object is still in
    // use.
    ScopedCellScreen(const ScopedCellScreen&) = delete;
    ScopedCellScreen& operator=(const ScopedCellScreen&) = delete;

    // Screen size and tile map must change together, so tests resize through here rather than
    // setting either alone.
    void Use(int width, int height) {
        g_System.ScreenWidth = width;
        g_System.ScreenHeight = height;
        m_Tiles.SetScreenSize(width, height);
    }
    // The dirty rectangles, in the map's order.
    std::vector<VRect> Rects() {
        std::vector<VRect> out;
        VRect r;
        // NextRect continues from a stored position, so without this a second call could miss
        // rectangles.
        m_Tiles.Rewind();
        while (m_Tiles.NextRect(r)) out.push_back(r);
        return out;
    }

    ZDirtyTiles m_Tiles;

private:
    ZDirtyTiles* m_SavedTiles;
    int m_SavedWidth, m_SavedHeight;
};

class CellTest : public ::testing::Test {
protected:
    std::vector<VRect> DirtyRects() { return m_Screen.Rects(); }
    ScopedCellScreen m_Screen;
    // Declared after m_Screen because it binds to that object's map.
    ZDirtyTiles& m_Tiles = m_Screen.m_Tiles;
};

// Lets a failed comparison print the rectangle's edges.
inline std::ostream& operator<<(std::ostream& os, const VRect& r) {
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
