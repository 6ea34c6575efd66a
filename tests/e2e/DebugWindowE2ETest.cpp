// The debug window of the real player under Xvfb: an error opens it, and
// Shift+F12 opens it beside the game window.
#include <gtest/gtest.h>

#include "X11Harness.h"

namespace {

const char* const kDebugCaption = "VLDシステム デバッグ・ウィンドウ";

bool HaveX() { return x11test::HaveTools({"Xvfb", "xdotool", "xwininfo"}); }

// A game folder "Dbg" with the given game definition lines and a script that
// never ends by itself.
void WriteGame(const x11test::TempDir& dir, const std::string& definition) {
    x11test::WriteFile(dir.Path() / "Dbg" / "Game.VLD",
                       "$GCP = \"DbgGame\"\r\n$GSS = \"Dbg/start.zsn\"\r\n" + definition);
    x11test::WriteFile(dir.Path() / "Dbg" / "start.zsn", ":a\r\n@CWT 100\r\n@CJP \":a\"\r\n");
}

bool StartPlayer(x11test::Player& player, const x11test::TempDir& dir, const x11test::XServer& x) {
    return player.Start(VLD_PLAYER_EXE, {(dir.Path() / "Dbg").string()}, dir.Path(), x,
                        {{"XDG_RUNTIME_DIR", dir.Path().string()},
                         {"XDG_DATA_HOME", (dir.Path() / "data").string()}});
}

}  // namespace

TEST(DebugWindowEndToEnd, AnErrorOpensTheWindow) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    x11test::TempDir dir("debug-error");
    // A screen size out of range is an error of the game definition.
    WriteGame(dir, "#GWS = 0, 600\r\n");
    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(StartPlayer(player, dir, x));
    const std::string debug = x11test::WaitForWindowNamed(x, kDebugCaption);
    ASSERT_FALSE(debug.empty()) << "no debug window appeared";
    const std::string game = x11test::WaitForWindowNamed(x, "DbgGame");
    ASSERT_FALSE(game.empty());
    // The error came before the game window existed: 480 x 240 at the
    // desktop's default place, and the game goes on.
    x11test::WindowInfo info;
    ASSERT_TRUE(x11test::GetWindowInfo(x, debug, info));
    EXPECT_EQ(info.width, 480);
    EXPECT_EQ(info.height, 240);
    int code = -1;
    ASSERT_TRUE(x11test::EndWithEscape(x, player, game, &code)) << "holding Escape did not end the player";
    EXPECT_EQ(code, 0);
}

TEST(DebugWindowEndToEnd, ShiftF12OpensItBesideTheGameWindow) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    x11test::TempDir dir("debug-key");
    WriteGame(dir, "#GWS = 320, 200\r\n");
    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(StartPlayer(player, dir, x));
    const std::string game = x11test::WaitForWindowNamed(x, "DbgGame");
    ASSERT_FALSE(game.empty());
    EXPECT_TRUE(x11test::WaitForWindowNamed(x, kDebugCaption, 500).empty());
    x11test::WindowInfo main;
    ASSERT_TRUE(x11test::GetWindowInfo(x, game, main));

    x11test::TapChord(x, game, "Shift_L", "F12");
    const std::string debug = x11test::WaitForWindowNamed(x, kDebugCaption);
    ASSERT_FALSE(debug.empty()) << "Shift+F12 opened nothing";
    // No window manager, so no frames: a centred game window has as much
    // room below as above, and below wins; the width is the screen's less 2.
    x11test::WindowInfo info;
    ASSERT_TRUE(x11test::GetWindowInfo(x, debug, info));
    EXPECT_EQ(info.width, main.width - 2);
    EXPECT_EQ(info.height, main.height / 2);
    EXPECT_EQ(info.x, main.x);
    EXPECT_EQ(info.y, main.y + main.height);
    int code = -1;
    // The game keeps the keyboard when the list pops up.
    const bool ended = x11test::EndWithEscape(x, player, game, &code);
    ASSERT_TRUE(ended) << "holding Escape did not end the player";
    EXPECT_EQ(code, 0);
}
