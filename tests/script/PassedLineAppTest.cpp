// The read marks over whole runs of the player on the headless backend: kept
// in the read-marks file between runs when the menu has the read-skip item.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/App.h"
#include "core/System.h"
#include "platform/DebugWindow.h"
#include "platform/Headless.h"
#include "script/PassedLine.h"
#include "tests/core/HeadlessPlayer.h"

namespace {

namespace fs = std::filesystem;

class PassedLineApp : public HeadlessPlayerTest {
protected:
    // The current directory is the folder of the system-generated files.
    void SetUp() override { EnterTempFolder("vld-read-marks", "game"); }
    void TearDown() override { LeaveTempFolder(); }
    void Put(const std::string& rel, const std::string& text) {
        std::ofstream(m_Dir / "game" / rel, std::ios::binary) << text;
    }
    // One run of the player on the game folder; probe runs at the third pump.
    // Every script here ends by itself within a few frames.
    void Run(const std::string& startScript, const std::function<void()>& probe = {}) {
        Put("Game.VLD", "$GSS = \"game\\" + startScript + "\"\r\n");
        InstallBackend();
        InitCommandLine(m_Dir / "game");
        hb->onPump = [&](int pump) {
            if (pump == 3 && probe) probe();
            if (pump == 2000) hb->Input().FeedKey(vld::scancode::Escape, true);
        };
        RunPlayer();
        vld::SetBackend(nullptr);
    }
    // The read marks of a registered script while the player runs: -1 when
    // it is not registered, else the bits as 0 and 1.
    static std::string MarksOf(const std::string& name) {
        if (!g_PassedLine) return "no marks";
        for (int i = 0; i < g_PassedLine->FileCount(); ++i) {
            if (g_PassedLine->RegisteredName(i) != name) continue;
            std::string bits;
            for (int b = 0; b < g_PassedLine->Marks(i).Size(); ++b)
                bits += g_PassedLine->IsPassed(i, b) ? '1' : '0';
            return bits;
        }
        return "-1";
    }

};

TEST_F(PassedLineApp, LinesReadInAnEarlierRunReportRead) {
    Put("Game.ZMN", "$MNS = \"System\", \".Skip read text\"\r\n#MNF = 0, 33\r\n");
    // A: the first two lines run, the jump skips the third.
    Put("A.zsn", "@CWT 1\r\n@CJP \":END\"\r\nnever&\r\n:END\r\n@CED\r\n");
    Put("B.zsn", "@CWT 200\r\n@CED\r\n");
    Run("A.zsn");
    ASSERT_TRUE(fs::exists(m_Dir / "game.IPL"));
    EXPECT_EQ(g_PassedLine, nullptr);

    std::string seen, other;
    Run("B.zsn", [&] {
        seen = MarksOf("game\\a.zsn");
        other = MarksOf("game\\b.zsn");
    });
    EXPECT_EQ(seen, "11011");
    EXPECT_EQ(other, "10");  // B waits on its first line

    // Editing A (another line count) resets its marks only, next time it loads.
    Put("A.zsn", "@CWT 200\r\n@CED\r\n");
    Run("A.zsn", [&] {
        seen = MarksOf("game\\a.zsn");
        other = MarksOf("game\\b.zsn");
    });
    EXPECT_EQ(seen, "10");
    EXPECT_EQ(other, "11");
}

TEST_F(PassedLineApp, AMenuWithoutTheReadSkipItemKeepsNoFile) {
    Put("Game.ZMN", "$MNS = \"System\", \".Quit\"\r\n#MNF = 0, 15\r\n");
    Put("A.zsn", "@CWT 200\r\n@CED\r\n");
    std::string during;
    Run("A.zsn", [&] { during = MarksOf("game\\a.zsn"); });
    EXPECT_EQ(during, "10");  // marked while it runs
    EXPECT_FALSE(fs::exists(m_Dir / "game.IPL"));
}

}  // namespace
