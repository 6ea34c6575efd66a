// The player ended from outside while its display stays: a hang-up (the
// terminal closed, an ssh session dropped) and its main window destroyed by
// another X client. Both end as a normal end does: the files written, exit 0;
// the destroyed window says so in one line and lets no X error through. The
// debug window destroyed so is no end: the game goes on, and ends as usual.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "WaitingGame.h"
#include "X11Harness.h"

namespace {

namespace fs = std::filesystem;

bool HaveX() { return x11test::HaveTools({"Xvfb", "xdotool", "xwininfo"}); }

using x11test::ReadText;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const char* const kDebugCaption = "VLDシステム デバッグ・ウィンドウ";

enum class From { HangUp, MainWindowDestroyed, DebugWindowDestroyed, MinimizedWindowDestroyed };

struct Round {
    const char* what;
    From from;
    const char* renderDriver = "";  // "" lets the player choose
};

// The game's window under a window manager, which frames it: "" when none
// appeared within a few seconds.
std::string WaitForFramedWindow(const x11test::XServer& x, const std::string& title) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string out;
        x11test::RunTool(x, {"xdotool", "search", "--name", "^" + title + "$"}, &out);
        if (const size_t end = out.find('\n'); end != std::string::npos && end > 0) return out.substr(0, end);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// Opens the debug window with Shift+F12; "" when it did not open.
std::string OpenDebugWindow(const x11test::XServer& x, const std::string& game) {
    // The first keys may reach a window that has only just been shown before
    // it has the keyboard: press them again while nothing opens.
    std::string debug;
    for (int attempt = 0; attempt < 5 && debug.empty(); ++attempt) {
        x11test::TapChord(x, game, "Shift_L", "F12");
        debug = x11test::WaitForWindowNamed(x, kDebugCaption, 1000);
    }
    return debug;
}

TEST(EndFromOutsideEndToEnd, AHangUpOrADestroyedWindowEndsAsANormalEndDoes) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    // With GL, SDL makes the X window anew under its window: the one destroyed
    // is the one made last.
    const Round rounds[] = {{"SIGHUP", From::HangUp},
                            {"main window destroyed", From::MainWindowDestroyed},
                            {"main window destroyed, GL", From::MainWindowDestroyed, "opengl"},
                            {"debug window destroyed", From::DebugWindowDestroyed},
                            // Minimised, the main loop waits in SDL for events.
                            {"minimized main window destroyed, window manager", From::MinimizedWindowDestroyed}};
    int n = 0;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.what);
        x11test::TempDir dir("end-from-outside-" + std::to_string(n++));
        x11test::WriteWaitingGame(dir.Path() / "game", "EndMe");
        x11test::XServer x;
        ASSERT_TRUE(x.Start());
        x11test::Player player;
        const fs::path errors = dir.Path() / "stderr.txt";
        std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", dir.Path().string()},
                                                  {"XDG_DATA_HOME", (dir.Path() / "data").string()}};
        if (*round.renderDriver) env["SDL_RENDER_DRIVER"] = round.renderDriver;
        const bool framed = round.from == From::MinimizedWindowDestroyed;
        x11test::Player windowManager;
        if (framed) {
            if (!x11test::HaveTools({"openbox"})) continue;
            ASSERT_TRUE(windowManager.Start("/bin/sh", {"-c", "exec openbox"}, dir.Path(), x));
        }
        ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {(dir.Path() / "game").string()}, dir.Path(), x, env, errors));
        const std::string game =
            framed ? WaitForFramedWindow(x, "Running") : x11test::WaitForWindowNamed(x, "Running");
        ASSERT_FALSE(game.empty()) << "the game did not start";

        switch (round.from) {
        case From::HangUp: ASSERT_EQ(kill(player.Pid(), SIGHUP), 0); break;
        case From::MainWindowDestroyed: ASSERT_EQ(x11test::RunTool(x, {"xdotool", "windowclose", game}), 0); break;
        case From::MinimizedWindowDestroyed:
            ASSERT_EQ(x11test::RunTool(x, {"xdotool", "windowminimize", "--sync", game}), 0);
            ASSERT_EQ(x11test::RunTool(x, {"xdotool", "windowclose", game}), 0);
            break;
        case From::DebugWindowDestroyed: {
            const std::string debug = OpenDebugWindow(x, game);
            ASSERT_FALSE(debug.empty()) << "Shift+F12 opened nothing";
            ASSERT_EQ(x11test::RunTool(x, {"xdotool", "windowclose", debug}), 0);
            // The game goes on, draws, and ends when it is told to.
            ASSERT_TRUE(x11test::WaitForWindowNamed(x, kDebugCaption, 1000).empty());
            ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
            break;
        }
        }
        int code = -1;
        ASSERT_TRUE(player.WaitExit(10000, &code)) << "the player kept running";
        EXPECT_EQ(code, 0);

        const std::string said = ReadText(errors);
        EXPECT_EQ(Count(said, "X Error"), 0u) << said;
        const std::string line = "velandra: the main window was destroyed by another program";
        const bool mainDestroyed = round.from == From::MainWindowDestroyed || framed;
        EXPECT_EQ(Count(said, line), mainDestroyed ? 1u : 0u) << said;
        const std::string settings = ReadText(dir.Path() / "game.INI");
        EXPECT_NE(settings.find("System.WindowPosX="), std::string::npos) << settings;
        EXPECT_FALSE(ReadText(dir.Path() / "game.SGV").empty()) << "no game variables written";
    }
}

}  // namespace
