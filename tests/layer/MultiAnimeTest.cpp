// The multi-animation layer: followers repeat the head's events later and
// fainter; items are set up, set up again and addressed by number.
#include "layer/MultiAnime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "layer/AnimePlayer.h"
#include "layer/CellControl.h"
#include "tests/layer/LayerTestUtil.h"

namespace {

class MultiAnimeTest : public CellTest {
protected:
    MultiAnimeTest() {
        // Animations 4 and 7 loop; the file is made once for every test.
        static const bool made = [] {
            ZProxyFiles& table = ZProxyFiles::Instance();
            const int entry = table.FindOrAddProxyFile(":hktrail.zmb");
            for (const char* line : {":4", "@CWT 20", "@ALP", ":7", "@CWT 20", "@ALP"}) table.AppendProxyLine(entry, line);
            return true;
        }();
        (void)made;
        m_Layer.SetCellControl(&m_Cells);
        m_Layer.Load(":hktrail.zmb");
    }
    // Animation id and alpha (255: none) of a cell.
    std::pair<int, int> Cell(int cell) {
        const ZCellInfo* info = m_Cells.GetCellInfo(cell);
        return {m_Cells.GetAnimeId(cell), info && info->m_Alpha1On ? info->m_Alpha1 : 255};
    }
    // Frames as the layer runs them: the content, then the cells.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            m_Layer.Update();
            m_Cells.UpdateCells();
        }
    }

    ZCellControl m_Cells;
    ZZmbFile m_Layer;
};

TEST_F(MultiAnimeTest, FollowersRepeatTheHeadLaterAndFainter) {
    m_Layer.SetupAnimeItem(0, 2, 50, 2, 1);
    ASSERT_EQ(m_Cells.CellCount(), 3);
    m_Layer.PlayAnime(0, 4);
    m_Layer.SetAnimePos(0, 10, 20);
    EXPECT_EQ(Cell(0), std::make_pair(4, 255));
    EXPECT_TRUE(m_Layer.IsAnimeRunning(0));
    // The head's events reach follower 1 three frames later, follower 2 six
    // (the first frame is the one the events came in).
    struct Step {
        int frames;
        std::pair<int, int> follower1, follower2;
    } steps[] = {
        {3, {-1, 255}, {-1, 255}},
        {1, {4, 127}, {-1, 255}},
        {2, {4, 127}, {-1, 255}},
        {1, {4, 127}, {4, 63}},
    };
    for (const Step& s : steps) {
        Frames(s.frames);
        EXPECT_EQ(Cell(1), s.follower1);
        EXPECT_EQ(Cell(2), s.follower2);
    }
    ASSERT_NE(m_Cells.GetAnimePlayer(2), nullptr);
    EXPECT_EQ(m_Cells.GetAnimePlayer(2)->m_Frame.m_OffsetX, 10);
    // Only the head answers whether the item runs.
    m_Layer.StopAnime(0);
    EXPECT_FALSE(m_Layer.IsAnimeRunning(0));
    EXPECT_TRUE(m_Cells.IsAnimeRunning(1));
}

TEST_F(MultiAnimeTest, SettingUpAgainStartsAfreshAndOtherItemsKeepTheirCells) {
    m_Layer.SetupAnimeItem(0, 2, 50, 0, 1);
    // Head last: it is drawn above its follower.
    m_Layer.SetupAnimeItem(1, 1, 50, 0, 0);
    ASSERT_EQ(m_Cells.CellCount(), 5);
    m_Layer.SetAnime(1, 7);
    EXPECT_EQ(Cell(4).first, 7);
    EXPECT_EQ(Cell(3).first, -1);
    m_Layer.SetAnime(0, 4);

    // Item 0 again, with one cell fewer: item 1's cells move down by one and
    // are still the ones its events reach.
    m_Layer.SetupAnimeItem(0, 1, 50, 0, 1);
    ASSERT_EQ(m_Cells.CellCount(), 4);
    EXPECT_EQ(m_Cells.GetCellInfo(0)->m_Group, 1);
    EXPECT_EQ(Cell(1).first, 7);
    m_Layer.SetAnime(1, 4);
    EXPECT_EQ(Cell(1).first, 4);
    Frames(2);
    EXPECT_EQ(Cell(0).first, 4);
    // The new item 0 has an empty ring: its follower gets nothing.
    EXPECT_EQ(Cell(3).first, -1);
}

TEST_F(MultiAnimeTest, CountsAndBadItems) {
    m_Layer.SetCellCount(2);
    ASSERT_EQ(m_Layer.Items().size(), 2u);
    EXPECT_EQ(m_Layer.Items()[1].m_Count, 3);
    EXPECT_EQ(m_Layer.Items()[1].m_Distance, 3);
    m_Layer.SetCellCount(1);
    EXPECT_EQ(m_Cells.CellCount(), 6);

    ScopedLogCapture log;
    m_Layer.SetAnime(-1, 4);
    m_Layer.SetAnime(2, 4);
    m_Layer.SetupAnimeItem(ZZmbFile::kMaxItems, 1, 50, 0, 1);
    m_Layer.SetupAnimeItem(3, 10, 50, 1 << 30, 1);  // a ring far too large
    EXPECT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(m_Layer.Items().size(), 2u);
    m_Layer.SetupAnimeItem(3, 100000, 150, -5, 1);
    EXPECT_EQ(m_Layer.Items()[3].m_Count, ZZmbFile::kMaxFollowers + 1);
    EXPECT_EQ(m_Layer.Items()[3].m_Distance, 1);
    EXPECT_EQ(m_Layer.Items()[3].m_Alpha[1], 255);
    EXPECT_EQ(m_Layer.Items()[2].m_FirstCellId, -1);
}

}  // namespace
