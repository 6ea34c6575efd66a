// The choice dialog: the whole text drawn at once, choices made buttons
// 100, 101, ..., the wait for a decision and what it leaves in LastSelect.
#include "text/ChoiceDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/ProxyFiles.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "layer/Layer.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/InputDevice.h"
#include "platform/Platform.h"
#include "tests/layer/ButtonInputUtil.h"
#include "tests/layer/LayerTestUtil.h"
#include "tests/text/TextTestUtil.h"

namespace {

// Every letter is 20 x 20 and lines follow without a gap; the text area is
// 200 x 100 at (10, 10), one line a question or a choice.
const std::vector<std::string> kDialog = {"#TFC = 0, 1, 11, 100, 101, 102", "#TXA = 10, 10, 200, 100",
                                          "$TDF = \"<FEED=0>\"", "#BPS = 11, 300, 10", "#BAB = 11, 40, 20"};

// The fixture hands the dialog its .zdg lines through the proxy file table, loads it into the
// current side of a layer, and turns simulated clicks into decisions read back from
// g_System.LastSelect.
class ChoiceDialogTest : public ::testing::Test {
protected:
    ChoiceDialogTest() : m_Measurer(20, 20) { CErrorLog::Clear(); }
    // Drops the layer while the screen, the measurer and the input are still in place. Declaring
    // m_Layer last gives the same order.
    ~ChoiceDialogTest() override { m_Layer.reset(); }
    ZZdgFile& Load(const std::vector<std::string>& lines) {
        // Lines are appended to a proxy entry that is found by name, so each load takes a new
        // name; reusing one would add to the lines of an earlier dialog.
        static int serial = 0;
        const std::string name = ":hddialog" + std::to_string(++serial) + ".zdg";
        ZProxyFiles& table = ZProxyFiles::Instance();
        const int entry = table.FindOrAddProxyFile(name);
        for (const std::string& line : lines) table.AppendProxyLine(entry, line);
        m_Layer = std::make_unique<ZLayer>();
        m_Layer->LoadCurrent(name);
        // The cast below holds only for a layer of the dialog kind.
        EXPECT_EQ(m_Layer->CurrentKind(), kKindDialog);
        return static_cast<ZZdgFile&>(m_Layer->Current());
    }
    // Opens it as the layer manager does: the text, then input on.
    ZZdgFile& Open(const std::string& utf8, const std::vector<std::string>& lines = kDialog) {
        ZZdgFile& dialog = Load(lines);
        // The text goes first, since it makes the choices into buttons; StartSelect then begins
        // the wait for one of them.
        dialog.SetText(vld::Utf8ToCp932(utf8), false);
        dialog.StartSelect();
        return dialog;
    }
    ZCellControl& Cells() { return m_Layer->CurrentCells(); }
    void Frame() { m_Input.Frame(Cells()); }
    void ClickAt(int x, int y) { m_Input.ClickAt(Cells(), x, y); }
    // The letters drawn, in cell order, and the top of the first one.
    std::string Letters() {
        std::string out;
        for (int i = 0; i < Cells().CellCount(); ++i)
            if (const ZCell* cg = Cells().GetCellCg(i); cg && cg->m_IsText) out += vld::Cp932ToUtf8(cg->m_TextStyle.m_Text);
        return out;
    }
    // Compares the whole text of a cell, which works because each letter has a cell of its own.
    // Gives -1 for a letter that was not drawn.
    int LetterTop(const std::string& utf8) {
        for (int i = 0; i < Cells().CellCount(); ++i)
            if (const ZCell* cg = Cells().GetCellCg(i); cg && cg->m_IsText && cg->m_TextStyle.m_Text == vld::Utf8ToCp932(utf8))
                return Cells().GetCellInfo(i)->m_Y;
        return -1;
    }

    ScopedCellScreen m_Screen;
    FixedMeasurer m_Measurer;
    ScopedButtonInput m_Input;
    std::unique_ptr<ZLayer> m_Layer;
};

TEST_F(ChoiceDialogTest, ChoicesBecomeButtonsAndTheClickedOneIsTheResult) {
    ZZdgFile& dialog = Load(kDialog);
    // The ASCII question marks separate the choices and are not drawn; the full-width one belongs
    // to the question and is.
    dialog.SetText(vld::Utf8ToCp932("どれ？?あ?い?う?"), false);
    // Drawn at once: no frame has run.
    EXPECT_EQ(Letters(), "どれ？あいう");
    EXPECT_EQ(dialog.State().m_DisplayState, 5);
    ASSERT_EQ(dialog.State().m_Choices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ZButtonDef* b = Cells().GetButton(100 + i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_X, 10);
        // The area starts at y 10 and the question takes one line of 20, so the choices start at
        // 30, 50 and 70. Each button is as wide as the text area, not as its letter.
        EXPECT_EQ(b->m_Y, 30 + 20 * i);
        EXPECT_EQ(b->m_AreaWidth, 200);
        EXPECT_EQ(b->m_AreaHeight, 20);
        EXPECT_TRUE(b->m_Enabled);
    }
    EXPECT_FALSE(dialog.IsBusy());  // nobody waits on it yet
    dialog.StartSelect();
    Frame();
    EXPECT_TRUE(dialog.IsBusy());
    ClickAt(400, 200);  // beside every button: nothing
    EXPECT_TRUE(dialog.IsBusy());
    // y 55 lies in the second choice, 50 to 69, so button 101 decides. The decision also empties
    // the text and switches the buttons off.
    ClickAt(20, 55);
    EXPECT_FALSE(dialog.IsBusy());
    EXPECT_EQ(g_System.LastSelect, 101);
    EXPECT_TRUE(dialog.Text().IsEmpty());
    EXPECT_FALSE(Cells().AreButtonsActive());
}

TEST_F(ChoiceDialogTest, ADisabledChoiceCannotBeClicked) {
    // A percent sign in place of the question mark opens a disabled choice: here い, button 101. It
    // keeps its line and number, so う is still 102 at y 70.
    ZZdgFile& dialog = Open("どれ？?あ%い?う?");
    EXPECT_FALSE(Cells().GetButton(101)->m_Enabled);
    ClickAt(20, 55);
    EXPECT_TRUE(dialog.IsBusy());
    ClickAt(20, 75);
    EXPECT_FALSE(dialog.IsBusy());
    EXPECT_EQ(g_System.LastSelect, 102);
}

TEST_F(ChoiceDialogTest, ATextWithoutChoicesWaitsForAFunctionButton) {
    ZZdgFile& dialog = Open("こんにちは");
    EXPECT_EQ(Letters(), "こんにちは");
    EXPECT_EQ(dialog.State().m_DisplayState, -1);
    EXPECT_TRUE(dialog.State().m_Choices.empty());
    Frame();
    EXPECT_TRUE(dialog.IsBusy());
    // Button 11 stands at (300, 10) and is 40 x 20 by #BPS and #BAB, so this point is inside it.
    // Its own number becomes the result.
    ClickAt(310, 15);
    EXPECT_FALSE(dialog.IsBusy());
    EXPECT_EQ(g_System.LastSelect, 11);
}

TEST_F(ChoiceDialogTest, EveryLineEndMovesDownAndAnOverflowIsReportedButDrawn) {
    struct Case {
        std::string text;
        int areaHeight;
        int topOfLast;  // of the letter い, at least (an empty line is as high as the default letters)
        bool overflow;
    };
    for (const Case& c : {Case{"あ||い", 100, 50, false}, Case{"あ|い", 100, 30, false}, Case{"あ|う|い", 50, 50, true}}) {
        SCOPED_TRACE(c.text);
        CErrorLog::Clear();
        std::vector<std::string> lines = kDialog;
        // Index 1 is the #TXA line of kDialog; reordering that list would replace another key
        // here.
        lines[1] = "#TXA = 10, 10, 200, " + std::to_string(c.areaHeight);
        Open(c.text, lines);
        EXPECT_GE(LetterTop("い"), c.topOfLast);
        if (c.text == "あ|い") EXPECT_EQ(LetterTop("い"), 30);
        // Checks both ways: the report must also be absent when the text fits, which is why the
        // log is cleared for each case.
        EXPECT_EQ(CErrorLog::LastMessage() == JP("行あふれした"), c.overflow);
    }
}

TEST_F(ChoiceDialogTest, AChoiceWithoutItsButtonIsReportedAndTheOthersStillWork) {
    // The only choice button is 100, so い has nothing to become. The first choice, at y 30 to 49,
    // can still be clicked.
    ZZdgFile& dialog = Open("どれ？?あ?い?", {"#TFC = 1, 100", "#TXA = 10, 10, 200, 100", "$TDF = \"<FEED=0>\""});
    EXPECT_EQ(CErrorLog::LastMessage(), "ZZdgFile::_under_SelectStart()");
    EXPECT_EQ(dialog.State().m_DisplayState, 5);
    ClickAt(20, 35);
    EXPECT_FALSE(dialog.IsBusy());
    EXPECT_EQ(g_System.LastSelect, 100);
}

TEST_F(ChoiceDialogTest, ADialogWithoutButtonsOrFileNeverHoldsTheScript) {
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"#TFC = 1"}, std::vector<std::string>{}}) {
        // Load would register a proxy entry even for an empty list, so the case without a file
        // loads an unregistered name directly.
        ZZdgFile& dialog = lines.empty() ? (m_Layer = std::make_unique<ZLayer>(), m_Layer->LoadCurrent(":hdnothing.zdg"),
                                            static_cast<ZZdgFile&>(m_Layer->Current()))
                                         : Load(lines);
        dialog.SetText(vld::Utf8ToCp932("あ"), false);
        dialog.StartSelect();
        Frame();
        // With no button to click, a wait could never end, so none may begin.
        EXPECT_FALSE(dialog.IsBusy());
    }
}

TEST_F(ChoiceDialogTest, StaticStringsDrawIntoTheCellsOfTheirRoles) {
    // No SetText follows: loading alone draws the static strings.
    Load({"#TFC = 0, 1, 201, 200", "$STT = \"A\", \"B\""});
    // Role 200 + i is string i: string 0 before cell 3, string 1 before cell 2.
    ZZdgFile& dialog = static_cast<ZZdgFile&>(m_Layer->Current());
    ASSERT_EQ(dialog.StaticStrings().Count(), 2);
    // Letters are collected in cell order and role 201 comes before 200 in #TFC, so string 1 reads
    // first.
    EXPECT_EQ(Letters(), "BA");
}

}  // namespace
