// The real player on a game folder made here: the window takes the game
// definition's caption and size, holding Escape ends the game, and shutdown
// leaves the settings (only the keys that are always written, for a run that
// changed nothing) and the game-variables file of a game that declares some.
#include <gtest/gtest.h>

#include "../core/FileHelpers.h"
#include "X11Harness.h"
#include "platform/Encoding.h"
#include "platform/MenuBar.h"

TEST(GameDefinitionEndToEnd, CaptionSizeAndTheFilesLeftAtShutdown) {
    if (!x11test::HaveTools({"Xvfb", "xdotool", "xwininfo"})) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    x11test::TempDir dir("game-definition");
    const auto game = dir.Path() / "games" / "Foo";
    x11test::WriteFile(game / "Game.VLD",
                       vld::Utf8ToCp932("$GCP = \"E2E テスト\"\r\n#GWS = 320, 200\r\n"
                                        "$GSS = \"Foo/start.zsn\"\r\n@CDW #a[2]\r\n@CDG #g[3]\r\n"));
    // A script that never ends by itself.
    x11test::WriteFile(game / "start.zsn", ":a\r\n@CWT 100\r\n@CJP \":a\"\r\n");
    std::filesystem::create_directories(dir.Path() / "run");

    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {game.string()}, dir.Path() / "run", x,
                             {{"XDG_RUNTIME_DIR", dir.Path().string()},
                              {"XDG_DATA_HOME", (dir.Path() / "data").string()}}));
    const std::string w = x11test::WaitForWindowNamed(x, "E2E テスト");
    ASSERT_FALSE(w.empty()) << "no window with the game's caption appeared";
    x11test::WindowInfo info;
    ASSERT_TRUE(x11test::GetWindowInfo(x, w, info));
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 200 + vld::kMenuStripHeight);  // the picture below the menu strip

    int code = -1;
    ASSERT_TRUE(x11test::EndWithEscape(x, player, w, &code)) << "holding Escape did not end the player";
    EXPECT_EQ(code, 0);

    const auto ini = dir.Path() / "run" / "Foo.INI";
    EXPECT_EQ(testfiles::Keys(ini), testfiles::AlwaysWrittenKeys()) << testfiles::ReadFile(ini);
    EXPECT_NE(testfiles::ReadFile(ini).find("System.ScreenMode=0\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "run" / "Foo.SGV"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data" / "VLD"));  // the current folder was usable
}
