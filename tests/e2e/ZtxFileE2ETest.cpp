// The real player reads a two-page scene in a message window: the letters
// appear in a screenshot, a click turns the page, and the click on the last
// page ends the script and with it the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "X11Harness.h"
#include "platform/Encoding.h"
#include "platform/ImageDecode.h"
#include "tests/layer/LayerBasePictures.h"

namespace {

namespace fs = std::filesystem;

// Pixels of the text area that are yellow (the letters), in a screenshot.
int YellowPixels(const fs::path& png, int& width) {
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    DecodedImage image;
    if (DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image) != 0) return -1;
    width = image.width;
    int count = 0;
    for (int y = 150; y < 230 && y < image.height; ++y)
        for (int x = 10; x < 310 && x < image.width; ++x) {
            const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 160 && g > 160 && b < 100) ++count;
        }
    return count;
}

// Screenshots until the letters stop changing (the page waits for its
// click); the count of letter pixels, or -1. The polls only guard against a hang.
int WaitForWholePage(const x11test::XServer& x, const std::string& w, const fs::path& png, int previous) {
    int last = -2;
    for (int tries = 0; tries < 60; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int width = 0;
        if (!x11test::Screenshot(x, w, png)) continue;
        const int now = YellowPixels(png, width);
        if (width != 320) continue;
        if (now > 0 && now == last && now != previous) return now;
        last = now;
    }
    return -1;
}

TEST(MessageWindowEndToEnd, ATwoPageSceneIsReadAndClickedThrough) {
    if (!x11test::HaveTools({"Xvfb", "xdotool", "xwininfo", "import"}))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and ImageMagick's import";
    x11test::TempDir dir("ztx");
    const auto game = dir.Path() / "Txt";
    x11test::WriteFile(game / "Game.VLD",
                       vld::Utf8ToCp932("$GCP = \"文章のテスト\"\r\n#GWS = 320, 240\r\n$GSS = \"Txt\\start.zsn\"\r\n"));
    x11test::WriteFile(game / "bg.bmp", layertest::Bmp(320, 240, [](int, int) { return 0x102040u; }));
    x11test::WriteFile(game / "win.ztx", vld::Utf8ToCp932("#TFC = 1, 2\r\n#TXA = 10, 150, 300, 80\r\n"
                                                          "$TDF = \"<SIZE=24><COL=\"\"FFFF00\"\">\"\r\n"));
    x11test::WriteFile(game / "start.zsn", vld::Utf8ToCp932("@LLD 0, \"Txt\\bg.bmp\"\r\n"
                                                            "@LLD 1, \"Txt\\win.ztx\"\r\n"
                                                            "@LUD\r\n"
                                                            "一ページ目の文章です。#\r\n"
                                                            "二ページ目、おわり。#\r\n"));
    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {game.string()}, dir.Path(), x,
                             {{"XDG_RUNTIME_DIR", dir.Path().string()}}));
    const std::string w = x11test::WaitForWindowNamed(x, "文章のテスト");
    ASSERT_FALSE(w.empty()) << "no game window appeared";

    const auto first = dir.Path() / "page1.png";
    const int page1 = WaitForWholePage(x, w, first, 0);
    ASSERT_GT(page1, 200) << "the first page's letters never appeared";
    x11test::Click(x, w, 160, 60);
    const auto second = dir.Path() / "page2.png";
    const int page2 = WaitForWholePage(x, w, second, page1);
    ASSERT_GT(page2, 200) << "the click did not bring the second page";
    // Kept for a look by hand when asked for.
    if (const char* keep = std::getenv("VLD_KEEP_SHOTS"); keep && *keep) {
        fs::copy_file(first, fs::path(keep) / "ztx-page1.png", fs::copy_options::overwrite_existing);
        fs::copy_file(second, fs::path(keep) / "ztx-page2.png", fs::copy_options::overwrite_existing);
    }
    x11test::Click(x, w, 160, 60);
    int code = -1;
    ASSERT_TRUE(player.WaitExit(20000, &code)) << "the end of the script did not end the player";
    EXPECT_EQ(code, 0);
}

}  // namespace
