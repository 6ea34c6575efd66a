// Runs the real player under its own Xvfb on a game folder made here: the
// window takes the game's caption and size, holding Escape ends the game, and
// the settings file is written at shutdown.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../core/FileHelpers.h"
#include "platform/Encoding.h"

namespace fs = std::filesystem;

namespace {

bool OnPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string X11(const std::string& display, const std::string& command) {
    std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(full.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}


void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

struct Xvfb {
    pid_t pid = -1;
    std::string display;

    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) return false;
        display = ":" + std::string(buf, static_cast<std::size_t>(n));
        while (!display.empty() && (display.back() == '\n' || display.back() == ' ')) display.pop_back();
        return true;
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

TEST(EndToEnd, GameDefinitionShapesTheWindowAndSettingsAreWrittenAtShutdown) {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("xwininfo") || !OnPath("xprop"))
        GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo and xprop";
    const fs::path root = fs::temp_directory_path() / ("vld-e2e-window-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "games" / "Foo");
    fs::create_directories(root / "run");
    const std::string caption = "E2E " + vld::Utf8ToCp932("テスト");
    std::ofstream(root / "games" / "Foo" / "Game.VLD", std::ios::binary)
        << "$GCP = \"" << caption << "\"\r\n#GWS = 320, 200\r\n$GSS = \"Foo/start.zsn\"\r\n"
        << "@CDW #a[2]\r\n";
    // A script that never ends by itself.
    std::ofstream(root / "games" / "Foo" / "start.zsn", std::ios::binary)
        << ":a\r\n@CWT 100\r\n@CJP \":a\"\r\n";

    Xvfb x;
    ASSERT_TRUE(x.Start());
    pid_t player = fork();
    if (player == 0) {
        if (chdir((root / "run").c_str()) != 0) _exit(126);
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        std::string game = (root / "games" / "Foo").string();
        execl(VLD_PLAYER_EXE, VLD_PLAYER_EXE, game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(player, 0);

    std::string wid;
    for (int i = 0; i < 300 && wid.empty(); ++i) {
        std::istringstream ids(X11(x.display, "xdotool search --name 'E2E'"));
        ids >> wid;
        if (wid.empty()) Pause();
    }
    ASSERT_FALSE(wid.empty()) << "no window appeared";

    const std::string info = X11(x.display, "xwininfo -id " + wid);
    EXPECT_NE(info.find("Width: 320"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 200"), std::string::npos) << info;
    const std::string name = X11(x.display, "xprop -id " + wid + " _NET_WM_NAME");
    EXPECT_NE(name.find("E2E " + std::string("テスト")), std::string::npos) << name;

    // Hold Escape until the player has gone, as a player would.
    X11(x.display, "xdotool windowfocus --sync " + wid);
    X11(x.display, "xdotool keydown Escape");
    int status = -1;
    pid_t done = 0;
    for (int i = 0; i < 300 && done == 0; ++i) {
        done = waitpid(player, &status, WNOHANG);
        if (done == 0) Pause();
    }
    X11(x.display, "xdotool keyup Escape");
    if (done == 0) {
        kill(player, SIGKILL);
        waitpid(player, &status, 0);
        FAIL() << "holding Escape did not end the player";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // A default run leaves exactly the keys that are always written.
    const std::string ini = testfiles::ReadFile(root / "run" / "Foo.INI");
    EXPECT_EQ(testfiles::Keys(root / "run" / "Foo.INI"), testfiles::AlwaysWrittenKeys()) << ini;
    // The game declares work variables, so its game-scope file is written too.
    EXPECT_TRUE(fs::exists(root / "run" / "Foo.SGV"));
    EXPECT_NE(ini.find("System.ScreenMode=0\r\n"), std::string::npos) << ini;
    fs::remove_all(root);
}
