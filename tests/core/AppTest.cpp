// The application's whole life on the headless backend: start-up, the main
// loop on the fake clock, the quit question, Escape, minimising, screen modes
// and the window position kept for the settings.
#include "core/App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Log.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "platform/DebugWindow.h"
#include "platform/Encoding.h"
#include "platform/Headless.h"
#include "platform/Shutdown.h"
#include "tests/core/HeadlessPlayer.h"

namespace {

namespace fs = std::filesystem;

// Every test runs the player for a game folder "game" in a temporary folder,
// which is also the current directory, so the settings file "game.INI" is
// written there.
class AppTest : public HeadlessPlayerTest {
protected:
    void SetUp() override {
        EnterTempFolder("vld-app", "game");
        InitCommandLine(m_Dir / "game");
        Reset();
    }
    void TearDown() override { ShutDownPlayer(); }
    void WriteFile(const fs::path& path, const std::string& utf8) {
        std::ofstream(path, std::ios::binary) << vld::Utf8ToCp932(utf8);
    }
    void WriteGameDefinition(const std::string& utf8) { WriteFile(m_Dir / "game" / "Game.VLD", utf8); }
    void WriteSettings(const std::string& utf8) { WriteFile(m_Dir / "game.INI", utf8); }
    std::string ReadSettings() {
        std::ifstream in(m_Dir / "game.INI", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void Reset() {
        InstallBackend();
        CloseDebugWindow();
        SetLogShowWarning(false);
        script.clear();
        hb->onPump = [this](int pump) {
            auto it = script.find(pump);
            if (it != script.end()) it->second();
        };
    }

    // Runs the application until it ends; script[n] runs before the n-th pump
    // of the message loop. Escape at guardPump ends a loop that would not end.
    void RunApp(int guardPump = 1000) {
        if (!script.count(guardPump)) script[guardPump] = [this] { HoldEscape(); };
        RunPlayer();
    }
    void HoldEscape() { hb->Input().FeedKey(vld::scancode::Escape, true); }
    // Frames drawn so far: every drawn or idle pass presents once.
    int Frames() const { return hb->Presents(); }

    std::map<int, std::function<void()>> script;
};

TEST_F(AppTest, StartUpAndShutdownOrder) {
    std::vector<std::string> seen;
    script[1] = [&] {
        seen.push_back(hb->HasMainWindow() ? "window" : "no window");
        seen.push_back(g_Input ? "input" : "no input");
        seen.push_back(g_System.FrameRate.IsStarted() ? "timer" : "no timer");
        seen.push_back(std::to_string(g_System.FrameRate.GetFrameTime()) + " ms");
        seen.push_back(g_System.Screen && g_System.ScreenPlane == g_System.Screen->GetSurface()
                           ? "screen plane"
                           : "no screen plane");
        seen.push_back(CAppFrame::GetCurrent() ? "frame" : "no frame");
    };
    RunApp(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"window", "input", "timer", "20 ms", "screen plane",
                                              "frame"}));
    EXPECT_FALSE(hb->HasMainWindow());
    EXPECT_EQ(g_Input, nullptr);
    EXPECT_FALSE(g_System.FrameRate.IsStarted());
    EXPECT_EQ(CAppFrame::GetCurrent(), nullptr);
    EXPECT_EQ(CAppManager::GetMainApp(), nullptr);
    EXPECT_EQ(hb->WindowsCreated(), 1);
}

TEST_F(AppTest, WindowCaptionSizeAndPlacement) {
    struct Case {
        std::string settings;  // the saved position, or none
        int x, y;              // where the window goes
    };
    // Usable desktop 1920 x 1032 below a 24-pixel panel; the screen is 800 x 600.
    const std::vector<Case> cases = {
        {"", 560, 24 + 216},
        {"System.WindowPosX=1000000000\r\nSystem.WindowPosY=50\r\n", 560, 24 + 216},
        {"System.WindowPosX=100\r\nSystem.WindowPosY=200\r\n", 100, 200},
        {"System.WindowPosX=5000\r\nSystem.WindowPosY=-50\r\n", 1120, 24},
        {"System.WindowPosX=-300\r\nSystem.WindowPosY=9000\r\n", 0, 24 + 432},
    };
    WriteGameDefinition("$GCP = \"デモ・ゲーム\"\r\n#GWS = 800, 600\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Reset();
        fs::remove(m_Dir / "game.INI");
        if (!c.settings.empty()) WriteSettings(c.settings);
        hb->SetDisplayBounds({0, 24, 1920, 1032});
        RunApp(2);
        EXPECT_EQ(hb->Window().captionUtf8, "デモ・ゲーム");
        EXPECT_EQ(hb->Window().width, 800);
        EXPECT_EQ(hb->Window().height, 600);
        EXPECT_EQ(hb->Window().x, c.x);
        EXPECT_EQ(hb->Window().y, c.y);
        EXPECT_EQ(hb->PresentedWidth(), 800);
        EXPECT_EQ(hb->PresentedHeight(), 600);
        // Never moved: written back where it was placed.
        const std::string ini = ReadSettings();
        EXPECT_NE(ini.find("System.WindowPosX=" + std::to_string(c.x) + "\r\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find("System.WindowPosY=" + std::to_string(c.y) + "\r\n"), std::string::npos) << ini;
    }
}

TEST_F(AppTest, DefaultsWithoutAGameDefinition) {
    RunApp(2);
    EXPECT_EQ(hb->Window().captionUtf8, "Velandra");
    EXPECT_EQ(hb->Window().width, 640);
    EXPECT_EQ(hb->Window().height, 480);
}

TEST_F(AppTest, ClosingAsksAndOnlyYesEnds) {
    script[3] = [&] { hb->PushClose(); hb->QueueAnswer(false); };
    script[5] = [&] { hb->PushClose(); };  // no answer given: the preselected No
    script[7] = [&] { hb->PushClose(); hb->QueueAnswer(true); };
    RunApp();
    // Passes 1 to 6 drew their frames; the seventh pump ended the loop.
    EXPECT_EQ(Frames(), 6);
    ASSERT_EQ(hb->Questions().size(), 3u);
    for (const auto& q : hb->Questions()) {
        EXPECT_EQ(q.textUtf8, "ゲームを終了しますか？");
        EXPECT_EQ(q.captionUtf8, "終了確認");
    }
    EXPECT_EQ(g_Input, nullptr);  // shut down normally
}

TEST_F(AppTest, HeldEscapeEndsAtOnceWithoutAQuestion) {
    script[4] = [&] { HoldEscape(); };
    RunApp();
    EXPECT_EQ(Frames(), 3);
    EXPECT_TRUE(hb->Questions().empty());
    EXPECT_EQ(g_Input, nullptr);
    EXPECT_FALSE(g_System.FrameRate.IsStarted());
}

// The platform ends the process from inside the event pump when the display
// is lost: what it writes first is what a normal end writes, with the state
// of that moment (the window's last position, the variable the script set).
TEST_F(AppTest, ALostDisplayWritesWhatANormalEndWrites) {
    WriteGameDefinition("$GSS = \"game\\start.zsn\"\r\n@CDG #g[2]\r\n");
    WriteFile(m_Dir / "game" / "start.zsn", "@CFM #g[1] = 7\r\n:a\r\n@CWT 100\r\n@CJP \":a\"\r\n");
    const fs::path variables = m_Dir / "game.SGV";
    auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    script[5] = [this] {
        hb->PushMove(12, 34);
        HoldEscape();
    };
    RunApp();
    const std::string settings = ReadSettings(), values = read(variables);
    ASSERT_NE(settings.find("System.WindowPosX=12"), std::string::npos) << settings;
    ASSERT_FALSE(values.empty());
    fs::remove(m_Dir / "game.INI");
    fs::remove(variables);

    Reset();
    script[5] = [this] { hb->PushMove(12, 34); };
    script[6] = [] { vld::EndAfterDisplayLost(":0"); };
    EXPECT_EXIT(RunApp(), ::testing::ExitedWithCode(vld::kExitDisplayLost),
                "connection to the display :0 was lost; settings and game data saved, ending");
    EXPECT_EQ(ReadSettings(), settings);
    EXPECT_EQ(read(variables), values);
}

TEST_F(AppTest, RunsAtExactlyFiftyFramesPerSecond) {
    // A start script that only waits: the built-in one starts the mini game,
    // which ends at once without a stage, and so does its script.
    WriteGameDefinition("$GSS = \"game\\wait.zsn\"\r\n");
    WriteFile(m_Dir / "game" / "wait.zsn", "@CWT 100000\r\n");
    int64_t start = 0;
    script[1] = [&] { start = hb->Fake().NowMs(); };
    script[101] = [&] {
        EXPECT_EQ(hb->Fake().NowMs() - start, 2000);  // 100 frames of 20 ms
        EXPECT_EQ(g_System.FrameRate.FrameDelta, 20);
        EXPECT_EQ(g_System.FrameRate.GetLoad(), 100);
        HoldEscape();
    };
    RunApp();
    EXPECT_EQ(Frames(), 100);
}

TEST_F(AppTest, NoFrameRunsWhileMinimised) {
    std::vector<int> framesWhileMinimised;
    int64_t clockAtMinimise = 0;
    script[3] = [&] {
        hb->PushMinimize(true);
        clockAtMinimise = hb->Fake().NowMs();
    };
    hb->onIdleWait = [&] {
        framesWhileMinimised.push_back(Frames());
        EXPECT_EQ(hb->Fake().NowMs(), clockAtMinimise);
        if (framesWhileMinimised.size() == 3) hb->PushMinimize(false);
    };
    RunApp(10);  // pumps 4 to 6 waited; passes at pumps 1, 2, 3, 7, 8, 9 drew
    EXPECT_EQ(framesWhileMinimised, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(Frames(), 6);
}

TEST_F(AppTest, WindowPositionIsTheLastWindowedOneAndKeptOnEveryMove) {
    std::vector<std::pair<int, int>> kept;
    auto keep = [&] { kept.emplace_back(g_System.Config.m_WindowLeft, g_System.Config.m_WindowTop); };
    script[2] = [&] { hb->PushMove(100, 120); };
    script[3] = [&] {
        keep();
        hb->PushMinimize(true);
        hb->PushMove(-32000, -32000);  // where a minimised window goes
        hb->onIdleWait = [&] { hb->PushMinimize(false); };
    };
    script[5] = [&] {
        keep();
        g_System.RequestFullScreen();  // applied at the end of this pass
    };
    script[6] = [&] { hb->PushMove(0, 0); };
    script[7] = [&] {
        keep();
        EXPECT_TRUE(g_System.Config.FullScreenActive);
        HoldEscape();
    };
    RunApp();
    EXPECT_EQ(kept, (std::vector<std::pair<int, int>>{{100, 120}, {100, 120}, {100, 120}}));
    // Written by the shutdown, and the next run opens its window there.
    EXPECT_NE(ReadSettings().find("System.WindowPosX=100"), std::string::npos) << ReadSettings();
    Reset();
    RunApp(2);
    EXPECT_EQ(hb->Window().x, 100);
    EXPECT_EQ(hb->Window().y, 120);
}

TEST_F(AppTest, MaximisingSwitchesToFullScreenUnlessRefused) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "accepted");
        Reset();
        hb->SetRefuseFullScreen(refuse);
        bool active = false, wanted = false, toWrite = false;
        script[2] = [&] { hb->PushMaximize(); };
        script[3] = [&] {
            active = g_System.Config.FullScreenActive;
            wanted = g_System.Config.FullScreenWanted;
            toWrite = g_System.Config.ScreenModeToWrite;
            HoldEscape();
        };
        RunApp();
        EXPECT_EQ(active, !refuse);
        EXPECT_EQ(wanted, !refuse);
        EXPECT_EQ(toWrite, !refuse);
        EXPECT_EQ(hb->IsFullScreen(), !refuse);
    }
}

TEST_F(AppTest, ScreenPictureSurvivesTheModeSwitchAndIsPresented) {
    // A start script that only waits: the built-in one starts the mini game,
    // whose scene would cover the pixel.
    WriteGameDefinition("$GSS = \"game\\wait.zsn\"\r\n");
    WriteFile(m_Dir / "game" / "wait.zsn", "@CWT 100000\r\n");
    uint32_t presented = 0;
    script[2] = [&] {
        g_System.ScreenPlane->SetPixel(10, 20, 0xFF112233u);
        g_System.Screen->MarkChanged({10, 20, 11, 21});
        g_System.ToggleScreenMode();
    };
    script[3] = [&] {
        presented = hb->Presented()[20 * 640 + 10];
        EXPECT_TRUE(hb->IsFullScreen());
        g_System.ToggleScreenMode();
    };
    script[4] = [&] {
        EXPECT_FALSE(hb->IsFullScreen());
        EXPECT_EQ(hb->Presented()[20 * 640 + 10], 0xFF112233u);
        HoldEscape();
    };
    RunApp();
    EXPECT_EQ(presented, 0xFF112233u);
}

TEST_F(AppTest, FullScreenMenuBarStopsDrawingButNotFrameSteps) {
    int delta = 0;
    int64_t at4 = 0;
    script[2] = [&] {
        g_System.RequestFullScreen();
        hb->Fake().AdvanceMs(5);  // every later frame takes 5 ms
    };
    script[3] = [&] {
        g_System.Screen->SetMenuBarShown(true);
        delta = g_System.FrameRate.FrameDelta;
    };
    script[4] = [&] { at4 = hb->Fake().NowMs(); };
    script[6] = [&] {
        // Idle passes still wait out their frames but measure nothing.
        EXPECT_EQ(hb->Fake().NowMs() - at4, 40);
        EXPECT_EQ(g_System.FrameRate.FrameDelta, delta);
        HoldEscape();
    };
    RunApp();
    EXPECT_EQ(Frames(), 6);  // the idle pass that saw Escape still presented
}

TEST_F(AppTest, FullScreenReleasesTheDebugWindow) {
    // Warnings on from the start, and full screen wanted from the start: the
    // window opened by start-up must not stay behind the full-screen picture.
    WriteSettings("Debug.ShowWarning=1\r\nSystem.ScreenMode=1\r\n");
    bool heldAtFirstPass = true;
    script[1] = [&] { heldAtFirstPass = vld::DebugWindowHeld(); };
    script[2] = [&] { g_System.RequestWindowMode(); };
    script[3] = [&] {
        EXPECT_FALSE(g_System.Config.FullScreenActive);
        OpenDebugWindow();
        SetLogShowWarning(true);
        ASSERT_TRUE(vld::DebugWindowHeld());
        g_System.RequestFullScreen();  // a request to full screen releases it at once
        EXPECT_FALSE(vld::DebugWindowHeld());
        EXPECT_FALSE(IsLogShowWarning());
        HoldEscape();
    };
    RunApp();
    EXPECT_FALSE(heldAtFirstPass);
}

TEST_F(AppTest, ShiftF12SwitchesWarningsOnOnlyOnTheFrameF12GoesDown) {
    script[2] = [&] { hb->Input().FeedKey(vld::scancode::LShift, true); };
    script[3] = [&] {
        EXPECT_FALSE(IsLogShowWarning());
        hb->Input().FeedKey(vld::scancode::F12, true);
    };
    script[4] = [&] {
        EXPECT_TRUE(IsLogShowWarning());
        EXPECT_TRUE(vld::DebugWindowHeld());
        HoldEscape();
    };
    RunApp();
}

}  // namespace

namespace {

TEST(SystemState, GamBlockRoundTripsAndIsAppliedOnLoad) {
    auto owned = std::make_unique<vld::HeadlessBackend>();
    vld::HeadlessBackend* hb = owned.get();
    vld::SetBackend(std::move(owned));
    ZSystem saved;
    saved.SystemMode = 2;
    saved.SystemStr = "stage1";
    saved.InnerResult = -7;
    saved.InnerResultMsg = "msg";
    saved.LastSelect = 3;
    saved.LastOnButton = {1, -2, 3};
    saved.LastSelectX = 11;
    saved.LastSelectY = 12;
    saved.ClickInterruptFlag = 1;
    saved.ClickInterruptFile = "intr.zsn";
    saved.SaveMessage[0] = JP("第一章");
    saved.SaveMessage[1] = "b";
    saved.SaveMosaic = 4;
    saved.CursorFileName = "arrow.cur";
    saved.CursorVisible = false;
    saved.SystemCaption = JP("新しい題名");
    saved.AbortFlag = true;
    ZSerialize s;
    saved.SaveState(s);

    ZSystem loaded;
    loaded.SaveEnabled = false;
    loaded.FrameRate.Start(&hb->Fake());
    loaded.FrameRate.SetFramesPerSecond(50);
    for (int i = 0; i < 3; ++i) {
        hb->Fake().AdvanceMs(90);
        loaded.FrameRate.Wait();
        loaded.FrameRate.Measure();
    }
    ASSERT_EQ(loaded.FrameRate.FrameDelta, 90);
    loaded.LoadState(s);
    EXPECT_EQ(loaded.SystemMode, 2);
    EXPECT_EQ(loaded.SystemStr, "stage1");
    EXPECT_EQ(loaded.InnerResult, -7);
    EXPECT_EQ(loaded.InnerResultMsg, "msg");
    EXPECT_EQ(loaded.LastSelect, 3);
    EXPECT_EQ(loaded.LastOnButton, (std::vector<int>{1, -2, 3}));
    EXPECT_EQ(loaded.LastSelectX, 11);
    EXPECT_EQ(loaded.LastSelectY, 12);
    EXPECT_EQ(loaded.ClickInterruptFlag, 1);
    EXPECT_EQ(loaded.ClickInterruptFile, "intr.zsn");
    EXPECT_EQ(loaded.SaveMessage[0], JP("第一章"));
    EXPECT_EQ(loaded.SaveMessage[1], "b");
    EXPECT_EQ(loaded.SaveMosaic, 4);
    EXPECT_EQ(loaded.CursorFileName, "arrow.cur");
    EXPECT_TRUE(loaded.AbortFlag);
    // Applied: hidden cursor, caption, saving allowed, measurement restarted.
    EXPECT_FALSE(loaded.CursorVisible);
    EXPECT_FALSE(hb->Input().IsCursorShown());
    EXPECT_EQ(loaded.SystemCaption, JP("新しい題名"));
    EXPECT_TRUE(loaded.SaveEnabled);
    EXPECT_EQ(loaded.FrameRate.FrameDelta, 20);
    vld::SetBackend(nullptr);
}

}  // namespace
