// The real player's menu bar and dialogs under Xvfb: a strip above the
// picture whose first menu drops down on a click and whose quit item asks the
// quit question; menus and dialogs that look the same through SDL's software
// renderer as through GL; message boxes that answer the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "X11Harness.h"
#include "platform/Encoding.h"
#include "platform/ImageDecode.h"
#include "platform/MenuBar.h"

namespace {

bool HaveX() { return x11test::HaveTools({"Xvfb", "xdotool", "xwininfo", "import"}); }

// A game "MenuGame" of a black picture of this size with this start script;
// by default it only waits (the built-in one starts the mini game).
void WriteGame(const x11test::TempDir& dir, int width, int height, const std::string& script = "@CWT 100000\r\n") {
    x11test::WriteFile(dir.Path() / "game" / "Game.VLD",
                       "$GCP = \"MenuGame\"\r\n#GWS = " + std::to_string(width) + ", " + std::to_string(height) +
                           "\r\n$GSS = \"game\\start.zsn\"\r\n");
    x11test::WriteFile(dir.Path() / "game" / "start.zsn", script);
}

// A waiting game of 640 x 480 with the demo's menu bar.
void WriteGameWithDemoMenu(const x11test::TempDir& dir) {
    WriteGame(dir, 640, 480);
    std::ifstream menu(std::filesystem::path(VLD_SOURCE_DIR) / "demo" / "Game.ZMN", std::ios::binary);
    x11test::WriteFile(dir.Path() / "game" / "Game.ZMN", std::string((std::istreambuf_iterator<char>(menu)), {}));
}

// Starts the game in cwd and gives its window ("" when none appeared).
std::string StartGame(x11test::Player& player, const x11test::TempDir& dir, const x11test::XServer& x,
                      const std::filesystem::path& cwd, const std::map<std::string, std::string>& env = {}) {
    std::map<std::string, std::string> all = env;
    all["XDG_RUNTIME_DIR"] = dir.Path().string();
    // The player's files for the user stay in the test's folder.
    all["XDG_DATA_HOME"] = (dir.Path() / "data").string();
    all["XDG_CONFIG_HOME"] = (dir.Path() / "config").string();
    if (!player.Start(VLD_PLAYER_EXE, {(dir.Path() / "game").string()}, cwd, x, all)) return "";
    return x11test::WaitForWindowNamed(x, "MenuGame");
}

// The window's picture; false when none could be taken.
bool Shot(const x11test::XServer& x, const std::string& w, const std::filesystem::path& png, DecodedImage& image) {
    if (!x11test::Screenshot(x, w, png)) return false;
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image) == 0;
}

// The brightness (the lowest of R, G, B) of a pixel, -1 when outside.
int Brightness(const DecodedImage& image, int px, int py) {
    if (px >= image.width || py >= image.height) return -1;
    const uint32_t p = image.pixels[static_cast<size_t>(py) * image.width + px];
    return static_cast<int>(std::min({(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu}));
}

// The brightness of a window pixel, -1 when no shot.
int Brightness(const x11test::XServer& x, const std::string& w, const std::filesystem::path& png, int px, int py) {
    DecodedImage image;
    return Shot(x, w, png, image) ? Brightness(image, px, py) : -1;
}

// The titles of the demo's menu bar: "ﾌｧｲﾙ(F)" and "ｻｳﾝﾄﾞ(S)", whose menu of
// volume dialog, CD-drive dialog and CD use (rows 18 pixels apart below the
// strip) is blank at kSoundMenuBlankX.
constexpr int kFileTitleX = 20, kSoundTitleX = 195, kSoundMenuBlankX = 330;

// Clicks a title of the menu bar until its menu drops down: the pixel
// (px, py) turns light over the black picture. The loop only guards against
// a hang (a click may come before the window takes any).
bool OpenMenu(const x11test::XServer& x, const std::string& w, const std::filesystem::path& png, int titleX, int px,
              int py) {
    for (int tries = 0; tries < 20; ++tries) {
        x11test::Click(x, w, titleX, vld::kMenuStripHeight / 2);
        for (int look = 0; look < 10; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (Brightness(x, w, png, px, py) > 200) return true;
        }
    }
    return false;
}

// The picture once the window has settled (two shots in a row alike) and
// shows what `shows` looks for; false when it never did. The loop only
// guards against a hang.
bool SettledShot(const x11test::XServer& x, const std::string& w, const std::filesystem::path& png,
                 const std::function<bool(const DecodedImage&)>& shows, DecodedImage& image) {
    DecodedImage last;
    for (int tries = 0; tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!Shot(x, w, png, image)) continue;
        if (shows(image) && image.width == last.width && image.pixels == last.pixels) return true;
        last = image;
    }
    return false;
}

// Looks for the pixel (px, py) brighter than 200, or darker than 50.
std::function<bool(const DecodedImage&)> Bright(int px, int py) {
    return [=](const DecodedImage& image) { return Brightness(image, px, py) > 200; };
}
std::function<bool(const DecodedImage&)> Dark(int px, int py) {
    return [=](const DecodedImage& image) {
        const int b = Brightness(image, px, py);
        return b >= 0 && b < 50;
    };
}

int PixelsApart(const DecodedImage& a, const DecodedImage& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height + b.width * b.height;
    int apart = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) apart += (a.pixels[i] & 0xFFFFFFu) != (b.pixels[i] & 0xFFFFFFu);
    return apart;
}

// A private X server and a folder for the game.
class MenuBarEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveX()) GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and import";
        ASSERT_TRUE(x.Start());
    }

    x11test::TempDir dir{"menu-bar"};
    x11test::XServer x;
};

}  // namespace

TEST_F(MenuBarEndToEnd, TheQuitItemOfTheDefaultMenuAsksFirst) {
    WriteGame(dir, 320, 240);
    x11test::Player player;
    const std::string w = StartGame(player, dir, x, dir.Path());
    ASSERT_FALSE(w.empty());
    x11test::WindowInfo info;
    ASSERT_TRUE(x11test::GetWindowInfo(x, w, info));
    EXPECT_EQ(info.height, 240 + vld::kMenuStripHeight);

    // The picture is black; the drop-down below the first menu is light. The
    // loop only guards against a hang.
    const auto png = dir.Path() / "shot.png";
    ASSERT_TRUE(OpenMenu(x, w, png, kFileTitleX, 40, vld::kMenuStripHeight + 12))
        << "the first menu did not drop down";
    EXPECT_GT(Brightness(x, w, png, 300, 5), 150);  // the strip itself
    EXPECT_LT(Brightness(x, w, png, 300, 200), 20);  // the picture

    x11test::Click(x, w, 40, vld::kMenuStripHeight + 12);
    const std::string question = x11test::WaitForWindowNamed(x, "終了確認");
    ASSERT_FALSE(question.empty()) << "the quit item asked nothing";
    // The window behind the question shows the menu closed.
    EXPECT_LT(Brightness(x, w, png, 40, vld::kMenuStripHeight + 12), 20);
    ASSERT_TRUE(x11test::ClickQuestionYes(x, question));
    int code = -1;
    ASSERT_TRUE(player.WaitExit(20000, &code)) << "Yes did not end the game";
    EXPECT_EQ(code, 0);
}

namespace {

struct MenuAndDialog {
    DecodedImage menu, dialog;
};

// Starts the game through the given renderer ("" for the player's own
// choice) in a folder of its own, and takes the steps on its window.
void ThroughRenderer(const x11test::XServer& x, const x11test::TempDir& dir, const std::string& renderer,
                     const std::function<void(const std::string& w, const std::filesystem::path& png)>& steps) {
    const auto cwd = dir.Path() / (renderer.empty() ? "default" : renderer);
    std::filesystem::create_directories(cwd);
    x11test::Player player;
    const std::string w = StartGame(player, dir, x, cwd, {{"SDL_RENDER_DRIVER", renderer}});
    ASSERT_FALSE(w.empty()) << renderer;
    steps(w, cwd / "shot.png");
}

// Through the given renderer: the demo's File menu dropped down, then its
// volume dialog open.
void ShootMenuAndDialog(const x11test::XServer& x, const x11test::TempDir& dir, const std::string& renderer,
                        MenuAndDialog& shots) {
    ThroughRenderer(x, dir, renderer, [&](const std::string& w, const std::filesystem::path& png) {
        const int strip = vld::kMenuStripHeight;
        ASSERT_TRUE(OpenMenu(x, w, png, kFileTitleX, 40, strip + 12))
            << "the File menu did not drop down (" << renderer << ")";
        ASSERT_TRUE(SettledShot(x, w, png, Bright(40, strip + 12), shots.menu)) << renderer;
        ASSERT_TRUE(OpenMenu(x, w, png, kSoundTitleX, kSoundMenuBlankX, strip + 20)) << renderer;
        x11test::Click(x, w, 215, strip + 14);
        // The dialog sits in the middle of the black picture.
        ASSERT_TRUE(SettledShot(x, w, png, Bright(320, strip + 240), shots.dialog))
            << "no volume dialog (" << renderer << ")";
    });
}

// A waiting game of 640 x 480 whose one menu opens the text-speed dialog
// and the font dialog (rows 18 pixels apart below the strip; blank at
// x kOptionMenuBlankX).
void WriteGameWithOptionMenu(const x11test::TempDir& dir) {
    WriteGame(dir, 640, 480);
    x11test::WriteFile(dir.Path() / "game" / "Game.ZMN",
                       vld::Utf8ToCp932("$MNS = \"設定(&S)\", \".文字の表示速度(&T)...\", \".フォント(&F)...\"\r\n"
                                        "#MNF = 0, 31, 32\r\n"));
}
constexpr int kOptionMenuBlankX = 170;

// Through the given renderer: the text-speed dialog, closed, then the font
// dialog.
void ShootOptionDialogs(const x11test::XServer& x, const x11test::TempDir& dir, const std::string& renderer,
                        MenuAndDialog& shots) {
    ThroughRenderer(x, dir, renderer, [&](const std::string& w, const std::filesystem::path& png) {
        const int strip = vld::kMenuStripHeight;
        ASSERT_TRUE(OpenMenu(x, w, png, kFileTitleX, kOptionMenuBlankX, strip + 12)) << renderer;
        x11test::Click(x, w, 40, strip + 14);
        ASSERT_TRUE(SettledShot(x, w, png, Bright(320, strip + 230), shots.menu))
            << "no text-speed dialog (" << renderer << ")";
        x11test::TapKey(x, w, "Escape");
        DecodedImage closed;
        ASSERT_TRUE(SettledShot(x, w, png, Dark(320, strip + 230), closed)) << renderer;
        ASSERT_TRUE(OpenMenu(x, w, png, kFileTitleX, kOptionMenuBlankX, strip + 12)) << renderer;
        x11test::Click(x, w, 40, strip + 32);
        ASSERT_TRUE(SettledShot(x, w, png, Bright(320, strip + 230), shots.dialog))
            << "no font dialog (" << renderer << ")";
    });
}

}  // namespace

TEST_F(MenuBarEndToEnd, TheTextSpeedAndFontDialogsLookTheSameThroughTheSoftwareRendererAsThroughGl) {
    WriteGameWithOptionMenu(dir);
    MenuAndDialog soft, gl;  // menu: the text-speed dialog; dialog: the font dialog
    ShootOptionDialogs(x, dir, "", soft);
    if (HasFatalFailure()) return;
    ShootOptionDialogs(x, dir, "opengl", gl);
    if (HasFatalFailure()) return;
    // Neither has a slanted edge: the ticks, the image of the font preview
    // and the text fall on the same pixels.
    EXPECT_EQ(PixelsApart(soft.menu, gl.menu), 0);
    EXPECT_EQ(PixelsApart(soft.dialog, gl.dialog), 0);
}

TEST_F(MenuBarEndToEnd, TheMenuAndTheVolumeDialogLookTheSameThroughTheSoftwareRendererAsThroughGl) {
    WriteGameWithDemoMenu(dir);
    // Without a GPU driver the player draws through SDL's software renderer.
    MenuAndDialog soft, gl;
    ShootMenuAndDialog(x, dir, "", soft);
    if (HasFatalFailure()) return;
    ShootMenuAndDialog(x, dir, "opengl", gl);
    if (HasFatalFailure()) return;
    // A few pixels of slanted edges (a check mark, a drop-down's arrow) may
    // fall otherwise; straight edges, text and blending may not.
    EXPECT_LE(PixelsApart(soft.menu, gl.menu), 100);
    EXPECT_LE(PixelsApart(soft.dialog, gl.dialog), 100);
}

TEST_F(MenuBarEndToEnd, EscapeClosesTheMiniGamesErrorBoxWithoutEndingTheGame) {
    // The mini game on a folder without its pictures: a message box names the
    // missing background; after it the script waits.
    WriteGame(dir, 640, 480, "@CIP 100\r\n@CWT 100000\r\n");
    x11test::Player player;
    const std::string w = StartGame(player, dir, x, dir.Path());
    ASSERT_FALSE(w.empty());
    const auto png = dir.Path() / "shot.png";
    const int middleY = vld::kMenuStripHeight + 240;
    DecodedImage image;
    ASSERT_TRUE(SettledShot(x, w, png, Bright(320, middleY), image)) << "no error box";
    // Held long enough to repeat: the box closes, and the game, which ends
    // on a held Escape, goes on.
    x11test::HoldKey(x, w, "Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    x11test::ReleaseKey(x, "Escape");
    ASSERT_TRUE(SettledShot(x, w, png, Dark(320, middleY), image)) << "Escape did not close the box";
    EXPECT_FALSE(player.WaitExit(500, nullptr)) << "the Escape that closed the box ended the game";
    // Escape held anew is the game's again.
    int code = -1;
    ASSERT_TRUE(x11test::EndWithEscape(x, player, w, &code)) << "holding Escape did not end the game";
    EXPECT_EQ(code, 0);
}

TEST_F(MenuBarEndToEnd, TheCdDriveListDropsDownAndEscapeClosesItBeforeTheDialog) {
    WriteGameWithDemoMenu(dir);
    x11test::Player player;
    const std::string w = StartGame(player, dir, x, dir.Path());
    ASSERT_FALSE(w.empty());
    const int strip = vld::kMenuStripHeight;
    const auto png = dir.Path() / "shot.png";
    DecodedImage image;
    // The Sound menu's second item, the CD-drive dialog in the middle.
    ASSERT_TRUE(OpenMenu(x, w, png, kSoundTitleX, kSoundMenuBlankX, strip + 20)) << "the Sound menu did not drop down";
    x11test::Click(x, w, 215, strip + 32);
    ASSERT_TRUE(SettledShot(x, w, png, Bright(320, strip + 240), image)) << "no CD-drive dialog";
    // Its list of drives below the drop-down, the chosen one marked in blue
    // on the dialog's grey.
    const int listX = 250, listY = 256;
    auto listShown = [&](const DecodedImage& shot) {
        const int b = Brightness(shot, listX, listY);
        return b > 150 && b < 220;
    };
    x11test::Click(x, w, 300, 234);
    ASSERT_TRUE(SettledShot(x, w, png, listShown, image)) << "the list did not drop down";
    x11test::TapKey(x, w, "Escape");
    auto dialogWithoutList = [&](const DecodedImage& shot) {
        return Brightness(shot, listX, listY) > 230 && Brightness(shot, 320, strip + 240) > 200;
    };
    ASSERT_TRUE(SettledShot(x, w, png, dialogWithoutList, image)) << "Escape did not close just the list";
    x11test::TapKey(x, w, "Escape");
    ASSERT_TRUE(SettledShot(x, w, png, Dark(320, strip + 240), image)) << "Escape did not close the dialog";
}

namespace {

// The volume dialog of the demo's menu, opened from the Sound menu; false
// when it did not open.
bool OpenVolumeDialog(const x11test::XServer& x, const std::string& w, const std::filesystem::path& png) {
    const int strip = vld::kMenuStripHeight;
    if (!OpenMenu(x, w, png, kSoundTitleX, kSoundMenuBlankX, strip + 20)) return false;
    x11test::Click(x, w, 215, strip + 14);
    DecodedImage image;
    return SettledShot(x, w, png, Bright(320, strip + 240), image);
}

// The rows of the Main track bar's thumb (the light style's blue grab on the
// white track) in column kMainBarX, -1 when none.
constexpr int kMainBarX = 250;
void ThumbRows(const DecodedImage& image, int& top, int& bottom) {
    top = bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + kMainBarX];
        if (((p >> 16) & 0xFFu) > 140 || (p & 0xFFu) < 230) continue;
        if (top < 0) top = y;
        bottom = y;
    }
}

// Starts the game with its volume dialog open; the window and the Main
// thumb's rows, "" when either did not show.
std::string StartAtVolumeDialog(x11test::Player& player, const x11test::TempDir& dir, const x11test::XServer& x,
                                const std::filesystem::path& png, int& top, int& bottom) {
    const std::string w = StartGame(player, dir, x, dir.Path());
    DecodedImage image;
    if (w.empty() || !OpenVolumeDialog(x, w, png) || !Shot(x, w, png, image)) return "";
    ThumbRows(image, top, bottom);
    return top < 0 ? "" : w;
}

void Mouse(const x11test::XServer& x, const std::string& w, const std::string& what, int cx = 0, int cy = 0) {
    if (what == "move")
        x11test::RunTool(x, {"xdotool", "mousemove", "--window", w, std::to_string(cx), std::to_string(cy)});
    else
        x11test::RunTool(x, {"xdotool", what, "1"});
}

}  // namespace

TEST_F(MenuBarEndToEnd, AVolumeThumbFollowsADragAndTheLineIsAsLowAtTheNextStart) {
    WriteGameWithDemoMenu(dir);
    const auto png = dir.Path() / "shot.png";
    int top = -1, bottom = -1, movedTop = -1, movedBottom = -1;
    {
        x11test::Player player;
        const std::string w = StartAtVolumeDialog(player, dir, x, png, top, bottom);
        ASSERT_FALSE(w.empty()) << "no volume dialog with a thumb on its Main bar";
        DecodedImage image;
        // Pressed in its middle and dragged 80 pixels down, a few at a time.
        int y = (top + bottom) / 2;
        Mouse(x, w, "move", kMainBarX, y);
        Mouse(x, w, "mousedown");
        for (int step = 0; step < 8; ++step) Mouse(x, w, "move", kMainBarX, y += 10);
        Mouse(x, w, "mouseup");
        Mouse(x, w, "move", 600, 480);
        auto moved = [&](const DecodedImage& shot) {
            int t = -1, b = -1;
            ThumbRows(shot, t, b);
            return t > top;
        };
        ASSERT_TRUE(SettledShot(x, w, png, moved, image)) << "the thumb stayed where it was";
        ThumbRows(image, movedTop, movedBottom);
        EXPECT_NEAR(movedTop, top + 80, 1);
        EXPECT_EQ(movedBottom - movedTop, bottom - top);
        x11test::TapKey(x, w, "Escape");
        ASSERT_TRUE(SettledShot(x, w, png, Dark(320, vld::kMenuStripHeight + 240), image)) << "the dialog stayed";
        int code = -1;
        ASSERT_TRUE(x11test::EndWithEscape(x, player, w, &code));
    }
    std::ifstream kept(dir.Path() / "config" / "VLD" / "mixer.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text.find("MainVolume=65280"), std::string::npos) << text;
    EXPECT_NE(text.find("MainVolume="), std::string::npos) << text;

    // The next start shows the thumb where it was left.
    x11test::Player player;
    int againTop = -1, againBottom = -1;
    ASSERT_FALSE(StartAtVolumeDialog(player, dir, x, png, againTop, againBottom).empty())
        << "no volume dialog at the next start";
    EXPECT_EQ(againTop, movedTop);
    EXPECT_EQ(againBottom, movedBottom);
}
