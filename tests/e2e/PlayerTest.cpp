// The real player under its own Xvfb: the bundled demo's window, the
// single-instance rule between copies started for the same and for another
// game, and a game path that names nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "X11Harness.h"
#include "platform/Encoding.h"
#include "platform/MenuBar.h"

namespace {

namespace fs = std::filesystem;

bool HaveX() { return x11test::HaveTools({"Xvfb", "xdotool", "xwininfo"}); }

TEST(PlayerEndToEnd, DemoOpensItsWindowAtItsScreenSizeWithItsCaption) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    x11test::TempDir dir("demo");
    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {VLD_SOURCE_DIR "/demo"}, dir.Path(), x,
                             {{"XDG_RUNTIME_DIR", dir.Path().string()}}));
    std::string w = x11test::WaitForWindowNamed(x, "Velandra デモ");
    ASSERT_FALSE(w.empty()) << "no window with the demo's caption appeared";
    // The demo's definition is clean: no error opened the debug window.
    EXPECT_EQ(x11test::WaitForWindow(x, player.Pid()), w);
    x11test::WindowInfo info;
    ASSERT_TRUE(x11test::GetWindowInfo(x, w, info));
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480 + vld::kMenuStripHeight);  // the picture below the menu strip
    // Centred on the 1024 x 768 desktop (no settings file yet).
    EXPECT_EQ(info.x, (1024 - 640) / 2);
    EXPECT_EQ(info.y, (768 - 480 - vld::kMenuStripHeight) / 2);
    int code = -1;
    ASSERT_TRUE(x11test::EndWithEscape(x, player, w, &code)) << "holding Escape did not end the player";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "demo.INI"));
}

TEST(PlayerEndToEnd, SecondCopyForTheSameGameEndsAtOnceAnotherGameRuns) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    x11test::TempDir dir("instance");
    // The start scripts only wait (the built-in one starts the mini game).
    for (const char* game : {"one", "two"}) {
        x11test::WriteFile(dir.Path() / game / "Game.VLD",
                       vld::Utf8ToCp932(std::string("$GCP = \"ゲーム ") + game + "\"\r\n#GWS = 320, 240\r\n$GSS = \"" +
                                        game + "\\wait.zsn\"\r\n"));
        x11test::WriteFile(dir.Path() / game / "wait.zsn", "@CWT 100000\r\n");
    }
    const std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", dir.Path().string()}};
    x11test::XServer x;
    ASSERT_TRUE(x.Start());

    x11test::Player first;
    ASSERT_TRUE(first.Start(VLD_PLAYER_EXE, {(dir.Path() / "one").string()}, dir.Path(), x, env));
    std::string w1 = x11test::WaitForWindow(x, first.Pid());
    ASSERT_FALSE(w1.empty()) << "the first copy opened no window";

    // Every way of naming the game: the same path, the program linked beside
    // the folder, another spelling of the folder, a link to it.
    const fs::path link = dir.Path() / "one.bin";
    fs::create_symlink(VLD_PLAYER_EXE, link);
    fs::create_directory_symlink(dir.Path() / "one", dir.Path() / "linked");
    struct Start { std::string program; std::vector<std::string> args; } starts[] = {
        {VLD_PLAYER_EXE, {(dir.Path() / "one").string()}},
        {link.string(), {}},
        {VLD_PLAYER_EXE, {"one/"}},
        {VLD_PLAYER_EXE, {(dir.Path() / "linked").string()}},
    };
    int code = -1;
    for (const auto& start : starts) {
        x11test::Player second;
        ASSERT_TRUE(second.Start(start.program, start.args, dir.Path(), x, env));
        code = -1;
        EXPECT_TRUE(second.WaitExit(20000, &code))
            << "the second copy kept running: " << start.program << (start.args.empty() ? "" : " " + start.args[0]);
        EXPECT_EQ(code, 0);
    }

    x11test::Player other;
    ASSERT_TRUE(other.Start(VLD_PLAYER_EXE, {(dir.Path() / "two").string()}, dir.Path(), x, env));
    std::string w2 = x11test::WaitForWindow(x, other.Pid());
    ASSERT_FALSE(w2.empty()) << "a copy for another game did not run";
    EXPECT_EQ(x11test::WindowTitle(x, w2), "ゲーム two");
    x11test::WindowInfo info;
    ASSERT_TRUE(x11test::GetWindowInfo(x, w2, info));
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240 + vld::kMenuStripHeight);

    ASSERT_TRUE(x11test::EndWithEscape(x, other, w2, &code));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(x11test::EndWithEscape(x, first, w1, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(x11test::WindowTitle(x, w1), "");  // the window is gone
}

TEST(PlayerEndToEnd, AGamePathThatNamesNoGameEndsWithOneLineAndNoWindow) {
    x11test::TempDir dir("nogame");
    x11test::WriteFile(dir.Path() / "notes.txt", "x");
    // No X server: a player that went on to open its window could not.
    x11test::XServer none;
    const fs::path err = dir.Path() / "stderr.txt";
    struct Case { std::string arg; std::string reason; } cases[] = {
        {(dir.Path() / "nosuchgame").string(), "No such file or directory"},
        {"nosuchgame/", "No such file or directory"},
        {(dir.Path() / "notes.txt").string(), "Neither a folder nor a .dat archive"},
    };
    for (const auto& c : cases) {
        x11test::Player player;
        ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {c.arg}, dir.Path(), none,
                                 {{"XDG_RUNTIME_DIR", dir.Path().string()}}, err));
        int code = -1;
        EXPECT_TRUE(player.WaitExit(20000, &code)) << c.arg << ": the player kept running";
        EXPECT_EQ(code, 2) << c.arg;
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "velandra: cannot open the game " + c.arg + ": " + c.reason + "\n");
    }
    // Nothing was written: no settings, no lock.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "stderr.txt"}));
}

// Starts a game whose script only waits (without one the built-in script starts
// the mini game), asks its window to close and returns the quit question's window.
struct ClosingGame {
    x11test::TempDir dir;
    x11test::XServer x;
    x11test::Player player;
    std::string window;

    explicit ClosingGame(const char* name) : dir(name) {}

    // False (with the test skipped) when the close helper was not built.
    bool AskToClose(std::string& question) {
        x11test::WriteFile(dir.Path() / "game" / "Game.VLD",
                           "$GCP = \"CloseMe\"\r\n$GSS = \"game\\wait.zsn\"\r\n");
        x11test::WriteFile(dir.Path() / "game" / "wait.zsn", "@CWT 100000\r\n");
        EXPECT_TRUE(x.Start());
        EXPECT_TRUE(player.Start(VLD_PLAYER_EXE, {(dir.Path() / "game").string()}, dir.Path(), x,
                                 {{"XDG_RUNTIME_DIR", dir.Path().string()}}));
        window = x11test::WaitForWindowNamed(x, "CloseMe");
        EXPECT_FALSE(window.empty());
        if (window.empty() || !x11test::AskToClose(x, window)) return false;
        question = x11test::WaitForWindowNamed(x, "終了確認");
        EXPECT_FALSE(question.empty()) << "no quit question appeared";
        return !question.empty();
    }
};

TEST(PlayerEndToEnd, ClosingTheWindowAsksAndNoKeepsTheGameRunning) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    ClosingGame game("close");
    std::string question;
    if (!game.AskToClose(question)) {
        if (!HasFailure()) GTEST_SKIP() << "the close helper was not built";
        return;
    }
    auto& x = game.x;
    // The question appears as its own window; Return takes the preselected No.
    x11test::TapKey(x, question, "Return");
    for (int i = 0; i < 400 && !x11test::WindowTitle(x, question).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(x11test::WindowTitle(x, question), "");
    // The game goes on: its window is still there and Escape still ends it.
    EXPECT_EQ(x11test::WindowTitle(x, game.window), "CloseMe");
    int code = -1;
    ASSERT_TRUE(x11test::EndWithEscape(x, game.player, game.window, &code)) << "the game did not go on after No";
    EXPECT_EQ(code, 0);
}

TEST(PlayerEndToEnd, ClosingTheWindowAndAnsweringYesEndsTheGame) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    ClosingGame game("close-yes");
    std::string question;
    if (!game.AskToClose(question)) {
        if (!HasFailure()) GTEST_SKIP() << "the close helper was not built";
        return;
    }
    ASSERT_TRUE(x11test::ClickQuestionYes(game.x, question));
    int code = -1;
    ASSERT_TRUE(game.player.WaitExit(20000, &code)) << "Yes did not end the game";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::exists(game.dir.Path() / "game.INI"));  // shut down normally
}

}  // namespace
