// The real player on the desktop as a new user meets it: the window opens at
// one place start after start, with and without a window manager; full
// screen on an X server where nobody grants it still shows the whole picture
// and its menu bar answers; a machine without a sound device is told so in
// one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../core/FileHelpers.h"
#include "X11Harness.h"
#include "platform/ImageDecode.h"
#include "platform/MenuBar.h"
#include "tests/layer/LayerBasePictures.h"
#include "tests/sound/SoundFixtures.h"

namespace {

namespace fs = std::filesystem;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The full path of a program on $PATH, "" when there is none.
std::string ToolPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && fs::exists(dir + "/" + tool)) return dir + "/" + tool;
    return "";
}

// Starts openbox on the server and waits until it has taken the screen (it
// names its window on the root window). False when it did not.
bool StartOpenbox(const x11test::XServer& x, x11test::Player& wm, const fs::path& home) {
    const std::string openbox = ToolPath("openbox");
    if (openbox.empty() ||
        !wm.Start(openbox, {}, home, x, {{"HOME", home.string()}, {"XDG_CACHE_HOME", (home / "cache").string()}},
                  home / "openbox.log"))
        return false;
    for (int tries = 0; tries < 200; ++tries) {
        std::string out;
        x11test::RunTool(x, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out);
        if (out.find("window id") != std::string::npos) return true;
        Pause(50);
    }
    return false;
}

// The four numbers of a cardinal property of a window (the frame extents:
// left, right, top, bottom); empty when it has none.
std::vector<int> CardinalProperty(const x11test::XServer& x, const std::string& w, const std::string& name) {
    std::string out;
    x11test::RunTool(x, {"xprop", "-id", w, name}, &out);
    std::vector<int> values;
    const auto eq = out.find('=');
    if (eq == std::string::npos) return values;
    std::stringstream in(out.substr(eq + 1));
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::atoi(item.c_str()));
    return values;
}

// A game "Desk" of a 320 x 240 picture in four coloured quarters (red, green
// above; blue, yellow below) and a script that only waits; playSound starts
// a short tone first.
constexpr uint32_t kQuarters[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};
void WriteDeskGame(const fs::path& game, bool playSound = false) {
    x11test::WriteFile(game / "Game.VLD", "$GCP = \"Desk\"\r\n#GWS = 320, 240\r\n$GSS = \"Desk\\start.zsn\"\r\n");
    x11test::WriteFile(game / "quarters.bmp", layertest::Bmp(320, 240, [](int x, int y) {
                           return kQuarters[(y < 120 ? 0 : 2) + (x < 160 ? 0 : 1)];
                       }));
    std::string script = "@LLD 0, \"Desk\\quarters.bmp\"\r\n@LUD\r\n";
    if (playSound) {
        x11test::WriteFile(game / "tone.wav", soundtest::MakeRampWav(22050));
        script += "@SMD \"Desk\\tone.wav\"\r\n";
    }
    x11test::WriteFile(game / "start.zsn", script + ":a\r\n@CWT 100\r\n@CJP \":a\"\r\n");
}

// A saved setting of the run folder's Desk.INI, "" when it is not there.
std::string Setting(const fs::path& ini, const std::string& key) {
    const std::string text = testfiles::ReadFile(ini);
    const auto p = text.find(key + "=");
    if (p == std::string::npos) return "";
    const auto begin = p + key.size() + 1;
    return text.substr(begin, text.find("\r\n", begin) - begin);
}

struct Shot {
    DecodedImage image;
    bool Take(const x11test::XServer& x, const fs::path& png) {
        if (!x11test::Screenshot(x, "root", png)) return false;
        std::ifstream in(png, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image) == 0;
    }
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xFFFFFFFFu;
        return image.pixels[static_cast<size_t>(y) * image.width + x] & 0x00FFFFFFu;
    }
};

// The player on the Desk game in a run folder of its own.
class DesktopEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x11test::HaveTools({"Xvfb", "xdotool", "xwininfo", "xprop", "import"}))
            GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo, xprop and import";
        fs::create_directories(Run());
    }
    fs::path Game() const { return dir.Path() / "games" / "Desk"; }
    fs::path Run() const { return dir.Path() / "run"; }
    fs::path Ini() const { return Run() / "Desk.INI"; }

    // Starts the player and gives its window and where it is; fails the
    // test when none appears.
    void Start(x11test::Player& player, std::string& w, x11test::WindowInfo& info,
               const std::map<std::string, std::string>& env = {}, const fs::path& stderrFile = {}) {
        std::map<std::string, std::string> all = env;
        all["XDG_RUNTIME_DIR"] = dir.Path().string();
        all["XDG_DATA_HOME"] = (dir.Path() / "data").string();
        ASSERT_TRUE(player.Start(VLD_PLAYER_EXE, {Game().string()}, Run(), x, all, stderrFile));
        // By its process: a window manager's frame hides its name from a
        // search of the root window's children.
        w = x11test::WaitForWindow(x, player.Pid());
        ASSERT_FALSE(w.empty()) << "no game window appeared";
        ASSERT_EQ(x11test::WindowTitle(x, w), "Desk");
        ASSERT_TRUE(x11test::GetWindowInfo(x, w, info));
    }
    void CheckTheWindowOpensWhereItWasLeft(bool withWm);
    void End(x11test::Player& player, const std::string& w) {
        int code = -1;
        ASSERT_TRUE(x11test::EndWithEscape(x, player, w, &code)) << "holding Escape did not end the player";
        EXPECT_EQ(code, 0);
    }

    x11test::TempDir dir{"desktop"};
    x11test::XServer x;
};

}  // namespace

// The window's client area opens at one place start after start: where it
// was first placed, where its settings say, and where the user moved it. A
// window manager puts a frame around it, and the frame is where the window
// is made; so the saved place must be the frame's.
void DesktopEndToEnd::CheckTheWindowOpensWhereItWasLeft(bool withWm) {
    ASSERT_TRUE(x.Start());
    x11test::Player wm;
    if (withWm) ASSERT_TRUE(StartOpenbox(x, wm, dir.Path())) << "openbox did not start";
    WriteDeskGame(Game());

    // Placed (centred) at the first start; opened there again at the second.
    std::vector<x11test::WindowInfo> opened;
    for (int start = 0; start < 2; ++start) {
        x11test::Player player;
        std::string w;
        x11test::WindowInfo info;
        ASSERT_NO_FATAL_FAILURE(Start(player, w, info));
        opened.push_back(info);
        ASSERT_NO_FATAL_FAILURE(End(player, w));
    }
    EXPECT_EQ(opened[1].x, opened[0].x);
    EXPECT_EQ(opened[1].y, opened[0].y);

    // Moved by the user, then opened where it was left.
    x11test::WindowInfo moved;
    {
        x11test::Player player;
        std::string w;
        x11test::WindowInfo info;
        ASSERT_NO_FATAL_FAILURE(Start(player, w, info));
        ASSERT_EQ(x11test::RunTool(x, {"xdotool", "windowmove", "--sync", w, "150", "120"}), 0);
        ASSERT_TRUE(x11test::GetWindowInfo(x, w, moved));
        ASSERT_NE(moved.x, info.x);
        ASSERT_NO_FATAL_FAILURE(End(player, w));
    }
    {
        x11test::Player player;
        std::string w;
        x11test::WindowInfo info;
        ASSERT_NO_FATAL_FAILURE(Start(player, w, info));
        EXPECT_EQ(info.x, moved.x);
        EXPECT_EQ(info.y, moved.y);
        ASSERT_NO_FATAL_FAILURE(End(player, w));
    }

    // A saved place is where the window's frame goes, and stays saved.
    testfiles::WriteFile(Ini(), "System.WindowPosX=100\r\nSystem.WindowPosY=200\r\n");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        x11test::Player player;
        std::string w;
        x11test::WindowInfo info;
        ASSERT_NO_FATAL_FAILURE(Start(player, w, info));
        std::vector<int> frame = {0, 0, 0, 0};
        if (withWm) frame = CardinalProperty(x, w, "_NET_FRAME_EXTENTS");
        ASSERT_EQ(frame.size(), 4u);
        EXPECT_EQ(info.x - frame[0], 100);
        EXPECT_EQ(info.y - frame[2], 200);
        ASSERT_NO_FATAL_FAILURE(End(player, w));
        EXPECT_EQ(Setting(Ini(), "System.WindowPosX"), "100");
        EXPECT_EQ(Setting(Ini(), "System.WindowPosY"), "200");
    }
}

TEST_F(DesktopEndToEnd, UnderAWindowManagerTheWindowOpensWhereItWasLeft) {
    if (ToolPath("openbox").empty()) GTEST_SKIP() << "needs openbox";
    CheckTheWindowOpensWhereItWasLeft(true);
}

TEST_F(DesktopEndToEnd, WithoutAWindowManagerTheWindowOpensWhereItWasLeft) {
    CheckTheWindowOpensWhereItWasLeft(false);
}

// Without a window manager nobody puts the window in full screen: the player
// covers the display with it itself, draws the whole picture into the window
// it really has, and its hover bar answers the pointer.
TEST_F(DesktopEndToEnd, FullScreenOnABareXServerShowsTheWholePictureAndItsMenuBarAnswers) {
    ASSERT_TRUE(x.Start(1024, 768));
    WriteDeskGame(Game());
    testfiles::WriteFile(Ini(), "System.ScreenMode=1\r\n");
    x11test::Player player;
    std::string w;
    x11test::WindowInfo info;
    ASSERT_NO_FATAL_FAILURE(Start(player, w, info));

    // The picture fills the display (320 x 240 at 3.2 times), each quarter
    // where it belongs. The loop only guards against a hang.
    Shot shot;
    const auto png = dir.Path() / "shot.png";
    bool shown = false;
    for (int tries = 0; tries < 40 && !shown; ++tries) {
        Pause(250);
        shown = shot.Take(x, png) && shot.At(1018, 762) == kQuarters[3] && shot.At(5, 5) == kQuarters[0];
    }
    ASSERT_TRUE(shown) << "the whole picture never appeared: " << std::hex << shot.At(5, 5) << " "
                       << shot.At(1018, 762);
    ASSERT_TRUE(x11test::GetWindowInfo(x, w, info));
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, 1024);
    EXPECT_EQ(info.height, 768);
    struct Point {
        int x, y;
        uint32_t rgb;
    };
    for (const Point& p : {Point{256, 192, kQuarters[0]}, Point{506, 378, kQuarters[0]}, Point{517, 378, kQuarters[1]},
                           Point{768, 192, kQuarters[1]}, Point{1018, 5, kQuarters[1]}, Point{5, 762, kQuarters[2]},
                           Point{506, 389, kQuarters[2]}, Point{517, 389, kQuarters[3]}, Point{768, 576, kQuarters[3]}})
        EXPECT_EQ(shot.At(p.x, p.y), p.rgb) << p.x << "," << p.y;

    // The pointer at the top brings the bar; its 画面表示 menu (the second
    // title) drops down on a click and its first item, ｳｨﾝﾄﾞｳ, brings the
    // window back. The loops only guard against a hang.
    auto light = [&](int px, int py) {
        const uint32_t p = shot.At(px, py);
        return p != 0xFFFFFFFFu && (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) > 200;
    };
    const int strip = vld::kMenuStripHeight;
    bool dropped = false;
    for (int tries = 0; tries < 20 && !dropped; ++tries) {
        x11test::RunTool(x, {"xdotool", "mousemove", "110", std::to_string(strip / 2)});
        Pause(200);
        x11test::RunTool(x, {"xdotool", "click", "1"});
        for (int look = 0; look < 5 && !dropped; ++look) {
            Pause(100);
            // The drop-down is light where the picture below the bar is red.
            dropped = shot.Take(x, png) && light(300, strip / 2) && light(172, strip + 8);
        }
    }
    ASSERT_TRUE(dropped) << "the menu bar did not answer";
    x11test::RunTool(x, {"xdotool", "mousemove", "100", std::to_string(strip + 12), "click", "1"});
    bool windowed = false;
    for (int tries = 0; tries < 100 && !windowed; ++tries) {
        Pause(100);
        windowed = x11test::GetWindowInfo(x, w, info) && info.width == 320;
    }
    ASSERT_TRUE(windowed) << "the window did not come back";
    EXPECT_EQ(info.height, 240 + strip);
    ASSERT_NO_FATAL_FAILURE(End(player, w));
    EXPECT_EQ(Setting(Ini(), "System.ScreenMode"), "0");
}

// A machine without a sound card: the player says so once, in one line of
// its own, and the audio library's own messages stay off stderr. The card
// asked for does not exist, whatever the machine has.
TEST_F(DesktopEndToEnd, WithoutASoundDeviceOneLineSaysSo) {
    if (!fs::exists("/usr/share/alsa/alsa.conf")) GTEST_SKIP() << "needs the ALSA configuration";
    ASSERT_TRUE(x.Start());
    WriteDeskGame(Game(), true);
    x11test::Player player;
    std::string w;
    x11test::WindowInfo info;
    const auto err = dir.Path() / "stderr.txt";
    ASSERT_NO_FATAL_FAILURE(
        Start(player, w, info, {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CARD", "vld-no-such-card"}}, err));
    // The tone asks for the device within the first frames.
    for (int tries = 0; tries < 100 && testfiles::ReadFile(err).empty(); ++tries) Pause(100);
    ASSERT_NO_FATAL_FAILURE(End(player, w));
    const std::string said = testfiles::ReadFile(err);
    EXPECT_EQ(said.substr(0, said.find('(')), "velandra: no sound device, the game runs silent ") << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
