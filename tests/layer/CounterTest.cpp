// The counter layer: formats and their conditions, rows of digit animations
// placed by the anchor, numbered, defined and dynamic counters.
#include "layer/Counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "layer/AnimePlayer.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "tests/layer/LayerTestUtil.h"

namespace {

constexpr int64_t kOne = 100000000;

// What a cell plays: the animation id and where (-1 and 0, 0 for nothing).
struct Played {
    int id, x, y;
    bool operator==(const Played&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Played& p) { return os << p.id << "@" << p.x << "," << p.y; }

class CounterTest : public CellTest {
protected:
    void Load(std::vector<std::string> lines) {
        ZProxyFiles& table = ZProxyFiles::Instance();
        const std::string name = ":hkcounter" + std::to_string(++m_Files) + ".zct";
        const int entry = table.FindOrAddProxyFile(name);
        for (const std::string& line : lines) table.AppendProxyLine(entry, line);
        m_Layer.SetCellControl(&m_Cells);
        m_Layer.Load(name);
    }
    Played At(int cell) const {
        const ZAnimePlayer* p = m_Cells.GetAnimePlayer(cell);
        if (!p || p->m_AnimeId < 0) return {-1, 0, 0};
        return {p->m_AnimeId, p->m_Frame.m_OffsetX, p->m_Frame.m_OffsetY};
    }
    std::vector<Played> Row(int first, int count) const {
        std::vector<Played> out;
        for (int i = first; i < first + count; ++i) out.push_back(At(i));
        return out;
    }
    // One frame as the layer runs it: the content, then the cells.
    void Frame() {
        m_Layer.Update();
        m_Cells.UpdateCells();
    }

    ZCellControl m_Cells;
    ZZctFile m_Layer;
    int m_Files = 0;
};

// Format 0: up to three digits, no decimals; digits are animations 100..109,
// '-' is 202; one cell of 10 per character, the row's left-top at (x, y).
const std::vector<std::string> kPlain = {"$NMF = \"X3 D0 M\"", "#NMD = 0, 10, 0, 1, 100, -1, -1",
                                         "#NMM = 0, 200, 202, 201, 203, 204, 205"};

TEST_F(CounterTest, NumberedCounterNeedsAFormatThenDrawsShowsAndHides) {
    Load(kPlain);
    ASSERT_EQ(m_Layer.Formats().size(), 1u);
    EXPECT_EQ(m_Layer.Formats()[0].m_ReservedCells, 4);  // sign and three digits

    // No format yet: the counter is made but keeps its default value.
    m_Layer.SetCounterValue(5, 42 * kOne);
    ASSERT_EQ(m_Layer.Numbered().size(), 1u);
    EXPECT_EQ(m_Layer.Numbered()[0].m_Value, -1);
    m_Layer.SetCounterFormat(5, 0);
    EXPECT_EQ(m_Cells.CellCount(), 4);
    EXPECT_FALSE(m_Layer.Numbered()[0].m_Shown);

    m_Layer.MoveCounter(5, 30, 40);
    m_Layer.SetCounterValue(5, 42 * kOne);
    m_Layer.ShowCounter(5);
    EXPECT_EQ(Row(0, 4), (std::vector<Played>{{104, 30, 40}, {102, 40, 40}, {-1, 0, 0}, {-1, 0, 0}}));
    EXPECT_TRUE(m_Cells.IsAnimeRunning(0));

    // The same value again draws nothing.
    Frame();
    EXPECT_FALSE(m_Cells.IsAnimeRunning(0));
    m_Layer.SetCounterValue(5, 42 * kOne);
    EXPECT_FALSE(m_Cells.IsAnimeRunning(0));
    m_Layer.SetCounterValue(5, -7 * kOne);
    EXPECT_EQ(Row(0, 3), (std::vector<Played>{{202, 30, 40}, {107, 40, 40}, {-1, 0, 0}}));

    // Hidden: its cells show nothing; a value set meanwhile is drawn by the next show.
    m_Layer.HideCounter(-1);
    EXPECT_EQ(Row(0, 4), std::vector<Played>(4, Played{-1, 0, 0}));
    m_Layer.SetCounterValue(5, 9 * kOne);
    EXPECT_EQ(At(0).id, -1);
    m_Layer.ShowCounter(-1);
    EXPECT_EQ(At(0), (Played{109, 30, 40}));

    // A move shifts the cells of the group by the difference.
    const int x0 = m_Cells.GetCellInfo(0)->m_X;
    m_Layer.MoveCounter(5, 35, 40);
    EXPECT_EQ(m_Cells.GetCellInfo(0)->m_X, x0 + 5);
    EXPECT_EQ(m_Layer.Numbered()[0].m_X, 35);
}

TEST_F(CounterTest, WithoutDigitAnimationsTheBaseIsMinusOne) {
    // No #NMD: digit k plays animation k - 1, so a 0 shows nothing and its cell is stopped.
    Load({"$NMF = \"X3 D0 M\""});
    m_Layer.SetCounterFormat(1, 0);
    m_Layer.MoveCounter(1, 30, 40);
    m_Layer.SetCounterValue(1, 105 * kOne);
    m_Layer.ShowCounter(1);
    EXPECT_EQ(Row(0, 4), (std::vector<Played>{{0, 30, 40}, {-1, 0, 0}, {4, 30, 40}, {-1, 0, 0}}));
    m_Layer.SetCounterValue(1, 92 * kOne);
    EXPECT_EQ(Row(0, 3), (std::vector<Played>{{8, 30, 40}, {1, 30, 40}, {-1, 0, 0}}));
}

TEST_F(CounterTest, ADigitBaseAtTheTopLeavesRoomForTheNineDigits) {
    Load({"$NMF = \"X3 D0 M\"", "#NMD = 0, 10, 0, 1, 11999999998, -1, -1"});
    m_Layer.SetCounterFormat(1, 0);
    m_Layer.MoveCounter(1, 30, 40);
    m_Layer.SetCounterValue(1, 90 * kOne);
    m_Layer.ShowCounter(1);
    EXPECT_EQ(Row(0, 2), (std::vector<Played>{{2147483647, 30, 40}, {2147483638, 40, 40}}));
}

TEST_F(CounterTest, ConditionsChooseTheFormatAndAnchorsPlaceTheRow) {
    Load({"$NMF = \"X3 D0\", \"X3 D0 P\"",
          // Format 0: step (10, 5), centred; format 1: step 10, right-bottom, prefix 50, suffix 51.
          "#NMD = 0, 10, 5, 5, 100, -1, -1, 1, 10, 0, 9, 300, 50, 51", "#NMM = 1, 60, 61, 62, 63, 64, 65",
          // v >= 10 takes format 1; v > 100 takes format 0 again (the later one wins).
          "#NMX = 0, 1, 3, 10, 0, 0, 0, 2, 100, 0", "#NMC = 0, 20, 30, 1, 0, 0, 0, 0"});
    ASSERT_EQ(m_Layer.Defined().size(), 2u);
    EXPECT_EQ(m_Layer.Formats()[0].m_ReservedCells, 6);  // format 1's sign, digits, prefix and suffix
    EXPECT_EQ(m_Cells.CellCount(), 12);
    EXPECT_TRUE(m_Layer.Defined()[0].m_Shown);
    EXPECT_FALSE(m_Layer.Defined()[1].m_Shown);

    struct Case {
        int64_t value;
        int inUse;
        std::vector<Played> row;
    } cases[] = {
        // Five entries 50 wide end at x 20.
        {50, 1, {{50, -30, 30}, {60, -20, 30}, {305, -10, 30}, {300, 0, 30}, {51, 10, 30}, {-1, 0, 0}}},
        // Three entries, 30 x 15, centred on (20, 30).
        {500, 0, {{105, 5, 23}, {100, 15, 28}, {100, 25, 33}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}}},
        {5, 0, {{105, 15, 28}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}}},
    };
    for (const Case& c : cases) {
        m_Layer.SetDefCounterValue(0, c.value * kOne);
        EXPECT_EQ(m_Layer.Defined()[0].m_FormatInUse, c.inUse) << c.value;
        EXPECT_EQ(Row(0, 6), c.row) << c.value;
    }
    // Defined counters by position; a negative position shows or hides all.
    m_Layer.ShowDefCounter(-1);
    EXPECT_TRUE(m_Layer.Defined()[1].m_Shown);
    m_Layer.HideDefCounter(1);
    EXPECT_FALSE(m_Layer.Defined()[1].m_Shown);
    EXPECT_TRUE(m_Layer.Defined()[0].m_Shown);
}

TEST_F(CounterTest, DynamicItemsLeaveWhenTheirAnimationsEnd) {
    std::vector<std::string> lines = kPlain;
    lines.insert(lines.end(), {":7", "@CWT 20", "@ALP"});
    Load(lines);
    m_Layer.AddDynCounter(0, 0, 0, 12 * kOne);
    m_Layer.AddDynAnime(7, 5, 6);   // loops
    m_Layer.AddDynAnime(8, 0, 0);   // no label: shows image 8 once and ends
    ASSERT_EQ(m_Layer.DynItems().size(), 3u);
    EXPECT_EQ(m_Cells.CellCount(), 6);
    EXPECT_EQ(At(4), (Played{7, 5, 6}));
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(m_Layer.DynItems().size(), 1u);
    EXPECT_EQ(m_Cells.CellCount(), 1);
    EXPECT_EQ(At(0).id, 7);
    m_Layer.ClearDynItems();
    EXPECT_TRUE(m_Layer.DynItems().empty());
    EXPECT_EQ(m_Cells.CellCount(), 0);
}

TEST_F(CounterTest, BadNumbersAreLoggedAndChangeNothing) {
    ScopedLogCapture log;
    Load({"$NMF = \"X3 D0 M\"", "#NMD = 4, 1, 1, 1, 1, 1, 1", "#NMX = 0, 3, 1, 0, 0", "#NMC = 2, 0, 0, 1, 0, 0, 0, 1"});
    EXPECT_TRUE(log.Contains(JP("カウンタの「書式番号」の値が範囲外です")));
    EXPECT_TRUE(m_Layer.Formats()[0].m_Conditions.empty());
    // A counter with a bad format has no cells and never draws.
    ASSERT_EQ(m_Layer.Defined().size(), 2u);
    EXPECT_EQ(m_Layer.Defined()[0].m_Format, -1);
    EXPECT_EQ(m_Cells.CellCount(), 4);
    log.Clear();
    m_Layer.SetCounterValue(-1, kOne);
    m_Layer.MoveCounter(-3, 1, 1);
    m_Layer.SetDefCounterValue(9, kOne);
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(log.Contains(JP("カウンタ番号が不正な値です")));
    EXPECT_TRUE(m_Layer.Numbered().empty());
    m_Layer.AddDynCounter(1, 0, 0, kOne);
    EXPECT_TRUE(m_Layer.DynItems().empty());
}

TEST_F(CounterTest, AShortGroupEndsTheFormatReading) {
    Load({"$NMF = \"X3 D0 M\"", "#NMD = 0, 10, 0, 1, 100", "#NMM = 0, 1, 2, 3, 4, 5, 6"});
    ASSERT_EQ(m_Layer.Formats().size(), 1u);
    EXPECT_EQ(m_Layer.Formats()[0].m_CharAnime[ZCounterFormat::kPlus], -1);
    EXPECT_EQ(m_Layer.Formats()[0].m_ReservedCells, 0);
}

}  // namespace
