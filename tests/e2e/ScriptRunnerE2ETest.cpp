// The real player under Xvfb runs a game whose script keeps values in the
// settings file and ends: the end of the script ends the program.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "X11Harness.h"
#include "platform/Encoding.h"

namespace {

bool HaveX() { return x11test::HaveTools({"Xvfb", "xdotool", "xwininfo"}); }

std::string ReadAll(const x11test::fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ScriptEndToEnd, AScriptThatWritesGameValuesAndEndsEndsThePlayer) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    x11test::TempDir dir("script-end");
    x11test::WriteFile(dir.Path() / "Run" / "Game.VLD",
                       "$GCP = \"RunGame\"\r\n#GWS = 320, 200\r\n$GSS = \"Run\\start.zsn\"\r\n");
    x11test::WriteFile(dir.Path() / "Run" / "start.zsn",
                       vld::Utf8ToCp932("@FWN \"Score\", 42.5\r\n@FWS \"Name\", \"名前\"\r\n"
                                        "@CWT 200\r\n@CWC \"RunGame ended\"\r\n@CED\r\n@CWT 100000\r\n"));
    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {(dir.Path() / "Run").string()}, dir.Path(), x,
                             {{"XDG_RUNTIME_DIR", dir.Path().string()},
                              {"XDG_DATA_HOME", (dir.Path() / "data").string()}}));
    int code = -1;
    ASSERT_TRUE(player.WaitExit(20000, &code)) << "the player kept running after its script ended";
    EXPECT_EQ(code, 0);
    const std::string ini = ReadAll(dir.Path() / "Run.INI");
    EXPECT_NE(ini.find("Game.Score=42.5\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Game.Name=" + vld::Utf8ToCp932("名前") + "\r\n"), std::string::npos) << ini;
    // The settings written at shutdown keep the script's values.
    EXPECT_NE(ini.find("System.ScreenMode="), std::string::npos) << ini;
}
