// The script runner on small scripts: frames driven by hand with a fixed frame
// delta and clicks fed to the input state; no display, no clock of the wall.
#include "script/ScriptRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Log.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "platform/Headless.h"
#include "platform/Platform.h"
#include "tests/core/DataFileFixture.h"

namespace {

class RunnerTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        vld::SetBackend(std::make_unique<vld::HeadlessBackend>());
        g_System = ZSystem();
        g_System.FrameRate.FrameDelta = 20;
        g_System.Paths.m_SettingsFile = m_Dir + "game.INI";
        g_Input = std::make_unique<ZInput>(&device, &clock);
        g_VariableStore = new ZVariableStore;
        NewRunner();
    }
    void TearDown() override {
        g_ScriptRunner = nullptr;
        runner.reset();
        delete g_VariableStore;
        g_VariableStore = nullptr;
        g_Input.reset();
        SetLogShowWarning(false);
        vld::SetBackend(nullptr);
        DataFileTest::TearDown();
    }
    void NewRunner() {
        runner.reset();
        runner = std::make_unique<ZScriptRunner>();
    }
    // A script file from UTF-8 lines.
    void Script(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        Put(name, vld::Utf8ToCp932(text));
    }
    void Remove(const std::string& name) { std::filesystem::remove(m_Dir + name); }
    // One frame: this frame's input, then the runner's step.
    bool Frame(bool click = false) {
        if (click) {
            device.FeedMouseButton(vld::kMouseLeft, true);
            device.FeedMouseButton(vld::kMouseLeft, false);
        }
        clock.AdvanceMs(20);
        g_Input->Poll();
        return runner->Step();
    }
    // Frames until the script ends (at most limit); the number of steps run.
    int RunToEnd(int limit = 100) {
        for (int i = 1; i <= limit; ++i)
            if (!Frame()) return i;
        return -1;
    }
    int64_t Num(const std::string& name, int64_t index = 0) {
        return g_VariableStore->GetNumber(ZValue::Reference(name, index));
    }
    std::string Str(const std::string& name) { return g_VariableStore->GetString(ZValue::Reference(name, 0)); }
    static int Count(const ScopedLogCapture& log, const std::string& utf8) {
        int n = 0;
        const std::string part = vld::Utf8ToCp932(utf8);
        for (const auto& l : log.Lines())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    vld::InputDevice device;
    vld::FakeClock clock;
    std::unique_ptr<ZScriptRunner> runner;
};

constexpr int64_t kOne = fixed::kOne;

TEST_F(RunnerTest, LinesWithoutAFrameBreakRunNineHundredNinetyNineAStepThenTheFileEnds) {
    g_VariableStore->DefineWork("#n", 1);
    std::vector<std::string> lines(2000, "@CFM #n = #n + 1");
    Script("long.zsn", lines);
    runner->JumpFile("long.zsn");
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Num("#n"), 999 * kOne);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Num("#n"), 1998 * kOne);
    EXPECT_FALSE(Frame());  // the last two lines, then the end of the file
    EXPECT_EQ(Num("#n"), 2000 * kOne);
    EXPECT_TRUE(runner->RunningFrame()->m_End);
}

TEST_F(RunnerTest, JumpTargets) {
    struct Case {
        std::string line;
        int lastSelect;
        bool saveEnabled;
        int64_t result;  // 1 first target, 2 second, 9 no jump
    } cases[] = {
        {"@CJC 0, \":A\", \":B\"", -1, true, 1},
        {"@CJC -5, \":A\", \":B\"", -1, true, 1},
        {"@CJC 1, \":A\", \":B\"", -1, true, 2},
        {"@CJC 2, \":A\", \":B\"", -1, true, 9},
        {"@CJC 1, \":A\", \"\"", -1, true, 9},  // an empty target does nothing
        {"@CJS -100, \":A\", \":B\"", 100, true, 1},
        {"@CJS -100, \":A\", \":B\"", 101, true, 2},
        {"@CJS -100, \":A\", \":B\"", 102, true, 9},
        {"@CIF 0.5, \":B\"", -1, true, 2},  // the fraction counts
        {"@CIF 0, \":B\"", -1, true, 9},
        {"@CIF -0.00000001, \":B\"", -1, true, 2},
        {"@CSJ \":A\"", -1, true, 1},
        {"@CSJ \":A\"", -1, false, 9},
        {"@CJP \":B\"", -1, true, 2},
        {"@CJP \":NO\"", -1, true, 0},  // an unknown label ends the file
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string name = "j" + std::to_string(n++) + ".zsn";
        Script(name, {"@CDF #r", c.line, "@CFM #r = 9", "@CED", ":A", "@CFM #r = 1", "@CED", ":B",
                      "@CFM #r = 2", "@CED"});
        g_System.LastSelect = c.lastSelect;
        g_System.SaveEnabled = c.saveEnabled;
        NewRunner();
        runner->JumpFile(name);
        EXPECT_FALSE(Frame());
        EXPECT_EQ(Num("#r"), c.result * kOne);
    }
}

TEST_F(RunnerTest, TimedAndClickWaits) {
    struct Case {
        std::string wait;
        int clickFrame;      // frame (from 1, after the wait's own) that clicks; 0 none
        int steps;           // steps until the script ends, the wait's own included
        int lastSelect;      // LastSelect afterwards (it starts at 7)
    } cases[] = {
        {"@CCT 500", 3, 4, 1},     // a click cuts it short
        {"@CCT 500", 0, 26, 0},    // 25 frames of 20 ms run it out
        {"@CCT 0", 40, 41, 7},     // a click wait only; LastSelect untouched
        {"@CCW", 2, 3, 7},
        {"@CWT 100", 0, 6, 7},
        {"@CWT 100", 1, 6, 7},     // a click does not cut a plain wait
        {"@CWT 0", 0, 2, 7},       // only the frame break
        {"@CWT -5", 0, 2, 7},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait + " click " + std::to_string(c.clickFrame));
        const std::string name = "w" + std::to_string(n++) + ".zsn";
        Script(name, {c.wait, "@CED"});
        g_System.LastSelect = 7;
        NewRunner();
        runner->JumpFile(name);
        EXPECT_TRUE(Frame());
        int steps = 1;
        for (bool running = true; running && steps < 100;) {
            running = Frame(steps == c.clickFrame);
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(g_System.LastSelect, c.lastSelect);
    }
}

TEST_F(RunnerTest, ValuesPassedToAndReturnedFromASubroutine) {
    Script("main.zsn", {"@CDF #a, #b, $s", "@SBC \"sub.zsn\", \":S\", 1, \"x\", 3", "@SBG #a, #b",
                        "@SBG $s, #b", "@CED"});
    // The second value is a string aimed at a number variable: #r stays 0.
    Script("sub.zsn", {":S", "@CDF #p, #q, #r", "@SBA #p, #q, #r", "@SBR #p, #r", ":T",
                       "@CDF #x, $y", "@SBA #x, $y", "@SBR #x, $y"});
    Script("two.zsn", {"@CDF #a, $b", "@SBC \"sub.zsn\", \":T\", 4, \"four\", 5", "@SBG #a, $b", "@CED"});
    ScopedLogCapture log;
    runner->JumpFile("main.zsn");
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Num("#a"), 1 * kOne);
    EXPECT_EQ(Num("#b"), 0);
    EXPECT_EQ(Str("$s"), "");  // the first returned value is a number
    EXPECT_EQ(Count(log, "【エラー】 引数が文字なのに引数を取得する変数が数値変数です."), 1);
    EXPECT_EQ(Count(log, "【エラー】 返り値が数値なのに返り値を取得する変数が文字変数です."), 1);
    EXPECT_EQ(g_VariableStore->LocalScopeCount(), 1u);

    // Two variables for three values: the two are filled, the rest ignored.
    log.Clear();
    NewRunner();
    runner->JumpFile("two.zsn");
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Num("#a"), 4 * kOne);
    EXPECT_EQ(Str("$b"), "four");
    EXPECT_EQ(Count(log, "【エラー】"), 0);
}

TEST_F(RunnerTest, NestedCallsReturnsAndJumpsInsideASubroutine) {
    Script("main.zsn", {"@CDF #t", "@SBC \"main.zsn\", \":L1\"", "@CFM #t = #t + 1000", "@SBR",
                        "@CFM #t = #t + 1", "@SBC \"s1.zsn\", \"\"", "@CFM #t = #t + 20", "@CED", ":L1",
                        "@SBC \"sub.zsn\", \":L2\"", "@SBR"});
    Script("sub.zsn", {":L2", "@SBC \"sub.zsn\", \":L3\"", "@SBR", ":L3", "@SBR"});
    Script("s1.zsn", {"@CJP \"s2.zsn\""});
    Script("s2.zsn", {"@SBR"});
    ScopedLogCapture log;
    runner->JumpFile("main.zsn");
    // A file a lower frame holds is copied from it, never read again.
    Remove("main.zsn");
    EXPECT_FALSE(Frame());
    // Three calls and three returns, a fourth return refused, then a call
    // whose file jumps to another file before it returns.
    EXPECT_EQ(Num("#t"), 1021 * kOne);
    EXPECT_EQ(Count(log, "【エラー】 サブルーチンを呼び出していないのに、サブルーチンから戻ろうとしています."), 1);
    EXPECT_EQ(runner->FileStack().Depth(), 1u);
    EXPECT_EQ(g_VariableStore->LocalScopeCount(), 1u);
}

TEST_F(RunnerTest, JumpingToTheRunningFileInAnotherCaseRewindsIt) {
    g_VariableStore->DefineWork("#n", 1);
    Script("Start.zsn", {"@CFM #n = #n + 1", "@CWT 0", "@CJP \"START.ZSN\""});
    SetLogShowWarning(true);
    ScopedLogCapture log;
    runner->JumpFile("Start.zsn");
    Remove("Start.zsn");  // a rewind reads nothing
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Num("#n"), 3 * kOne);
    EXPECT_EQ(runner->RunningFrame()->FileName(), "Start.zsn");
    EXPECT_EQ(Count(log, ">>> START.ZSN を初期化しています."), 2);
    EXPECT_EQ(Count(log, "[001] @CFM #n = #n + 1"), 3);
}

TEST_F(RunnerTest, AnEmptyStartScriptNameRunsTheBuiltInDefault) {
    runner->JumpFile("");
    EXPECT_EQ(runner->RunningFrame()->FileName(), ":Default.zsn");
    EXPECT_TRUE(Frame());  // its first line starts the mini game with a frame break
    EXPECT_EQ(g_System.SystemMode, 100);
}

TEST_F(RunnerTest, EndsOfTheScript) {
    struct Case {
        const char* why;
        std::vector<std::string> lines;
    } cases[] = {
        {"last line run", {"@CFM 1"}},
        {"end command", {"@CED", "@CFM #n = 1"}},
        {"missing file", {"@CJP \"nothing.zsn\"", "@CFM #n = 1"}},
        {"empty file name", {"@CJP \"\"", "@CFM #n = 1"}},
        {"subroutine runs off its end", {"@SBC \"e.zsn\", \":E\"", "@CFM #n = 1"}},
        {"missing label", {"@SBC \"e.zsn\", \":NO\"", "@CFM #n = 1"}},
        {"missing subroutine file", {"@SBC \"nothing.zsn\", \"\"", "@CFM #n = 1"}},
    };
    Script("e.zsn", {":E", "@CFM 2"});
    g_VariableStore->DefineWork("#n", 1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string name = "end" + std::to_string(n++) + ".zsn";
        Script(name, c.lines);
        NewRunner();
        runner->JumpFile(name);
        EXPECT_FALSE(Frame());
        EXPECT_FALSE(Frame());
        EXPECT_EQ(Num("#n"), 0);  // the caller is never resumed
    }
    // No script at all.
    NewRunner();
    EXPECT_FALSE(Frame());
}

TEST_F(RunnerTest, RunawayJumpsAndRecursionGiveUpTheFrame) {
    Script("loop.zsn", {"@CFM 0", "@CJP \"loop.zsn\""});
    Script("deep.zsn", {":R", "@SBC \"deep.zsn\", \":R\""});
    ScopedLogCapture log;
    runner->JumpFile("loop.zsn");
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Count(log, "【エラー】 フレームの区切りの無いまま"), 1);  // once per runaway

    NewRunner();
    runner->JumpFile("deep.zsn");
    EXPECT_FALSE(Frame());  // the refused call's frame runs off its end
    EXPECT_EQ(runner->FileStack().Depth(), static_cast<std::size_t>(ZScriptRunner::kMaxCallDepth));
    EXPECT_EQ(Count(log, "【エラー】 サブルーチンの呼び出しが深すぎます"), 1);
}

TEST_F(RunnerTest, RandomNumbers) {
    Script("rnd.zsn", {"@CDF #a, #b, #c", "@FRD #a, 1", "@FRD #b, 6", "@FRD #c, 0", "@CFM #d[#b / 1] = 1"});
    g_VariableStore->DefineWork("#d", 6);
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        g_System.Random.seed(seed);
        runner->JumpFile("rnd.zsn");
        EXPECT_FALSE(Frame());
        EXPECT_EQ(Num("#a"), 0);
        EXPECT_EQ(Num("#c"), 0);
        EXPECT_EQ(Num("#b") % kOne, 0);
        EXPECT_GE(Num("#b"), 0);
        EXPECT_LE(Num("#b"), 5 * kOne);
    }
    int seen = 0;
    for (int i = 0; i < 6; ++i) seen += Num("#d", i) != 0;
    EXPECT_EQ(seen, 6);
}

TEST_F(RunnerTest, LocalArraysSeriesAndLists) {
    const char* const kRange = "添え字が宣言された範囲を超えた";
    struct Case {
        std::string line;
        std::vector<double> expected;  // elements 0..4 of #a
        const char* error;             // the one store report expected, or none
    } cases[] = {
        {"@CSA #a[1], 3, 10, 0.5", {0, 10, 10.5, 11, 0}, nullptr},
        {"@CSA #a[3], 5, 10, 0.5", {0, 0, 0, 10, 10.5}, kRange},  // stops at the first failing store
        {"@CSA #a, 0, 7", {0, 0, 0, 0, 0}, nullptr},
        {"@CSA #a[-2], 2, 7", {7, 7, 0, 0, 0}, nullptr},           // no step: the first value each time
        {"@CSA #a, 2000000000, 1, 1", {1, 2, 3, 4, 5}, kRange},
        {"@CSS #a[2], 1, 2, 3, 4", {0, 0, 1, 2, 3}, kRange},
        {"@CSS #a, -1.5", {-1.5, 0, 0, 0, 0}, nullptr},
        {"@CSA #zz, 2, 1", {0, 0, 0, 0, 0}, "宣言されていない変数(#zz)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string name = "a" + std::to_string(n++) + ".zsn";
        Script(name, {"@CDF #a[5], #one[0], #big[100000000]", c.line});
        NewRunner();
        ScopedLogCapture log;
        runner->JumpFile(name);
        EXPECT_FALSE(Frame());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Num("#a", i), static_cast<int64_t>(c.expected[static_cast<std::size_t>(i)] * kOne)) << i;
        if (c.error) EXPECT_EQ(Count(log, c.error), 1);
        else EXPECT_EQ(Count(log, "変数("), 0);
        // The oversized array is cut with its own error line.
        EXPECT_EQ(Count(log, "【エラー】 #big の要素数が多すぎます. 65536 個にします."), 1);
        EXPECT_EQ(g_VariableStore->CurrentLocalScope().Find("#one")->Numbers.size(), 1u);
        EXPECT_EQ(g_VariableStore->CurrentLocalScope().Find("#big")->Numbers.size(), 65536u);
    }
}

TEST_F(RunnerTest, SeriesAndListsFallThroughALocalArrayIntoLargerOuterOnes) {
    // A local #a of 2 elements hides a work #a of 6 and a game #a of 8: each
    // element goes to the first scope that holds it, and the series stops at
    // the first element none holds.
    const char* const kRange = "変数(#a) の添え字が宣言された範囲を超えた";
    struct Case {
        std::string line;
        std::vector<double> local, work, game;
        int rangeLines;  // the first fall-through, and the stop
    } cases[] = {
        {"@CSA #a, 5, 1, 1", {1, 2}, {0, 0, 3, 4, 5, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"@CSS #a[1], 7, 8, 9, 10, 11, 12, 13", {0, 7}, {0, 0, 8, 9, 10, 11}, {0, 0, 0, 0, 0, 0, 12, 13}, 1},
        {"@CSA #a[4], 10, 1, 1", {0, 0}, {0, 0, 0, 0, 1, 2}, {0, 0, 0, 0, 0, 0, 3, 4}, 2},
        {"@CSA #a[9], 3, 1", {0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"@CSS #a, 5", {5, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        delete g_VariableStore;
        g_VariableStore = new ZVariableStore;
        g_VariableStore->DefineWork("#a", 6);
        g_VariableStore->DefineGame("#a", 8);
        const std::string name = "s" + std::to_string(n++) + ".zsn";
        Script(name, {"@CDF #a[2]", c.line, "@CWT 1000"});
        NewRunner();
        ScopedLogCapture log;
        runner->JumpFile(name);
        EXPECT_TRUE(Frame());  // waits with its local scope still there
        auto numbers = [](ZScope& scope) {
            std::vector<double> v;
            for (int64_t x : scope.Find("#a")->Numbers) v.push_back(static_cast<double>(x) / kOne);
            return v;
        };
        EXPECT_EQ(numbers(g_VariableStore->CurrentLocalScope()), c.local);
        EXPECT_EQ(numbers(g_VariableStore->WorkScope()), c.work);
        EXPECT_EQ(numbers(g_VariableStore->GameScope()), c.game);
        EXPECT_EQ(Count(log, kRange), c.rangeLines);
        EXPECT_EQ(Count(log, "宣言されていない変数"), 0);
    }
}

TEST_F(RunnerTest, SystemStateCommands) {
    Script("sys.zsn", {"@CDF #l, #i", "@CWC \"新しい題\"", "@CIT \"irq.zsn\"", "@CSM \"一\", \"二\", 3",
                       "@CSD", "@CLS #l", "@CIR #i", "@CIP 2, \"stage\"", "@CIE"});
    g_System.LastSelect = 4;
    g_System.InnerResult = -3;
    runner->JumpFile("sys.zsn");
    EXPECT_TRUE(Frame());  // @CIP breaks the frame
    EXPECT_EQ(g_System.SystemCaption, vld::Utf8ToCp932("新しい題"));
    EXPECT_EQ(g_System.ClickInterruptFlag, 1);
    EXPECT_EQ(g_System.ClickInterruptFile, "irq.zsn");
    EXPECT_EQ(g_System.SaveMessage[0], vld::Utf8ToCp932("一"));
    EXPECT_EQ(g_System.SaveMessage[1], vld::Utf8ToCp932("二"));
    EXPECT_EQ(g_System.SaveMosaic, 3);
    EXPECT_FALSE(g_System.SaveEnabled);
    EXPECT_EQ(Num("#l"), 4 * kOne);
    EXPECT_EQ(Num("#i"), -3 * kOne);
    EXPECT_EQ(g_System.SystemMode, 2);
    EXPECT_EQ(g_System.SystemStr, "stage");
    EXPECT_FALSE(Frame());
    EXPECT_EQ(g_System.ClickInterruptFlag, 0);
}

TEST_F(RunnerTest, GameValuesInTheSettingsFile) {
    Put("game.INI", "System.TextSpeed=3\r\n");
    Script("ini.zsn", {"@CDF #x, $y, #z", "@CFM #z = 7", "@FWN \"Score\", 12.5", "@FWS \"Name\", \"名前\"",
                       "@FRN \"Score\", #x", "@FRS \"Name\", $y", "@FRN \"None\", #z", "@CWT 0"});
    runner->JumpFile("ini.zsn");
    EXPECT_TRUE(Frame());
    // Written at once, beside what the file held.
    EXPECT_EQ(Get("game.INI"), "System.TextSpeed=3\r\nGame.Score=12.5\r\nGame.Name=" +
                                   vld::Utf8ToCp932("名前") + "\r\n");
    EXPECT_EQ(Num("#x"), 1250000000);
    EXPECT_EQ(Str("$y"), vld::Utf8ToCp932("名前"));
    EXPECT_EQ(Num("#z"), 7 * kOne);  // a missing key leaves the variable alone
}

TEST_F(RunnerTest, MessageTextGoesToTheMessageWindowAndWaits) {
    Script("msg.zsn", {"@CDF #n", "こんにちは", "@CFM #n = #n + 1", "@CWT 0", "次の行", "@CFM #n = #n + 1"});
    // No message window: a warning, and the next line runs in the same step.
    SetLogShowWarning(true);
    ScopedLogCapture log;
    runner->JumpFile("msg.zsn");
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Num("#n"), 1 * kOne);
    EXPECT_EQ(Count(log, "【警告】 文字を表示できるレイヤーが無いのに文字を表示しようとしています."), 1);

    // A message window: the text goes there, and the runner waits while it is busy.
    std::vector<std::string> shown;
    bool busy = true;
    runner->Services.showMessage = [&](const std::string& text, bool) {
        shown.push_back(text);
        return true;
    };
    runner->Services.isAnyLayerBusy = [&] { return busy; };
    EXPECT_TRUE(Frame());
    EXPECT_EQ(shown, std::vector<std::string>{vld::Utf8ToCp932("次の行")});
    EXPECT_EQ(Num("#n"), 1 * kOne);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Num("#n"), 1 * kOne);
    busy = false;
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Num("#n"), 2 * kOne);
}

TEST_F(RunnerTest, RejectedLinesAndLinesWithTooFewArgumentsDoNothing) {
    Script("bad.zsn", {"@CDF #n", "@XYZ 1", "@cjp \":A\"", "@CJP", "@CWT", "@CFM #n = 5", ":A"});
    runner->JumpFile("bad.zsn");
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Num("#n"), 5 * kOne);
}

TEST_F(RunnerTest, ClickInterruptJumpsOnceAndEndsTheWaits) {
    Script("main.zsn", {"@CIT \"irq.zsn\"", "@CCW"});
    Script("irq.zsn", {"@CDF #n", "@CFM #n = 5", "@CED"});
    g_ScriptRunner = runner.get();
    runner->JumpFile("main.zsn");
    EXPECT_TRUE(g_System.SystemFrameStep());
    EXPECT_TRUE(runner->m_ClickWait);
    device.FeedMouseButton(vld::kMouseRight, true);
    device.FeedMouseButton(vld::kMouseRight, false);
    EXPECT_TRUE(g_System.SystemFrameStep());  // the interrupt: nothing of the new script runs yet
    EXPECT_TRUE(g_System.AbortFlag);
    EXPECT_EQ(g_System.ClickInterruptFlag, 0);
    EXPECT_FALSE(runner->m_ClickWait);
    EXPECT_EQ(runner->RunningFrame()->FileName(), "irq.zsn");
    EXPECT_EQ(Num("#n"), 0);
    EXPECT_FALSE(g_System.SystemFrameStep());  // without a click the script goes on and ends
    EXPECT_FALSE(g_System.AbortFlag);
}

TEST_F(RunnerTest, SavedStateRestoresTheCallStackWithoutItsWaits) {
    Script("main.zsn", {"@CFM 1", "@SBC \"sub.zsn\", \":S\", 3", "@CED"});
    Script("sub.zsn", {"@CFM 1", ":S", "@CCT 1000", "@SBR"});
    runner->ZdtFName = "t.zdt";
    runner->ZdtCnt = 2;
    runner->JumpFile("main.zsn");
    EXPECT_TRUE(Frame());
    ZSerialize s;
    runner->SaveState(s);
    ASSERT_EQ(s.BlockCount(), 4u);  // ZSN, SFL, two SCF

    NewRunner();
    runner->LoadState(s);
    ASSERT_EQ(runner->FileStack().Depth(), 2u);
    EXPECT_EQ(runner->FileStack().Frame(0).FileName(), "main.zsn");
    EXPECT_EQ(runner->FileStack().Frame(0).m_ExecLine, 2);
    EXPECT_EQ(runner->RunningFrame()->FileName(), "sub.zsn");
    EXPECT_EQ(runner->RunningFrame()->m_ExecLine, 3);
    EXPECT_EQ(runner->RunningFrame()->SubCallArg, std::vector<ZValue>{ZValue::Number(3 * kOne)});
    EXPECT_EQ(runner->ZdtFName, "t.zdt");
    EXPECT_EQ(runner->ZdtCnt, 2);
    EXPECT_EQ(runner->m_WaitTime, 0);
    EXPECT_FALSE(runner->m_ClickWait);
    EXPECT_FALSE(Frame());  // the wait is gone: return, then the caller's end

    // Damaged data: no stack block, or a count of 0, keeps the stack.
    ZSerialize damaged;
    damaged.SetMode(true);
    damaged.Start("SFL", 0);
    int32_t zero = 0;
    damaged.Set(zero, "ScriptFile_size");
    damaged.End();
    for (ZSerialize* data : {&damaged, new ZSerialize}) {
        NewRunner();
        runner->JumpFile("main.zsn");
        runner->LoadState(*data);
        ASSERT_EQ(runner->FileStack().Depth(), 1u);
        EXPECT_EQ(runner->RunningFrame()->FileName(), "main.zsn");
        if (data != &damaged) delete data;
    }
    // A count far beyond the blocks present: one frame, whose block is
    // missing, so the script ends instead of running from nowhere.
    ZSerialize huge;
    huge.SetMode(true);
    huge.Start("SFL", 0);
    int32_t many = 1000000;
    huge.Set(many, "ScriptFile_size");
    huge.End();
    NewRunner();
    runner->LoadState(huge);
    EXPECT_EQ(runner->FileStack().Depth(), 1u);
    EXPECT_FALSE(Frame());
}

}  // namespace
