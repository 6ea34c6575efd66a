// The real player shows a game's pictures: a background picture, a keyed
// sprite and a half-transparent plane on numbered layers, checked in a
// screenshot of the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "X11Harness.h"
#include "platform/Encoding.h"
#include "platform/ImageDecode.h"
#include "platform/MenuBar.h"
#include "tests/layer/LayerBasePictures.h"

namespace {

// A pixel of a PNG file as 0x00RRGGBB, or 0xFFFFFFFF when it cannot be read.
struct Shot {
    DecodedImage image;
    bool Load(const std::filesystem::path& png) {
        std::ifstream in(png, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image) == 0;
    }
    // x, y on the game picture, which sits below the window's menu strip.
    uint32_t At(int x, int y) const {
        y += vld::kMenuStripHeight;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xFFFFFFFFu;
        return image.pixels[static_cast<size_t>(y) * image.width + x] & 0x00FFFFFFu;
    }
};

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

TEST(LayerPicturesEndToEnd, TheWindowShowsTheComposedLayers) {
    if (!x11test::HaveTools({"Xvfb", "xdotool", "xwininfo", "import"}))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and ImageMagick's import";
    x11test::TempDir dir("layers");
    const auto game = dir.Path() / "Pics";
    x11test::WriteFile(game / "Game.VLD",
                       vld::Utf8ToCp932("$GCP = \"絵のテスト\"\r\n#GWS = 320, 240\r\n$GSS = \"Pics\\start.zsn\"\r\n"));
    // Left half dark blue, right half yellow.
    x11test::WriteFile(game / "bg.bmp",
                       layertest::Bmp(320, 240, [](int x, int) { return x < 160 ? 0x000040u : 0xFFFF00u; }));
    // A 40 x 40 sprite: green with a red (keyed out) hole in its middle.
    x11test::WriteFile(game / "sprite.bmp", layertest::Bmp(40, 40, [](int x, int y) {
                           return x >= 10 && x < 30 && y >= 10 && y < 30 ? 0xFF0000u : 0x00FF00u;
                       }));
    x11test::WriteFile(game / "start.zsn",
                       "@LLD 0, \"Pics\\bg.bmp\"\r\n"
                       "@LLP 1, 20, 20, \"Pics\\:&0000FF:sprite.bmp\"\r\n"
                       "@LLP 2, 200, 150, \"<60*40:FFFFFF:128\"\r\n"
                       "@LUD\r\n"
                       ":a\r\n@CWT 100\r\n@CJP \":a\"\r\n");

    x11test::XServer x;
    ASSERT_TRUE(x.Start());
    x11test::Player player;
    ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {game.string()}, dir.Path(), x,
                             {{"XDG_RUNTIME_DIR", dir.Path().string()}}));
    const std::string w = x11test::WaitForWindowNamed(x, "絵のテスト");
    ASSERT_FALSE(w.empty()) << "no game window appeared";
    x11test::WindowInfo info;
    ASSERT_TRUE(x11test::GetWindowInfo(x, w, info));
    ASSERT_EQ(info.width, 320);

    // The picture appears within the first frames; poll the screenshot (the
    // wait only guards against a hang).
    Shot shot;
    const auto png = dir.Path() / "shot.png";
    bool shown = false;
    for (int tries = 0; tries < 40 && !shown; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        shown = x11test::Screenshot(x, w, png) && shot.Load(png) && shot.At(300, 10) == 0xFFFF00u;
    }
    ASSERT_TRUE(shown) << "the background never appeared";
    ASSERT_EQ(shot.image.width, 320);
    ASSERT_EQ(shot.image.height, 240 + vld::kMenuStripHeight);
    EXPECT_EQ(shot.At(5, 5), 0x000040u);      // background, left
    EXPECT_EQ(shot.At(25, 25), 0x00FF00u);    // the sprite
    EXPECT_EQ(shot.At(40, 40), 0x000040u);    // its keyed-out hole shows the background
    EXPECT_EQ(shot.At(61, 61), 0x000040u);    // beyond the sprite
    EXPECT_TRUE(Near(shot.At(230, 170), 0xFFFF80u, 2)) << std::hex << shot.At(230, 170);  // white at half over yellow
    EXPECT_EQ(shot.At(300, 230), 0xFFFF00u);  // background, right

    int code = -1;
    ASSERT_TRUE(x11test::EndWithEscape(x, player, w, &code));
    EXPECT_EQ(code, 0);
}

}  // namespace
