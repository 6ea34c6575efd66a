// The real player's menu bar under Xvfb: a strip above the picture whose
// first menu drops down on a click and whose quit item asks the quit question.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "X11Harness.h"
#include "platform/ImageDecode.h"
#include "platform/MenuBar.h"

namespace {

// The brightness (the lowest of R, G, B) of a window pixel, -1 when no shot.
int Brightness(const x11test::XServer& x, const std::string& w, const std::filesystem::path& png, int px, int py) {
    if (!x11test::Screenshot(x, w, png)) return -1;
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    DecodedImage image;
    if (DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image) != 0) return -1;
    if (px >= image.width || py >= image.height) return -1;
    const uint32_t p = image.pixels[static_cast<size_t>(py) * image.width + px];
    return std::min({(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu});
}

TEST(MenuBarEndToEnd, TheQuitItemOfTheDefaultMenuAsksFirst) {
    if (!x11test::HaveTools({"Xvfb", "xdotool", "xwininfo", "import"}))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and import";
    x11test::TempDir dir("menu-bar");
    // The start script only waits (the built-in one starts the mini game).
    x11test::WriteFile(dir.Path() / "game" / "Game.VLD",
                       "$GCP = \"MenuGame\"\r\n#GWS = 320, 240\r\n$GSS = \"game\\wait.zsn\"\r\n");
    x11test::WriteFile(dir.Path() / "game" / "wait.zsn", "@CWT 100000\r\n");
    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {(dir.Path() / "game").string()}, dir.Path(), x,
                             {{"XDG_RUNTIME_DIR", dir.Path().string()}}));
    const std::string w = x11test::WaitForWindowNamed(x, "MenuGame");
    ASSERT_FALSE(w.empty());
    x11test::WindowInfo info;
    ASSERT_TRUE(x11test::GetWindowInfo(x, w, info));
    EXPECT_EQ(info.height, 240 + vld::kMenuStripHeight);

    // The picture is black; the drop-down below the first menu is light. The
    // loop only guards against a hang.
    const auto png = dir.Path() / "shot.png";
    bool dropped = false;
    for (int tries = 0; tries < 20 && !dropped; ++tries) {
        x11test::Click(x, w, 20, vld::kMenuStripHeight / 2);
        for (int look = 0; look < 10 && !dropped; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            dropped = Brightness(x, w, png, 40, vld::kMenuStripHeight + 12) > 200;
        }
    }
    ASSERT_TRUE(dropped) << "the first menu did not drop down";
    EXPECT_GT(Brightness(x, w, png, 300, 5), 150);  // the strip itself
    EXPECT_LT(Brightness(x, w, png, 300, 200), 20);  // the picture

    x11test::Click(x, w, 40, vld::kMenuStripHeight + 12);
    const std::string question = x11test::WaitForWindowNamed(x, "終了確認");
    ASSERT_FALSE(question.empty()) << "the quit item asked nothing";
    ASSERT_TRUE(x11test::ClickQuestionYes(x, question));
    int code = -1;
    ASSERT_TRUE(player.WaitExit(20000, &code)) << "Yes did not end the game";
    EXPECT_EQ(code, 0);
}

}  // namespace
