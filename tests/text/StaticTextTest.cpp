// Static strings and the static-text layer: what a definition makes, when a
// redraw draws again or only moves the letters, and the first-line rule.
#include "text/StaticText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ProxyFiles.h"
#include "layer/CellControl.h"
#include "script/Expression.h"
#include "script/Variables.h"
#include "tests/layer/LayerTestUtil.h"
#include "tests/text/TextTestUtil.h"

namespace {

// Letters are 10 x 20.
class StaticTextTest : public ::testing::Test {
protected:
    StaticTextTest() : m_Measurer(10, 20) {
        m_Store.DefineWork("#s", 1);
        g_VariableStore = &m_Store;
    }
    ~StaticTextTest() override { g_VariableStore = nullptr; }

    void Load(const std::vector<std::string>& lines) {
        ZProxyFiles& table = ZProxyFiles::Instance();
        const std::string name = ":hkstatic" + std::to_string(++m_Files) + ".zst";
        const int entry = table.FindOrAddProxyFile(name);
        for (const std::string& line : lines) table.AppendProxyLine(entry, line);
        m_Layer.SetCellControl(&m_Cells);
        m_Layer.Load(name);
    }
    // Cell by cell: a letter as its text, the strings' own cells as '|' (a
    // letter drawn like an earlier one is a copy of its image, shown as '*').
    std::string Cells() const {
        std::string out;
        for (int i = 0; i < m_Cells.CellCount(); ++i) {
            const ZCell* cg = m_Cells.GetCellCg(i);
            out += !cg ? std::string("|") : cg->m_IsText ? cg->m_TextStyle.m_Text : std::string("*");
        }
        return out;
    }
    int CellOf(const std::string& letter) const {
        for (int i = 0; i < m_Cells.CellCount(); ++i)
            if (const ZCell* cg = m_Cells.GetCellCg(i); cg && cg->m_IsText && cg->m_TextStyle.m_Text == letter) return i;
        return -1;
    }
    std::pair<int, int> Size(int i) {
        int w = -1, h = -1;
        m_Layer.GetTextSize(i, &w, &h);
        return {w, h};
    }

    ScopedCellScreen m_Screen;
    FixedMeasurer m_Measurer;
    ZVariableStore m_Store;
    ZCellControl m_Cells;
    ZZstFile m_Layer;
    int m_Files = 0;
};

TEST_F(StaticTextTest, DefinitionMakesStringsCellsAndLetters) {
    Load({"$STT = \"AB\", \"C\"", "#STP = 0, 5, 7, 1, 100, 0, 9", "#STH = 3"});
    ZStaticStringList& list = m_Layer.Strings();
    // #STH names string 3: strings 2 and 3 exist with empty texts, 3 hidden.
    ASSERT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.Get(2)->m_Shown);
    EXPECT_FALSE(list.Get(3)->m_Shown);
    EXPECT_EQ(list.Get(3)->m_Text, "");
    // Letters go just before their string's cell; the cut group of #STP is dropped.
    EXPECT_EQ(Cells(), "AB|C|||");
    EXPECT_EQ(m_Cells.GetCellInfo(CellOf("B"))->m_X, 15);
    EXPECT_EQ(m_Cells.GetCellInfo(CellOf("B"))->m_Y, 7);
    EXPECT_EQ(m_Cells.GetCellInfo(CellOf("C"))->m_X, 100);
    EXPECT_EQ(Size(0), std::make_pair(20, 20));

    // Only existing strings are reached, and nothing redraws until asked.
    m_Layer.SetTextString(4, "X");
    m_Layer.SetTextString(-1, "X");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(Size(4), std::make_pair(-1, -1));
    m_Layer.SetTextString(3, "D");
    m_Layer.SetTextHidden(3, 1);
    m_Layer.SetTextHidden(0, 0);
    EXPECT_EQ(Cells(), "AB|C|||");
    m_Layer.RedrawTexts();
    EXPECT_EQ(Cells(), "|C||D|");
}

TEST_F(StaticTextTest, RedrawDrawsOnlyWhenTheExpansionChanged) {
    m_Store.SetNumberAt(fixed::FromInt(7), "#s", 0);
    Load({"$STT = \"S{#s}\""});
    EXPECT_EQ(Cells(), "S7|");
    const ZCell* seven = m_Cells.GetCellCg(CellOf("7"));

    // Same value, new position: the same letters move.
    m_Layer.SetTextPos(0, 30, 40);
    m_Layer.RedrawTexts();
    EXPECT_EQ(m_Cells.GetCellCg(CellOf("7")), seven);
    EXPECT_EQ(m_Cells.GetCellInfo(CellOf("7"))->m_X, 40);
    EXPECT_EQ(m_Cells.GetCellInfo(CellOf("7"))->m_Y, 40);

    m_Store.SetNumberAt(fixed::FromInt(123), "#s", 0);
    m_Layer.RedrawTexts();
    EXPECT_EQ(Cells(), "S123|");
    EXPECT_EQ(m_Cells.GetCellInfo(CellOf("3"))->m_X, 60);
    EXPECT_EQ(Size(0), std::make_pair(40, 20));

    // A new text draws again even when it expands the same.
    m_Layer.SetTextString(0, "S123");
    m_Layer.RedrawTexts();
    EXPECT_EQ(Cells(), "S123|");
    m_Layer.SetTextString(0, "");
    m_Layer.RedrawTexts();
    EXPECT_EQ(Cells(), "|");
    EXPECT_EQ(m_Cells.CgCount(), 0);
}

TEST_F(StaticTextTest, OnlyTheFirstLineIsShown) {
    struct Case {
        std::string text, shown;
        std::pair<int, int> size;
    } cases[] = {
        {"AB<BR>CD", "AB", {20, 20}},
        // The line wraps within the 640-pixel screen width; the rest is not shown.
        {std::string(70, 'x'), "x" + std::string(60, '*'), {610, 20}},
    };
    for (const Case& c : cases) {
        Load({"$STT = \"" + c.text + "\""});
        EXPECT_EQ(Cells(), c.shown + "|") << c.text;
        EXPECT_EQ(Size(0), c.size) << c.text;
        m_Cells.FreeCells();
        m_Cells.FreeCgs();
    }
}

TEST_F(StaticTextTest, HugeIndexesFromTheDefinitionAreRefused) {
    Load({"$STT = \"A\"", "#STP = 2000000000, 1, 1", "#STH = -5, 1"});
    EXPECT_EQ(m_Layer.Strings().Count(), 2);
    EXPECT_EQ(Cells(), "A||");
}

TEST(StaticTextKind, TheLayerMakesItByKind) {
    auto content = CreateContent(kKindStaticText);
    ASSERT_NE(content, nullptr);
    EXPECT_NE(dynamic_cast<ZZstFile*>(content.get()), nullptr);
    EXPECT_EQ(KindFromExtension("a.ZST"), kKindStaticText);
}

}  // namespace
