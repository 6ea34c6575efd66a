// Whole runs of the player on the headless backend whose scripts decide when
// the program ends: the bundled demo, and the built-in default script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "platform/DebugWindow.h"
#include "platform/Dialog.h"
#include "platform/Encoding.h"
#include "platform/Headless.h"
#include "script/ScriptRunner.h"
#include "tests/core/HeadlessPlayer.h"
#include "tests/layer/LayerBasePictures.h"

namespace {

namespace fs = std::filesystem;

class ScriptAppTest : public HeadlessPlayerTest {
protected:
    void SetUp() override {
        EnterTempFolder("vld-script-app");
        InstallBackend();
    }
    void TearDown() override { ShutDownPlayer(); }
    // Runs the player on a game folder; at[n] runs before the n-th pump. The
    // guard holds Escape at pump 5000; the number of frames drawn is returned.
    int Run(const fs::path& game, std::map<int, std::function<void()>> at = {}) {
        InitCommandLine(game);
        at[5000] = [this] { escaped = true; hb->Input().FeedKey(vld::scancode::Escape, true); };
        hb->onPump = [&](int pump) {
            captions.insert(hb->Window().captionUtf8);
            auto it = at.find(pump);
            if (it != at.end()) it->second();
        };
        return RunPlayer();
    }
    void Click() {
        hb->Input().FeedMouseButton(vld::kMouseLeft, true);
        hb->Input().FeedMouseButton(vld::kMouseLeft, false);
    }
    std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::set<std::string> captions;
    bool escaped = false;
};

TEST_F(ScriptAppTest, TheDemoShowsTwoPagesCountsDownInItsCaptionAndEnds) {
    fs::copy(VLD_SOURCE_DIR "/demo", m_Dir / "demo", fs::copy_options::recursive);
    // Each page of the message window is typed out well within 100 frames
    // and then waits for its click.
    // After the count (four waits of one second) the choice dialog waits at
    // (170, 160); its first choice lies below the question line.
    const int frames = Run(m_Dir / "demo", {{100, [this] { Click(); }},
                                            {200, [this] { Click(); }},
                                            {450, [this] { hb->Input().FeedMouseMove(170 + 60, 160 + 46); }},
                                            {460, [this] { Click(); }}});
    EXPECT_FALSE(escaped) << "the demo did not end by itself";
    EXPECT_EQ(hb->Window().captionUtf8, "Velandra デモ - おわり");
    for (const char* c : {"Velandra デモ", "Velandra デモ - クリックしました", "Velandra デモ - 3",
                          "Velandra デモ - 2", "Velandra デモ - 1", "Velandra デモ - よかった"})
        EXPECT_TRUE(captions.count(c)) << c;
    EXPECT_FALSE(captions.count("Velandra デモ - もう少し"));
    EXPECT_EQ(g_System.LastSelect, 100);
    // The choice's click, then two waits of one second at 50 frames a second.
    EXPECT_GE(frames, 460 + 2 * 50 - 5);
    EXPECT_LE(frames, 460 + 2 * 50 + 5);
    EXPECT_NE(ReadFile(m_Dir / "demo.INI").find("Game.DemoRuns=1\r\n"), std::string::npos);
    EXPECT_EQ(g_ScriptRunner, nullptr);
}

TEST_F(ScriptAppTest, WithoutAStartScriptTheBuiltInDefaultHandsOverToTheMiniGame) {
    // A stage in the game folder: the mini game plays and holds the script.
    fs::create_directories(m_Dir / "game");
    std::ofstream(m_Dir / "game" / "Game.VLD", std::ios::binary) << "#GWS = 320, 240\r\n";
    auto white = [](int, int) { return 0xFFFFFFFFu; };
    std::ofstream(m_Dir / "game" / "Back.jpg", std::ios::binary) << layertest::Bmp(40, 20, white);
    std::ofstream(m_Dir / "game" / "Block.zga", std::ios::binary) << layertest::Zga(40, 20, white);
    std::ofstream(m_Dir / "game" / "Racket.zga", std::ios::binary) << layertest::Zga(10, 4, white);
    std::ofstream(m_Dir / "game" / "Ball.zga", std::ios::binary) << layertest::Zga(4, 4, white);
    int mode = -1;
    std::string file;
    Run(m_Dir / "game", {{10, [&] {
                              mode = g_System.SystemMode;
                              file = g_ScriptRunner->RunningFrame()->FileName();
                          }}});
    EXPECT_TRUE(escaped);  // the mini game's mode keeps the script from running on
    EXPECT_EQ(mode, 100);
    EXPECT_EQ(file, ":Default.zsn");
}

TEST_F(ScriptAppTest, WithoutAStartScriptOrAStageTheDefaultScriptEndsAfterTheMessageBox) {
    // The mini game cannot load its stage: after the message box it hands
    // back to the built-in script at once, whose end ends the player.
    fs::create_directories(m_Dir / "game");
    std::ofstream(m_Dir / "game" / "Game.VLD", std::ios::binary) << "#GWS = 320, 240\r\n";
    std::vector<std::string> boxes;
    vld::SetDialogRunner([&](vld::DialogTemplate& dlg, vld::DialogProc&) {
        boxes.push_back(dlg.controls.at(0).textCp932);
        return 1;
    });
    bool debugWindow = false;
    std::map<int, std::function<void()>> at;
    for (int pump = 1; pump < 100; ++pump) at[pump] = [&] { debugWindow = debugWindow || vld::DebugWindowHeld(); };
    Run(m_Dir / "game", at);
    vld::SetDialogRunner(nullptr);
    EXPECT_FALSE(escaped);
    EXPECT_EQ(boxes, std::vector<std::string>{vld::Utf8ToCp932("背景ＣＧ（Back.jpg）がありません.")});
    EXPECT_EQ(g_System.InnerResult, -1);
    EXPECT_FALSE(debugWindow);
    EXPECT_EQ(g_ScriptRunner, nullptr);
}

}  // namespace
