// The menu-function, cursor and debugging commands through the script runner:
// @MNF stores the request the menu would and always ends the step, @MCL loads
// the cursor file, @MCH/@MCS switch auto-hide, @EBP pauses in a message box
// and @EOP writes a debug line, both only while warnings are on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "platform/Cursor.h"
#include "platform/Dialog.h"
#include "platform/Headless.h"
#include "platform/Platform.h"
#include "script/ScriptRunner.h"
#include "tests/core/CursorTestFiles.h"
#include "tests/core/DataFileFixture.h"

namespace {

// Gives each test a new script runner, variable store and input on a headless platform. m_Backend
// and m_Cursor are plain pointers taken from m_Platform, so nothing may use them after TearDown
// has reset it.
class SystemCommands : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        m_Platform = std::make_unique<cursor_files::TestPlatform>();
        m_Backend = m_Platform->backend;
        m_Cursor = m_Platform->cursor;
        g_System = ZSystem();
        g_VariableStore = new ZVariableStore;
        g_VariableStore->DefineWork("#a", 1);
        g_Input = std::make_unique<ZInput>();
        m_Runner = std::make_unique<ZScriptRunner>();
        SetLogShowWarning(false);
    }
    void TearDown() override {
        // The runner goes first, while the input and the variable store it was run with still
        // exist.
        m_Runner.reset();
        g_Input.reset();
        delete g_VariableStore;
        g_VariableStore = nullptr;
        SetLogShowWarning(false);
        // A test may have installed a lambda that refers to its own local variables. They are gone
        // by now, so the runner must not stay set for a later dialog.
        vld::SetDialogRunner(nullptr);
        m_Platform.reset();
        DataFileTest::TearDown();
    }
    // Runs the lines; the number of steps until the script ended.
    int Run(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        // The counter gives each run in a test its own file: s0.zsn, then s1.zsn, and so on.
        const std::string name = "s" + std::to_string(m_Runs++) + ".zsn";
        Put(name, text + "@CED\r\n");
        m_Runner->JumpFile(name);
        // The step in which the script ends is counted too. A script still running after ten steps
        // gives -1, so a command that never finishes fails the test instead of hanging it.
        for (int steps = 1; steps <= 10; ++steps)
            if (!m_Runner->Step()) return steps;
        return -1;
    }

    std::unique_ptr<cursor_files::TestPlatform> m_Platform;
    vld::HeadlessBackend* m_Backend = nullptr;
    vld::RecordingCursorOutput* m_Cursor = nullptr;
    std::unique_ptr<ZScriptRunner> m_Runner;
    int m_Runs = 0;
};

// Each number takes two steps, even one that changes nothing: @MNF ends the first, and the closing
// @CED runs in the second.
TEST_F(SystemCommands, MenuFunctionsStoreTheMenusRequestsAndEndTheStep) {
    const struct {
        int number;
        int pending;
        bool fullScreenWanted;
    } cases[] = {
        {11, 11, false}, {12, 12, false}, {13, 13, false}, {14, 14, false}, {24, 24, false},
        {21, 0, true},   // toggles from the window
        {23, 0, true},   {22, 0, false},
        // Numbers a script may not call, and unknown ones, change nothing.
        {33, 0, false},  {15, 0, false}, {99, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The configuration outlives a case, so it is reset each time. Without this the 24 left by
        // one case would still be pending in the next, number 21, which expects 0.
        g_System.Config.PendingRequest = 0;
        g_System.Config.FullScreenWanted = false;
        g_System.Config.FullScreenActive = false;
        g_System.Config.SkipRead = false;
        EXPECT_EQ(Run({"@MNF " + std::to_string(c.number)}), 2);
        EXPECT_EQ(g_System.Config.PendingRequest, c.pending);
        EXPECT_EQ(g_System.Config.FullScreenWanted, c.fullScreenWanted);
        EXPECT_FALSE(g_System.Config.SkipRead);
    }
}

TEST_F(SystemCommands, CursorCommandsLoadTheFileAndSwitchAutoHide) {
    // The file lies under g/ while the script says only pen.cur, so the load works only if
    // GameFolder is put in front of the name.
    Put("g/pen.cur", cursor_files::Cur(cursor_files::Solid(2, 2, 0xFF336699)));
    g_System.GameFolder = "g/";
    Run({"@MCL \"pen.cur\""});
    EXPECT_EQ(g_System.CursorFileName, "pen.cur");
    // Stops the test here if no picture was set, since the next line reads images[0].
    ASSERT_FALSE(m_Cursor->arrow);
    EXPECT_EQ(m_Cursor->images[0].pixels[0], 0xFF336699u);
    // A file that is not there keeps the name for the save data but not the picture.
    Run({"@MCL \"gone.cur\""});
    EXPECT_EQ(g_System.CursorFileName, "gone.cur");
    EXPECT_EQ(m_Cursor->images[0].pixels[0], 0xFF336699u);
    Run({"@MCL \"\""});
    EXPECT_TRUE(m_Cursor->arrow);

    // The test lets no time pass after @MCH, so the cursor has to be hidden by the command itself
    // and not by a later idle check.
    Run({"@MCH"});
    EXPECT_TRUE(g_Input->IsCursorAutoHide());
    EXPECT_FALSE(m_Backend->Input().IsCursorShown());
    Run({"@MCS"});
    EXPECT_FALSE(g_Input->IsCursorAutoHide());
    EXPECT_TRUE(m_Backend->Input().IsCursorShown());
}

TEST_F(SystemCommands, DebugOutputAndPauseOnlyWhileWarningsAreOn) {
    // Numbers are stored in fixed point; 2 * kOne is what @EOP prints as 2.
    g_VariableStore->SetNumber(ZValue::Reference("#a", 0), 2 * fixed::kOne);
    std::vector<std::string> boxes;
    bool cursorShownInBox = false;
    // Stands in for the message box: it notes caption and text, looks at the cursor while the box
    // would be open, and returns at once so that nobody has to click.
    vld::SetDialogRunner([&](vld::DialogTemplate& dlg, vld::DialogProc&) {
        boxes.push_back(dlg.captionCp932 + "|" + dlg.controls.at(0).textCp932);
        cursorShownInBox = m_Backend->Input().IsCursorShown();
        return 1;
    });
    const std::vector<std::string> script = {"@EOP 1.5, \"abc\", #a, 10", "@EBP"};
    // The pass with warnings off has to come first. The boxes vector is shared by both passes, and
    // after the other one it would no longer be empty.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        SetLogShowWarning(on);
        // Starts with a hidden cursor, so that the box has to show it and then put it back.
        m_Backend->Input().ShowCursor(false);
        ScopedLogCapture log;
        Run(script);
        std::vector<std::string> debugLines;
        // Other lines may be logged as well; only those that begin with the debug mark are
        // compared.
        for (const std::string& l : log.Lines())
            if (l.rfind(JP("■"), 0) == 0) debugLines.push_back(l);
        if (!on) {
            EXPECT_TRUE(debugLines.empty());
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(debugLines, std::vector<std::string>{JP("■デバッグ出力■ 1.5, abc, 2, 10")});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], JP("一時停止|一時停止中です.\n[OK]をクリックすると続行します."));
        EXPECT_TRUE(cursorShownInBox);
        EXPECT_FALSE(m_Backend->Input().IsCursorShown());  // hidden again afterwards
    }
}

}  // namespace
