// A screen size and an engine-wide dirty-tile map for the tests of cells and
// layers; both are put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include "core/System.h"
#include "layer/DirtyTiles.h"
#include "platform/DebugWindow.h"

class CellTest : public ::testing::Test {
protected:
    void UseScreen(int width, int height) {
        g_System.ScreenWidth = width;
        g_System.ScreenHeight = height;
        m_Tiles.SetScreenSize(width, height);
    }
    void SetUp() override {
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
        m_SavedTiles = g_DirtyTiles;
        m_SavedWidth = g_System.ScreenWidth;
        m_SavedHeight = g_System.ScreenHeight;
        g_DirtyTiles = &m_Tiles;
        UseScreen(640, 480);
    }
    void TearDown() override {
        g_DirtyTiles = m_SavedTiles;
        g_System.ScreenWidth = m_SavedWidth;
        g_System.ScreenHeight = m_SavedHeight;
    }
    // The dirty rectangles, in the map's order.
    std::vector<VRect> DirtyRects() {
        std::vector<VRect> out;
        VRect r;
        m_Tiles.Rewind();
        while (m_Tiles.NextRect(r)) out.push_back(r);
        return out;
    }

    ZDirtyTiles m_Tiles;

private:
    ZDirtyTiles* m_SavedTiles = nullptr;
    int m_SavedWidth = 0, m_SavedHeight = 0;
};

inline std::ostream& operator<<(std::ostream& os, const VRect& r) {
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
