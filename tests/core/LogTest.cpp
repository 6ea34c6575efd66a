/*
 * Checks the text, the gating and the window behaviour of the log functions against a headless
 * debug window. A line can reach three places: the capture object, the window if one is held, and
 * stderr. The warning gate decides whether some functions write at all, while errors pass it and
 * open a window when none is usable. Gate, window and host are shared by the whole process, so
 * tests reset them before and after.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/Log.h"
#include "platform/DebugWindow.h"

namespace {

// Each test starts with no window, warnings off and windowed display.
class LogTest : public ::testing::Test {
protected:
    // Reset runs on both sides of a test, so state left by a test outside the fixture does no
    // harm, and nothing is passed on. It does not touch g_FullScreen or the stderr mirror; a test
    // that changes those must put them back itself.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        CloseDebugWindow();
        SetLogShowWarning(false);
        vld::SetDebugWindowHost({});
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
    }
};

// A global because FakeFullScreen takes no arguments and is handed to the host as a function.
bool g_FullScreen = false;
bool FakeFullScreen() { return g_FullScreen; }

}  // namespace

TEST_F(LogTest, FixedToText) {
    // Values have eight decimals: 150000000 is 1.5, and 1 is 0.00000001. -25000000 shows that the
    // sign survives a whole part of 0. INT64_MIN has no positive counterpart in int64_t, so it
    // catches code that simply negates the value first.
    struct Case { int64_t v; const char* text; } cases[] = {
        {150000000, "1.5"}, {200000000, "2"}, {-25000000, "-0.25"}, {0, "0"},
        {1, "0.00000001"}, {-50000000, "-0.5"}, {100000000000LL, "1000"},
        {-150000000, "-1.5"}, {-1, "-0.00000001"}, {123456789, "1.23456789"},
        {INT64_MIN, "-92233720368.54775808"}, {INT64_MAX, "92233720368.54775807"},
    };
    for (const auto& c : cases) EXPECT_EQ(FixedToText(c.v), c.text) << c.v;
}

// Every log function: its line, whether the warning gate holds it back, and
// whether it opens the window by itself.
TEST_F(LogTest, LinesGatesAndOpening) {
    const std::string err = JP("【エラー】 ");
    // Texts such as "b%d.bmp" and "100%s" are expected unchanged, so those functions must not
    // treat their argument as a format. Trace numbers are padded to three digits, 5 giving [005],
    // but wider ones are not cut.
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string line;
        bool gated;
        bool opens;
    } cases[] = {
        {"LogLoading", [] { LogLoading("a.zan"); }, ">> a.zan" + JP(" を読み込んでいます."), true, false},
        {"LogFileNotFound", [] { LogFileNotFound("b%d.bmp"); },
         JP("【エラー】 ファイル ") + "b%d.bmp" + JP(" が見つかりません."), false, true},
        {"LogWarning", [] { LogWarning("w %d %s", 7, "x"); }, JP("【警告】 ") + "w 7 x", true, false},
        {"LogTrace", [] { LogTrace(5, "@WAT 10"); }, "[005] @WAT 10", true, false},
        {"LogTrace wide", [] { LogTrace(12345, "t"); }, "[12345] t", true, false},
        {"LogTraceArrow", [] { LogTraceArrow(42, "x"); }, JP("→ ") + "[042] x", false, false},
        {"LogErrorText", [] { LogErrorText("100%s"); }, err + "100%s", false, true},
        {"LogError", [] { LogError("line %d: %s", 3, "q"); }, err + "line 3: q", false, true},
        {"LogLine", [] { LogLine("50% off\n"); }, "50% off", true, false},
        {"LogPrintf", [] { LogPrintf("%05d|%x", 42, 255); }, "00042|ff", true, false},
    };
    for (bool show : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (show ? " shown" : " hidden"));
            // An error case leaves a window behind, which would make the next case seem to have
            // opened one.
            CloseDebugWindow();
            SetLogShowWarning(show);
            ScopedLogCapture cap;
            c.write();
            // Being written and opening a window are separate: LogTraceArrow passes the gate but
            // opens nothing.
            const bool written = show || !c.gated;
            if (written) {
                ASSERT_EQ(cap.Lines().size(), 1u);
                EXPECT_EQ(cap.Lines()[0], c.line);
            } else {
                EXPECT_TRUE(cap.Lines().empty());
            }
            EXPECT_EQ(vld::DebugWindowHeld(), c.opens);
            // A window that opened shows the line, newest selected.
            if (c.opens) {
                ASSERT_EQ(vld::DebugWindowLines().size(), 1u);
                EXPECT_EQ(vld::DebugWindowLines()[0], c.line);
                EXPECT_EQ(vld::DebugWindowSelected(), 0);
            }
        }
    }
}

TEST_F(LogTest, LineEndingAndLengthCut) {
    // DebugLine opens no window itself, so one is needed here for comparing the window's lines
    // with the captured ones.
    OpenDebugWindow();
    ScopedLogCapture cap;
    DebugLine("one\n");
    DebugLine("two\n\n");  // only one final LF goes
    DebugLine("");
    // 510 ASCII bytes and then a double-byte letter: the letter would end at
    // byte 512, so it goes whole and no half letter is left.
    const std::string kanji = JP("漢");
    // The lengths below count on this letter taking exactly two bytes.
    ASSERT_EQ(kanji.size(), 2u);
    DebugLine(std::string(510, 'a') + kanji + "tail");
    DebugLine(std::string(509, 'a') + kanji + "tail");
    DebugLine(std::string(600, 'b'));
    const std::vector<std::string> expected = {
        "one", "two\n", "", std::string(510, 'a'), std::string(509, 'a') + kanji,
        std::string(511, 'b')};
    EXPECT_EQ(cap.Lines(), expected);
    EXPECT_EQ(vld::DebugWindowLines(), expected);
    EXPECT_EQ(vld::DebugWindowSelected(), 5);
}

TEST_F(LogTest, WindowlessLinesAreDroppedAndWarningsOpenNothing) {
    SetLogShowWarning(true);
    LogWarning("w");
    LogLine("l");
    EXPECT_FALSE(vld::DebugWindowHeld());
    LogError("e");
    ASSERT_TRUE(vld::DebugWindowHeld());
    LogWarning("w2");
    // Only "e" and "w2" are there: "w" and "l" were written before the window existed and are not
    // added later.
    ASSERT_EQ(vld::DebugWindowLines().size(), 2u);
    EXPECT_EQ(vld::DebugWindowLines()[1], JP("【警告】 ") + "w2");
}

TEST_F(LogTest, FullScreenOpensNoWindowAndLosesTheLine) {
    vld::SetDebugWindowHost({nullptr, &FakeFullScreen});
    g_FullScreen = true;
    ScopedLogCapture cap;
    LogError("lost");
    EXPECT_FALSE(vld::DebugWindowHeld());
    EXPECT_EQ(cap.Lines().size(), 1u);  // still mirrored
    g_FullScreen = false;
    // The full-screen state is asked again for this error, so a window can open now. It holds this
    // line alone; the lost one does not come back.
    LogError("seen");
    ASSERT_TRUE(vld::DebugWindowHeld());
    EXPECT_EQ(vld::DebugWindowLines(), std::vector<std::string>{JP("【エラー】 ") + "seen"});
}

TEST_F(LogTest, ClosedWindowIsReplacedByTheNextError) {
    LogError("first");
    // The window is now closed but still held, so its old line can still be read below.
    // CloseDebugWindow is what lets go of it.
    vld::DebugWindowSimulateUserClose();
    EXPECT_TRUE(IsDebugWindowClosed());
    // Lines for a closed window go nowhere...
    DebugLine("dropped");
    EXPECT_EQ(vld::DebugWindowLines().size(), 1u);
    // ...but the next error brings up a fresh window with its line.
    LogError("second");
    EXPECT_FALSE(IsDebugWindowClosed());
    EXPECT_EQ(vld::DebugWindowLines(), std::vector<std::string>{JP("【エラー】 ") + "second"});
    CloseDebugWindow();
    EXPECT_FALSE(vld::DebugWindowHeld());
    EXPECT_FALSE(IsDebugWindowClosed());
}

// Not on the fixture, so it sets the gate before relying on it, and at the end switches it off and
// closes the window the error may have opened.
TEST(Log, WarningGateAndErrorPrefix) {
    ScopedLogCapture cap;
    SetLogShowWarning(false);
    LogWarning("w %d", 1);
    LogError("e %s", "x");
    ASSERT_EQ(cap.Lines().size(), 1u);
    EXPECT_EQ(cap.Lines()[0], JP("【エラー】 ") + "e x");
    SetLogShowWarning(true);
    LogWarning("w %d\n", 2);
    EXPECT_EQ(cap.Lines().back(), JP("【警告】 ") + "w 2");
    SetLogShowWarning(false);
    CloseDebugWindow();
}

// The frame step's rule, frame by frame: what the user does, then the state.
TEST_F(LogTest, FrameStepDebugWindowRule) {
    enum Action { None, ShiftF12, UserCloses, Error };
    // The action comes first, then the step; the two flags are the state expected after that step.
    struct Frame {
        Action action;
        bool showWarning;  // after the step
        bool held;         // a window object is held
    };
    struct Case {
        const char* name;
        bool fullScreen;
        bool startWarning;
        std::vector<Frame> frames;
    } cases[] = {
        {"Shift+F12 opens and switches warnings on", false, false,
         {{ShiftF12, true, true}, {ShiftF12, true, true}, {None, true, true}}},
        {"closing the window switches warnings off at the next step", false, false,
         {{ShiftF12, true, true}, {UserCloses, false, false}, {ShiftF12, true, true}}},
        // An error opened the window with warnings off; after the user closed
        // it one Shift+F12 brings it back.
        {"one press after an error window was closed", false, false,
         {{Error, false, true}, {UserCloses, false, false}, {ShiftF12, true, true}}},
        {"the next error after a close opens a new window", false, false,
         {{Error, false, true}, {UserCloses, false, false}, {Error, false, true}}},
        {"full screen: warnings on without a window", true, false,
         {{ShiftF12, true, false}, {ShiftF12, true, false}}},
        {"warnings already on: Shift+F12 opens nothing", false, true,
         {{ShiftF12, true, false}, {Error, true, true}}},
    };
    vld::SetDebugWindowHost({nullptr, &FakeFullScreen});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseDebugWindow();
        g_FullScreen = c.fullScreen;
        // Lives across the frames of a case, as the step both reads and changes it.
        bool showWarning = c.startWarning;
        SetLogShowWarning(showWarning);
        int i = 0;
        for (const Frame& f : c.frames) {
            SCOPED_TRACE(i++);
            int key = 0;
            if (f.action == ShiftF12) key = 12;
            if (f.action == UserCloses) vld::DebugWindowSimulateUserClose();
            if (f.action == Error) LogError("e");
            // Runs after the action, so a window closed by the user is noticed in the same frame:
            // it is let go and warnings go off. With key 12 and warnings off, warnings go on and a
            // window opens unless the display is full screen.
            StepDebugWindow(key, showWarning);
            EXPECT_EQ(showWarning, f.showWarning);
            // The step must also pass its flag on to the log's own gate, or the two would drift
            // apart.
            EXPECT_EQ(IsLogShowWarning(), f.showWarning);
            EXPECT_EQ(vld::DebugWindowHeld(), f.held);
            EXPECT_FALSE(IsDebugWindowClosed());
        }
    }
    g_FullScreen = false;
}

// Every line that is written also goes to stderr in UTF-8, window or not;
// lines held back by the warning gate do not.
TEST_F(LogTest, LinesAreMirroredToStderrInUtf8) {
    testing::internal::CaptureStderr();
    LogWarning("hidden");
    // No window is held and warnings are off, yet this line is mirrored. It goes in as CP932 and
    // comes out as UTF-8, with one LF at its end.
    DebugLine(JP("窓なし") + "\n");
    LogError("%s", JP("壊れた行").c_str());
    SetLogStderrMirror(false);
    LogError("quiet");
    // The mirror setting outlives the test, so it is switched back on here.
    SetLogStderrMirror(true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "窓なし\n【エラー】 壊れた行\n");
}
