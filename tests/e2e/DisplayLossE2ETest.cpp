// The X server going away under the running player (a log-out, a dropped
// remote desktop): the player ends by itself at once, with and without its
// debug window open, says so in one line, and keeps what a normal end writes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "WaitingGame.h"
#include "X11Harness.h"
#include "platform/Shutdown.h"

namespace {

namespace fs = std::filesystem;

const char* const kDebugCaption = "VLDシステム デバッグ・ウィンドウ";

bool HaveX() { return x11test::HaveTools({"Xvfb", "xdotool", "xwininfo"}); }

using x11test::ReadText;

struct Round {
    bool debugWindow;
    int signal;  // how the X server ends
    bool quitQuestion = false;  // the Yes/No box is open, in a helper process of its own
};

TEST(DisplayLossEndToEnd, ThePlayerEndsAndSavesWhenTheXServerGoesAway) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    // A hang was seen only some of the time without the debug window: a few rounds each.
    const Round rounds[] = {{false, SIGTERM}, {true, SIGTERM}, {false, SIGKILL},
                            {true, SIGKILL},  {false, SIGTERM}, {true, SIGKILL},
                            {false, SIGTERM, true}, {false, SIGKILL, true}};
    int n = 0;
    for (const Round& round : rounds) {
        SCOPED_TRACE("round " + std::to_string(n) + (round.debugWindow ? ", debug window open" : "") +
                     (round.signal == SIGKILL ? ", X server killed" : ", X server terminated") +
                     (round.quitQuestion ? ", quit question open" : ""));
        x11test::TempDir dir("display-loss-" + std::to_string(n++));
        x11test::WriteWaitingGame(dir.Path() / "game", "LoseMe");
        x11test::XServer x;
        ASSERT_TRUE(x.Start());
        x11test::Player player;
        const fs::path errors = dir.Path() / "stderr.txt";
        ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {(dir.Path() / "game").string()}, dir.Path(), x,
                                 {{"XDG_RUNTIME_DIR", dir.Path().string()},
                                  {"XDG_DATA_HOME", (dir.Path() / "data").string()}},
                                 errors));
        const std::string game = x11test::WaitForWindowNamed(x, "Running");
        ASSERT_FALSE(game.empty()) << "the game did not start";
        if (round.debugWindow) {
            // The first keys may reach a window that has only just been shown
            // before it has the keyboard: press them again while nothing opens.
            std::string debug;
            for (int attempt = 0; attempt < 5 && debug.empty(); ++attempt) {
                x11test::TapChord(x, game, "Shift_L", "F12");
                debug = x11test::WaitForWindowNamed(x, kDebugCaption, 1000);
            }
            ASSERT_FALSE(debug.empty()) << "Shift+F12 opened nothing";
            // The window shows while its frame step is still making it; the
            // script's trace on stderr shows that step over and the setting on.
            for (int waited = 0; waited < 5000 && ReadText(errors).find("@CWT 100") == std::string::npos; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (round.quitQuestion) {
            ASSERT_TRUE(x11test::AskToClose(x, game));
            ASSERT_FALSE(x11test::WaitForWindowNamed(x, "終了確認").empty()) << "no quit question";
        }

        x.Stop(round.signal);
        int code = 0;
        ASSERT_TRUE(player.WaitExit(5000, &code)) << "the player kept running without its display";
        EXPECT_EQ(code, vld::kExitDisplayLost);
        const std::string said = ReadText(errors);
        // Said once: only the player's own process saves and says so.
        const std::string line = "velandra: the connection to the display :";
        const size_t first = said.find(line);
        EXPECT_NE(first, std::string::npos) << said;
        if (first != std::string::npos) EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
        EXPECT_EQ(said.find("XIO"), std::string::npos) << "Xlib's own handler ran:\n" << said;

        // Written as a normal end writes them, with the state of the moment:
        // the window position, the debug window switched on by the key, the
        // variable the script set.
        const std::string settings = ReadText(dir.Path() / "game.INI");
        EXPECT_NE(settings.find("System.WindowPosX="), std::string::npos) << settings;
        EXPECT_EQ(settings.find("Debug.ShowWarning=1") != std::string::npos, round.debugWindow) << settings;
        EXPECT_FALSE(ReadText(dir.Path() / "game.SGV").empty()) << "no game variables written";
    }
}

}  // namespace
