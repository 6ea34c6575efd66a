// The player ended from outside while its display stays: a hang-up (the
// terminal closed, an ssh session dropped) and its main window destroyed by
// another X client. Both end as a normal end does: the files written, exit 0;
// the destroyed window says so in one line and lets no X error through.
#include <gtest/gtest.h>
#include <signal.h>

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

struct Round {
    const char* what;
    bool destroyWindow;  // else SIGHUP
    const char* renderDriver = "";  // "" lets the player choose
};

TEST(EndFromOutsideEndToEnd, AHangUpOrADestroyedWindowEndsAsANormalEndDoes) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    // With GL, SDL makes the X window anew under its window: the one destroyed
    // is the one made last.
    const Round rounds[] = {{"SIGHUP", false}, {"window destroyed", true}, {"window destroyed, GL", true, "opengl"}};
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
        ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {(dir.Path() / "game").string()}, dir.Path(), x, env, errors));
        const std::string game = x11test::WaitForWindowNamed(x, "Running");
        ASSERT_FALSE(game.empty()) << "the game did not start";

        if (round.destroyWindow) ASSERT_EQ(x11test::RunTool(x, {"xdotool", "windowclose", game}), 0);
        else ASSERT_EQ(kill(player.Pid(), SIGHUP), 0);
        int code = -1;
        ASSERT_TRUE(player.WaitExit(10000, &code)) << "the player kept running";
        EXPECT_EQ(code, 0);

        const std::string said = ReadText(errors);
        EXPECT_EQ(Count(said, "X Error"), 0u) << said;
        const std::string line = "velandra: the main window was destroyed by another program";
        EXPECT_EQ(Count(said, line), round.destroyWindow ? 1u : 0u) << said;
        const std::string settings = ReadText(dir.Path() / "game.INI");
        EXPECT_NE(settings.find("System.WindowPosX="), std::string::npos) << settings;
        EXPECT_FALSE(ReadText(dir.Path() / "game.SGV").empty()) << "no game variables written";
    }
}

}  // namespace
