// The progress-bar layer: values clamped and turned into steps, the shift of
// the source or mask, the indicator travelling with the value, show and hide.
#include "layer/ProgressBar.h"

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

class ProgressBarTest : public CellTest {
protected:
    void Load(const std::vector<std::string>& lines) {
        ZProxyFiles& table = ZProxyFiles::Instance();
        const std::string name = ":hkbar" + std::to_string(++m_Files) + ".zpb";
        const int entry = table.FindOrAddProxyFile(name);
        for (const std::string& line : lines) table.AppendProxyLine(entry, line);
        m_Layer.SetCellControl(&m_Cells);
        m_Layer.Load(name);
    }
    std::pair<int, int> IndicatorAt(int cell) const {
        const ZAnimePlayer* p = m_Cells.GetAnimePlayer(cell);
        return p ? std::make_pair(p->m_Frame.m_OffsetX, p->m_Frame.m_OffsetY) : std::make_pair(-999, -999);
    }

    ZCellControl m_Cells;
    ZZpbFile m_Layer;
    int m_Files = 0;
};

// Images 0 (source, 4 x 1 red) and 1 (mask, 4 x 1 opaque). Bar 0: 0 to 100
// in 10 steps, the mask moving from -4 (nothing shows) to 0 (all shows), the
// indicator (animation 5) from (0, 0) to (100, -10). Bar 1 runs backwards
// (full 0 below empty 100); bar 2 has 4 steps.
const std::vector<std::string> kBars = {
    "$CGF = \"<4*1:FF0000:255\", \"<4*1:FFFFFF:255\"", "#ALL = 0, 0, 1, 1",
    "#PBD = 0, 1, 100, 0, 10, 1, 0, 0, -4, 0,  0, 1, 0, 100, 10, 1, 0, 0, -4, 0,  0, 1, 100, 0, 4, 0, 0, 0, 0, 0",
    "#PBA = 0, 5, 100, -10, 0, 0,  1, 5, 100, 0, 0, 0,  2, 5, 100, 0, 0, 0",
    ":5", "@CWT 20", "@ALP"};

TEST_F(ProgressBarTest, ValuesBecomeStepsThatMoveTheIndicator) {
    Load(kBars);
    ASSERT_EQ(m_Layer.Bars().size(), 3u);
    EXPECT_EQ(m_Cells.CellCount(), 6);
    EXPECT_EQ(m_Cells.CgCount(), 5);
    m_Layer.ShowBar(0, 20, 30);
    EXPECT_EQ(IndicatorAt(3), std::make_pair(20, 30));  // the empty offset before any value
    EXPECT_TRUE(m_Cells.IsAnimeRunning(3));

    struct Case {
        int bar;
        int64_t value, stored;
        int t;  // seen as the indicator's x offset / 10 (bars 0, 1) or / 25 (bar 2)
    } cases[] = {
        {0, 0, 0, 0},          {0, 9, 9, 0},      {0, 10, 10, 1}, {0, 55, 55, 5},
        {0, 120, 100, 10},     {0, -3, 0, 0},
        {1, 50, 100, 0},       {1, -50, 100, 0},  // always the empty value
        {2, 50, 50, 2},
    };
    for (const Case& c : cases) {
        if (c.bar == 2) {
            m_Layer.SetBarValueInt(c.bar, static_cast<int>(c.value));
        } else {
            m_Layer.SetBarValue(c.bar, c.value * kOne);
        }
        const ZProgressBar& bar = m_Layer.Bars()[static_cast<size_t>(c.bar)];
        EXPECT_EQ(bar.m_Value, c.stored * kOne) << c.bar << " " << c.value;
        EXPECT_EQ(bar.m_OffsetX, c.t * (c.bar == 2 ? 25 : 10)) << c.bar << " " << c.value;
    }
    // Bar 0 was shown at (20, 30); its last value (-3) put the indicator back
    // at the empty offset, and 55 puts it half way.
    m_Layer.SetBarValue(0, 55 * kOne);
    EXPECT_EQ(IndicatorAt(3), std::make_pair(70, 25));
}

TEST_F(ProgressBarTest, TheShiftedMaskCutsTheSource) {
    Load(kBars);
    const int barCg = m_Layer.Bars()[0].m_BarCg;
    ASSERT_EQ(barCg, 2);
    m_Layer.ShowBar(0, 1, 2);
    EXPECT_EQ(m_Cells.GetCellCgIndex(0), barCg);
    EXPECT_EQ(m_Cells.GetCellInfo(0)->m_X, 1);
    // Empty: the mask sits 4 to the left and covers nothing; half way it
    // covers the left half; full: all of it.
    struct Case {
        int64_t value;
        std::vector<bool> shown;
    } cases[] = {{0, {false, false, false, false}}, {50, {true, true, false, false}}, {100, {true, true, true, true}}};
    for (const Case& c : cases) {
        m_Layer.SetBarValue(0, c.value * kOne);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ((m_Cells.GetCgPixel(barCg, x, 0) >> 24) != 0, c.shown[static_cast<size_t>(x)]) << c.value << " x " << x;
    }
    // Hidden: no image in the bar's cell, the indicator stopped and gone.
    m_Layer.HideBar(0);
    EXPECT_EQ(m_Cells.GetCellCgIndex(0), -1);
    EXPECT_FALSE(m_Cells.IsAnimeRunning(3));
    EXPECT_EQ(m_Cells.GetCellCg(3), nullptr);
}

TEST_F(ProgressBarTest, BadBarNumbersAndShortGroups) {
    ScopedLogCapture log;
    // A bad bar number in #PBA stops its reading; a short #PBD group stops all.
    Load({"#PBD = 0, 1, 100, 0, 10, 1, 0, 0, -4, 0", "#PBA = 3, 5, 1, 1, 1, 1, 0, 5, 1, 1, 1, 1"});
    EXPECT_TRUE(log.Contains(JP("プログレスバー番号が不正な値です.")));
    ASSERT_EQ(m_Layer.Bars().size(), 1u);
    EXPECT_EQ(m_Layer.Bars()[0].m_Indicator, -1);
    // No $CGF: no images for the bar, which shows nothing.
    EXPECT_EQ(m_Layer.Bars()[0].m_BarCg, -1);
    log.Clear();
    for (int bar : {-1, 1}) {
        m_Layer.ShowBar(bar, 0, 0);
        m_Layer.SetBarValue(bar, kOne);
        m_Layer.HideBar(bar);
    }
    EXPECT_EQ(log.Lines().size(), 6u);
    m_Layer.ShowBar(0, 0, 0);
    m_Layer.SetBarValue(0, 50 * kOne);
    EXPECT_EQ(m_Cells.GetCellCg(0), nullptr);

    ZCellControl cells;
    ZZpbFile cut;
    cut.SetCellControl(&cells);
    ZProxyFiles& table = ZProxyFiles::Instance();
    const int entry = table.FindOrAddProxyFile(":hkbarshort.zpb");
    table.AppendProxyLine(entry, "#PBD = 0, 1, 100, 0, 10, 1, 0, 0, -4, 0, 1, 2");
    table.AppendProxyLine(entry, "#PBA = 0, 5, 1, 1, 1, 1");
    cut.Load(":hkbarshort.zpb");
    ASSERT_EQ(cut.Bars().size(), 1u);
    EXPECT_EQ(cut.Bars()[0].m_Indicator, -1);

    // A damaged CG key makes no images at all: the bar takes none of the
    // control's other images for its own.
    ZCellControl others;
    others.AddCgs(3, 0);
    ZZpbFile damaged;
    damaged.SetCellControl(&others);
    const int broken = table.FindOrAddProxyFile(":hkbarcgf.zpb");
    table.AppendProxyLine(broken, "$CGF = \"<4*1:FF0000:255\"");
    table.AppendProxyLine(broken, "#ALL = 0");
    table.AppendProxyLine(broken, "#PBD = 0, 1, 100, 0, 10, 1, 0, 0, -4, 0");
    damaged.Load(":hkbarcgf.zpb");
    ASSERT_EQ(damaged.Bars().size(), 1u);
    EXPECT_EQ(damaged.Bars()[0].m_BarCg, -1);
    EXPECT_FALSE(others.GetCg(2)->m_Derived);
}

}  // namespace
