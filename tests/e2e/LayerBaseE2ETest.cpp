// The real player shows a game's pictures: a background picture, a keyed
// sprite and a half-transparent plane on numbered layers, checked in a
// screenshot of the window, and shows them whole again after the window was
// covered or unmapped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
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
    // Where the window's client area is in the picture (a shot of the whole
    // screen), 0 for a shot of the window itself.
    int originX = 0, originY = 0;
    // x, y on the game picture, which sits below the window's menu strip.
    uint32_t At(int x, int y) const {
        x += originX;
        y += originY + vld::kMenuStripHeight;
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

// The game of these tests: a background picture (left half dark blue, right
// half yellow), a keyed sprite and a half-transparent plane, then a script
// that only waits.
void WritePicturesGame(const std::filesystem::path& game) {
    x11test::WriteFile(game / "Game.VLD",
                       vld::Utf8ToCp932("$GCP = \"絵のテスト\"\r\n#GWS = 320, 240\r\n$GSS = \"Pics\\start.zsn\"\r\n"));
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
}

// Polls screenshots of the window until the pixel shows the colour; the wait
// only guards against a hang.
bool WaitForPixel(const x11test::XServer& x, const std::string& w, const std::filesystem::path& png, Shot& shot,
                  int px, int py, uint32_t rgb) {
    for (int tries = 0; tries < 40; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (x11test::Screenshot(x, w, png) && shot.Load(png) && shot.At(px, py) == rgb) return true;
    }
    return false;
}

// The player started on the pictures game, its window found.
class LayerPicturesEndToEnd : public ::testing::Test {
protected:
    // Fails the test when the player or its window does not come.
    void Start(const std::string& tag) {
        m_Dir = std::make_unique<x11test::TempDir>(tag);
        const auto game = m_Dir->Path() / "Pics";
        WritePicturesGame(game);
        ASSERT_TRUE(x.Start());
        ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {game.string()}, m_Dir->Path(), x,
                                 {{"XDG_RUNTIME_DIR", m_Dir->Path().string()}}));
        w = x11test::WaitForWindowNamed(x, "絵のテスト");
        ASSERT_FALSE(w.empty()) << "no game window appeared";
        ASSERT_TRUE(x11test::GetWindowInfo(x, w, info));
    }
    const std::filesystem::path& Dir() const { return m_Dir->Path(); }

    std::unique_ptr<x11test::TempDir> m_Dir;
    x11test::XServer x;
    x11test::Player player;
    std::string w;
    x11test::WindowInfo info;
};

TEST_F(LayerPicturesEndToEnd, TheWindowShowsTheComposedLayers) {
    if (!x11test::HaveTools({"Xvfb", "xdotool", "xwininfo", "import"}))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and ImageMagick's import";
    ASSERT_NO_FATAL_FAILURE(Start("layers"));
    ASSERT_EQ(info.width, 320);

    // The picture appears within the first frames.
    Shot shot;
    const auto png = Dir() / "shot.png";
    ASSERT_TRUE(WaitForPixel(x, w, png, shot, 300, 10, 0xFFFF00u)) << "the background never appeared";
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

// The player draws only what changes, so a window that lost its picture must
// ask for it again: after another window covered it and went away, and after
// it was unmapped and mapped again (as a minimise and restore do), the whole
// still picture is back although the game changed nothing.
TEST_F(LayerPicturesEndToEnd, AnExposedWindowShowsTheWholePictureAgain) {
    if (!x11test::HaveTools({"Xvfb", "xdotool", "xwininfo", "import", "display"}))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and ImageMagick's import and display";
    ASSERT_NO_FATAL_FAILURE(Start("exposed"));
    x11test::WriteFile(Dir() / "cover.bmp", layertest::Bmp(400, 400, [](int, int) { return 0xFF00FFu; }));
    // Shots of the whole screen: a shot of a covered window would not show
    // what covers it.
    Shot shot;
    shot.originX = info.x, shot.originY = info.y;
    const auto png = Dir() / "shot.png";
    const std::string screen = "root";
    ASSERT_TRUE(WaitForPixel(x, screen, png, shot, 300, 10, 0xFFFF00u)) << "the background never appeared";
    auto whole = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(shot.At(5, 5), 0x000040u);
        EXPECT_EQ(shot.At(25, 25), 0x00FF00u);
        EXPECT_EQ(shot.At(300, 230), 0xFFFF00u);
        EXPECT_EQ(shot.At(150, 120), 0x000040u);
    };

    // A window over the whole game window, then gone.
    {
        x11test::Player cover;
        const std::string geometry = "400x400+" + std::to_string(info.x - 20) + "+" + std::to_string(info.y - 20);
        ASSERT_TRUE(cover.Start("/usr/bin/display", {"-geometry", geometry, (Dir() / "cover.bmp").string()}, Dir(),
                                x));
        ASSERT_TRUE(WaitForPixel(x, screen, png, shot, 300, 10, 0xFF00FFu)) << "the cover never appeared";
    }
    ASSERT_TRUE(WaitForPixel(x, screen, png, shot, 300, 230, 0xFFFF00u)) << "the picture did not come back";
    whole("after the cover went away");

    // Unmapped and mapped again.
    ASSERT_EQ(x11test::RunTool(x, {"xdotool", "windowunmap", "--sync", w}), 0);
    ASSERT_EQ(x11test::RunTool(x, {"xdotool", "windowmap", "--sync", w}), 0);
    ASSERT_TRUE(WaitForPixel(x, screen, png, shot, 300, 230, 0xFFFF00u)) << "the picture did not come back";
    whole("after the window was mapped again");

    int code = -1;
    ASSERT_TRUE(x11test::EndWithEscape(x, player, w, &code));
    EXPECT_EQ(code, 0);
}

}  // namespace
