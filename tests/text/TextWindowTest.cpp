/*
 * Checks how the keys of a window definition become cell roles, window state and animation starts.
 * Script lines are loaded from memory by Definition() and handed either to ReadTfcDefinition() or,
 * through the fixture's Read(), to ReadTextWindowDefinition(). The fixture installs a hook object
 * and a message log for the time of one test; the hooks note their calls in order and pass them
 * on, so both the requests and their effect on the cells can be checked. The state lasts from one
 * Read() to the next unless a test resets it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/System.h"
#include "layer/AnimePlayer.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "script/ScriptFile.h"
#include "tests/layer/LayerTestUtil.h"
#include "text/MessageLog.h"
#include "text/TextControl.h"
#include "text/TextWindow.h"

namespace {

// EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a value.
ZScriptFile Definition(const std::vector<std::string>& lines) {
    ZScriptFile file;
    EXPECT_TRUE(file.LoadFromLines(":window.ztx", lines));
    return file;
}

// Records the animation starts the window keys ask for.
struct AnimeLog : ZTextWindowHooks {
    // The call is noted first and then passed to the base hook, so the cell really gets its
    // animation and the tests can look at the player too.
    void SetAnime(ZCellControl& cells, int32_t cell, int32_t id) override {
        calls.push_back("anime " + std::to_string(cell) + " " + std::to_string(id));
        ZTextWindowHooks::SetAnime(cells, cell, id);
    }
    void SetAnimePos(ZCellControl& cells, int32_t cell, int32_t x, int32_t y) override {
        calls.push_back("pos " + std::to_string(cell) + " " + std::to_string(x) + "," + std::to_string(y));
        ZTextWindowHooks::SetAnimePos(cells, cell, x, y);
    }
    void ResumeAnime(ZCellControl& cells, int32_t cell) override {
        calls.push_back("run " + std::to_string(cell));
        ZTextWindowHooks::ResumeAnime(cells, cell);
    }
    std::vector<std::string> calls;
};

}  // namespace

// text and icon are positions in the list, not draw numbers: in "0, -1, 0, 1.9, -0.5" the 1.9 is
// cut to 1 and makes text 3. A role given twice ends the reading before the repeat, so "2, 1, 2,
// 0" leaves {2, 1} and the last 0 is not read.
TEST(TextWindowRoles, TfcMapsDrawNumbersToRoles) {
    struct Case {
        std::string tfc;
        std::vector<int32_t> roles;
        int32_t text, icon;
        bool textRequired;
        std::string message;  // UTF-8; "" none
    } cases[] = {
        {"#TFC = 0, 1, 2, 11, 100, 101, 200", {0, 1, 2, 11, 100, 101, 200}, 1, 2, true, ""},
        {"#TFC = 0, 1, 1", {0, 1}, 1, -1, true, "定義行#TFC で、２つ以上のテキストを割り当てています."},
        {"#TFC = 2, 1, 2, 0", {2, 1}, 1, 0, true, "定義行#TFC で、２つ以上の制御アイコンを割り当てています."},
        {"#TFC = 1, 5, 5", {1, 5}, 0, -1, true, "定義行#TFC で、２つ以上の制御ボタンを割り当てています."},
        {"#TFC = 1, 37, 12, 37", {1, 37, 12}, 0, -1, true, "定義行#TFC で、２つ以上の選択カーソルを割り当てています."},
        {"#TFC = 1, 100, 100", {1, 100}, 0, -1, true, "定義行#TFC で、２つ以上の選択カーソルを割り当てています."},
        // Plain cells may repeat; numbers are truncated toward zero.
        {"#TFC = 0, -1, 0, 1.9, -0.5", {0, -1, 0, 1, 0}, 3, -1, true, ""},
        {"#TFC = 0, 0", {0, 0}, -1, -1, true, "定義行#TFC で、テキストを割り当てていません."},
        {"#TFC = 0, 0", {0, 0}, -1, -1, false, ""},
        {"#XYZ = 1", {}, -1, -1, true, "定義行#TFC で、テキストを割り当てていません."},
    };
    // The lines show while the debug window's warnings are on.
    const bool warnings = IsLogShowWarning();
    SetLogShowWarning(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tfc);
        ZScriptFile file = Definition({c.tfc});
        ScopedLogCapture log;
        // The outputs start with wrong values, so the rows that expect an empty list or -1 prove
        // that the call resets them.
        std::vector<int32_t> roles = {99};
        int32_t text = 5, icon = 5;
        ReadTfcDefinition(file, roles, text, icon, c.textRequired);
        EXPECT_EQ(roles, c.roles);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(icon, c.icon);
        if (c.message.empty()) {
            EXPECT_TRUE(log.Lines().empty());
        } else {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(vld::Cp932ToUtf8(log.Lines()[0]), c.message);
        }
    }
    SetLogShowWarning(warnings);
}

// The hooks and the history are installed globally as plain pointers to members. The destructor
// body takes them out again while those members are still alive, so the next test does not meet
// dead objects.
class TextWindowKeys : public ::testing::Test {
protected:
    TextWindowKeys() {
        SetTextWindowHooks(&m_Hooks);
        SetTextHistory(&m_Log);
        m_Cells.AddCells(3, 0);
    }
    ~TextWindowKeys() override {
        SetTextWindowHooks(nullptr);
        SetTextHistory(nullptr);
    }
    void Read(const std::vector<std::string>& lines, bool history = true) {
        ZScriptFile file = Definition(lines);
        ReadTextWindowDefinition(file, m_Cells, m_Text, m_State, history);
    }
    ScopedCellScreen m_Screen;
    AnimeLog m_Hooks;
    ZMessageLog m_Log;
    ZCellControl m_Cells;
    TextControl m_Text;
    ZTextWindowState m_State;
};

TEST_F(TextWindowKeys, DefaultsWithoutKeys) {
    // The size must be set before Read(), because without #TXA the area is taken from the screen.
    m_Screen.Use(800, 600);
    Read({});
    EXPECT_EQ(m_State.m_AreaX, 0);
    EXPECT_EQ(m_State.m_AreaY, 0);
    EXPECT_EQ(m_State.m_AreaWidth, 800);
    EXPECT_EQ(m_State.m_AreaHeight, 600);
    EXPECT_EQ(m_Text.Width(), 800);
    EXPECT_EQ(m_State.m_IconMode, 0);
    EXPECT_EQ(m_State.m_IconAnime[0], 0);
    EXPECT_EQ(m_State.m_IconAnime[1], 1);
    EXPECT_EQ(m_State.m_HistoryColour, 0x00ADDEFFu);  // FFDEAD
    EXPECT_TRUE(m_Hooks.calls.empty());
}

// #TBP is read in groups of four, cell, animation, x and y, and a group makes three hook calls: 0,
// 5, 10, 20 gives "anime 0 5", "pos 0 10,20" and "run 0". The doubled quotes in $TDF stand for
// single ones inside the tag.
TEST_F(TextWindowKeys, AllKeysRead) {
    Read({"#TXA = 20, 300, 600, 150", "$TDF = \"<COL=\"\"FF0000\"\">\"", "#TBP = 0, 5, 10, 20, 2, 7, 1, 2",
          "#TIF = 500, 440", "#TIM = 16, 24", "#TIP = 3, -1", "$THC = \"8090A0\""});
    EXPECT_EQ(m_State.m_AreaX, 20);
    EXPECT_EQ(m_State.m_AreaY, 300);
    EXPECT_EQ(m_State.m_AreaWidth, 600);
    EXPECT_EQ(m_State.m_AreaHeight, 150);
    EXPECT_EQ(m_Text.Width(), 600);
    EXPECT_EQ(m_Text.DefaultLetterStyle().m_Colour, 0x000000FFu);
    EXPECT_EQ(m_Hooks.calls, (std::vector<std::string>{"anime 0 5", "pos 0 10,20", "run 0", "anime 2 7",
                                                        "pos 2 1,2", "run 2"}));
    ASSERT_NE(m_Cells.GetAnimePlayer(0), nullptr);
    EXPECT_EQ(m_Cells.GetAnimeId(0), 5);
    EXPECT_EQ(m_Cells.GetAnimePlayer(0)->m_Frame.m_OffsetX, 10);
    EXPECT_EQ(m_Cells.GetAnimePlayer(0)->m_Frame.m_OffsetY, 20);
    EXPECT_FALSE(m_Cells.GetAnimePlayer(0)->m_Stopped);
    // Both icon keys: the size wins the mode, the fixed point is still kept.
    EXPECT_EQ(m_State.m_IconMode, 2);
    EXPECT_EQ(m_State.m_IconX, 500);
    EXPECT_EQ(m_State.m_IconHeight, 24);
    EXPECT_EQ(m_State.m_IconAnime[0], 3);
    EXPECT_EQ(m_State.m_IconAnime[1], -1);
    EXPECT_EQ(m_State.m_HistoryColour, 0x00A09080u);
}

// Keys completed before the cut keep their effect. In the first row the full #TBP group makes its
// 3 calls, the group 3, 6 makes none, and the icon mode and colour stay at their defaults. In the
// fourth row #TIF has already set mode 1 when the short #TIM stops the reading before $THC.
TEST_F(TextWindowKeys, AKeyCutShortEndsTheReading) {
    struct Case {
        std::vector<std::string> lines;
        int32_t areaHeight;
        int animeCalls;
        int32_t iconMode;
        uint32_t colour;
    } cases[] = {
        // An incomplete #TBP group starts nothing and the keys after it are not read.
        {{"#TBP = 0, 5, 10, 20, 3, 6", "#TIF = 1, 2", "$THC = \"000000\""}, 480, 3, 0, 0x00ADDEFF},
        {{"#TXA = 1, 2, 3", "#TIF = 1, 2"}, 480, 0, 0, 0x00ADDEFF},
        {{"#TIF = 1", "#TIP = 5", "$THC = \"000000\""}, 480, 0, 0, 0x00ADDEFF},
        {{"#TIF = 1, 2", "#TIM = 9", "$THC = \"000000\""}, 480, 0, 1, 0x00ADDEFF},
        {{"#TIF = 1, 2", "$THC = \"000000\""}, 480, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        // The rows share one fixture, so calls and state left by the row before would spoil the
        // counts and defaults expected here.
        m_Hooks.calls.clear();
        m_State = ZTextWindowState();
        Read(c.lines);
        EXPECT_EQ(m_State.m_AreaHeight, c.areaHeight);
        EXPECT_EQ(static_cast<int>(m_Hooks.calls.size()), c.animeCalls);
        EXPECT_EQ(m_State.m_IconMode, c.iconMode);
        EXPECT_EQ(m_State.m_HistoryColour, c.colour);
    }
}

// The log counts 2 pages after one push and 1 once it is emptied. The dialog read already uses a
// width of 200, yet the next read with the flag still empties the log, so the dialog's size was
// not taken over as the history's.
TEST_F(TextWindowKeys, TheAreaSetsTheHistoryOnlyWithTheFlag) {
    std::vector<ZTextEvent> page(1);
    page[0].m_Kind = ZTextEvent::kFinal;
    Read({"#TXA = 0, 0, 100, 100"});
    m_Log.Push(page, ZParagraphStyle());
    Read({"#TXA = 0, 0, 100, 100"});
    EXPECT_EQ(m_Log.PageCount(), 2);  // the same area keeps it
    Read({"#TXA = 0, 0, 200, 100"}, false);
    EXPECT_EQ(m_Log.PageCount(), 2);  // a dialog does not touch it
    Read({"#TXA = 0, 0, 200, 100"});
    EXPECT_EQ(m_Log.PageCount(), 1);
}

TEST(TextWindowState, LineGroupsGrowWithNoGroupBetween) {
    ZTextWindowState state;
    EXPECT_EQ(state.LineCgGroup(0), -1);
    state.SetLineGroups(2, 4, 5);
    EXPECT_EQ(state.LineCgGroup(0), -1);
    EXPECT_EQ(state.LineCellGroup(1), -1);
    EXPECT_EQ(state.LineCgGroup(2), 4);
    EXPECT_EQ(state.LineCellGroup(2), 5);
    EXPECT_EQ(state.LineCellGroup(3), -1);
    EXPECT_EQ(state.LineCgGroup(-1), -1);
}
