// The debug window of the real player under Xvfb: an error opens it,
// Shift+F12 opens it beside the game window, and its list scrolls by its
// scroll bar's thumb.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "X11Harness.h"
#include "platform/ImageDecode.h"

namespace {

const char* const kDebugCaption = "VLDシステム デバッグ・ウィンドウ";

bool HaveX() { return x11test::HaveTools({"Xvfb", "xdotool", "xwininfo"}); }

// A game folder "Dbg" with the given game definition lines and a script that
// runs its first lines and then never ends by itself.
void WriteGame(const x11test::TempDir& dir, const std::string& definition, const std::string& firstLines = "") {
    x11test::WriteFile(dir.Path() / "Dbg" / "Game.VLD",
                       "$GCP = \"DbgGame\"\r\n$GSS = \"Dbg/start.zsn\"\r\n" + definition);
    x11test::WriteFile(dir.Path() / "Dbg" / "start.zsn", firstLines + ":a\r\n@CWT 100\r\n@CJP \":a\"\r\n");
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

namespace {

// The rows of the list's scroll-bar thumb (darker than its light track) in
// column px of the window's picture; false when no picture could be taken.
bool ThumbRows(const x11test::XServer& x, const std::string& w, const x11test::TempDir& dir, int px, int& top,
               int& bottom) {
    const auto png = dir.Path() / "debug.png";
    if (!x11test::Screenshot(x, w, png)) return false;
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    DecodedImage image;
    if (DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image) != 0 || px >= image.width)
        return false;
    // The longest run of such rows: the window's one-pixel border is as dark.
    top = bottom = -1;
    for (int y = 0, start = -1; y <= image.height; ++y) {
        const uint32_t p = y < image.height ? image.pixels[static_cast<size_t>(y) * image.width + px] : 0xFFFFFFFFu;
        const uint32_t green = (p >> 8) & 0xFFu;
        const bool thumb = green >= 120 && green <= 200;
        if (thumb && start < 0) start = y;
        if (!thumb && start >= 0) {
            if (y - 1 - start > bottom - top) top = start, bottom = y - 1;
            start = -1;
        }
    }
    return top >= 0 && bottom - top >= 4;
}

}  // namespace

TEST(DebugWindowEndToEnd, ItsListFollowsTheScrollBarThumbWhileItIsHeld) {
    if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    x11test::TempDir dir("debug-scroll");
    // Two hundred errors: the list runs far past the window, shown at its end.
    std::string script;
    for (int i = 0; i < 200; ++i) script += "@LLP 1, 0, 0, \"none" + std::to_string(i) + ".png\"\r\n";
    WriteGame(dir, "", script);
    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(StartPlayer(player, dir, x));
    const std::string game = x11test::WaitForWindowNamed(x, "DbgGame");
    ASSERT_FALSE(game.empty()) << "no game window appeared";
    // The window found by its caption can be gone a moment later (a window
    // is made again when its renderer needs another kind): looked for until
    // it answers.
    std::string debug;
    x11test::WindowInfo info;
    for (int tries = 0; tries < 20; ++tries) {
        debug = x11test::WaitForWindowNamed(x, kDebugCaption);
        if (!debug.empty() && x11test::GetWindowInfo(x, debug, info)) break;
        debug.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(debug.empty()) << "no debug window appeared";
    const int column = info.width - 8;  // the vertical scroll bar's middle
    // Settled at the list's end once every line is in (a window just mapped
    // may not show its list yet).
    int top = -1, bottom = -1;
    for (int tries = 0, lastTop = -1; tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!ThumbRows(x, debug, dir, column, top, bottom)) top = -1;
        if (top >= 0 && top == lastTop) break;
        lastTop = top;
    }
    ASSERT_GE(top, 0) << "no scroll-bar thumb";
    ASSERT_GT(top, info.height / 2) << "the list is not shown at its end";
    ASSERT_GT(top, 50) << "no room to drag the thumb";

    // Held in its middle and dragged 40 pixels up, a few at a time.
    int y = (top + bottom) / 2;
    auto mouse = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        x11test::RunTool(x, args);
    };
    mouse({"mousemove", "--window", debug, std::to_string(column), std::to_string(y)});
    mouse({"mousedown", "1"});
    for (int step = 0; step < 4; ++step)
        mouse({"mousemove", "--window", debug, std::to_string(column), std::to_string(y -= 10)});
    mouse({"mouseup", "1"});
    int movedTop = -1, movedBottom = -1;
    for (int tries = 0; tries < 20; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (ThumbRows(x, debug, dir, column, movedTop, movedBottom) && movedTop <= top - 40) break;
    }
    EXPECT_NEAR(movedTop, top - 40, 2) << "the thumb did not follow the pointer";
    EXPECT_EQ(movedBottom - movedTop, bottom - top);
    int code = -1;
    ASSERT_TRUE(x11test::EndWithEscape(x, player, game, &code)) << "holding Escape did not end the player";
    EXPECT_EQ(code, 0);
}
