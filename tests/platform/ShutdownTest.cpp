// The end of the process: the platform taken down in order before main
// returns, and the end after a lost display (the saves, once, and nothing
// that would reach the dead connection).
#include "platform/Shutdown.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Log.h"
#include "platform/Audio.h"
#include "platform/DebugWindow.h"
#include "platform/Platform.h"
#include "tests/platform/SdlGameWindow.h"

namespace {

namespace fs = std::filesystem;

// In the build folder: the child process that writes it is this program run
// again, and must find the same name.
fs::path TempFile(const std::string& name) { return fs::path(VLD_BINARY_DIR) / ("shutdown-test-" + name); }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the application hears from the backend's event pump.
struct Heard : vld::EventSink {
    int quits = 0, closeRequests = 0;
    void OnCloseRequest() override { ++closeRequests; }
    void OnQuit() override { ++quits; }
    void OnMoved(int, int) override {}
    void OnMaximized() override {}
};

// Sends the signal to this process with the game window open and pumps the
// backend's events as the main loop does; the exit code says what was heard:
// 0 the quit alone, 1 nothing, 2 a close request (which would ask first).
[[noreturn]] void SignalAndPump(int signal) {
    std::string whyNot;
    if (!OpenSdlGameWindow(whyNot)) _exit(3);
    kill(getpid(), signal);
    Heard heard;
    for (int pass = 0; pass < 100 && heard.quits == 0; ++pass) vld::GetBackend().PumpEvents(false, heard);
    _exit(heard.closeRequests ? 2 : heard.quits == 1 ? 0 : 1);
}

}  // namespace

// A hang-up (the terminal closed, an ssh session dropped) ends the player as
// SIGTERM does: the backend hands the application the forced quit, which ends
// the main loop, and the normal end writes the files.
TEST(HangUp, BecomesTheQuitThatSigtermBecomes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        EXPECT_EXIT(SignalAndPump(signal), ::testing::ExitedWithCode(0), "");
    }
}

// Started with hang-ups ignored (nohup), the player keeps ignoring them; and a
// helper forked from the player (the message box's) ends at once on a hang-up,
// so a closed terminal leaves no box behind for its parent to wait on.
TEST(HangUp, IgnoredUnderNohupAndEndsAForkedHelper) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            SignalAndPump(SIGHUP);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            std::string whyNot;
            if (!OpenSdlGameWindow(whyNot)) _exit(3);
            const pid_t helper = fork();
            if (helper == 0) {
                kill(getpid(), SIGHUP);
                for (;;) pause();
            }
            int status = 0;
            waitpid(helper, &status, 0);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
        },
        ::testing::ExitedWithCode(128 + SIGHUP), "");
}

// Over the real backend (SDL's dummy video and audio in CI): the debug window,
// the sound device and SDL itself are gone once it returns.
TEST(PlatformShutdown, TakesTheDebugWindowTheSoundDeviceAndSdlDown) {
    std::string whyNot;
    if (!OpenSdlGameWindow(whyNot)) GTEST_SKIP() << "no SDL video: " << whyNot;
    LogError("an error opens the window");
    ASSERT_TRUE(vld::DebugWindowHeld());
    const bool hadDevice = vld::HasAudioDevice();  // the first use opens it

    vld::ShutdownPlatform();
    EXPECT_FALSE(vld::DebugWindowHeld());
    EXPECT_FALSE(vld::HasBackend());
    EXPECT_FALSE(vld::HasAudioDevice()) << (hadDevice ? "the device stayed open" : "a device opened later");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

// What the platform does once the display connection is found dead; each case
// runs in a child process, which the end of the process ends.
TEST(DisplayLost, SavesOnceOpensNoWindowSaysSoAndEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path saved = TempFile("saved");
    fs::remove(saved);

    // Before start-up has read the files there is nothing to save.
    EXPECT_EXIT(vld::EndAfterDisplayLost(":7"), ::testing::ExitedWithCode(vld::kExitDisplayLost),
                "velandra: the connection to the display :7 was lost; ending");

    // A save that logs an error opens no debug window on the dead display; a
    // save that reaches the display all the same ends the process at once,
    // not in a loop of saves.
    EXPECT_EXIT(
        {
            vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
            vld::SetDisplayLostHandler([&saved]() -> bool {
                std::ofstream(saved, std::ios::app) << (vld::IsDisplayLost() ? "lost " : "live ");
                LogError("the save failed");
                std::ofstream(saved, std::ios::app) << (vld::DebugWindowHeld() ? "window" : "no window");
                vld::EndAfterDisplayLost(":7");
            });
            vld::EndAfterDisplayLost(":7");
        },
        ::testing::ExitedWithCode(vld::kExitDisplayLost), "");
    EXPECT_EQ(ReadText(saved), "lost no window");
    fs::remove(saved);

    EXPECT_EXIT(
        {
            vld::SetDisplayLostHandler([&saved] { return static_cast<bool>(std::ofstream(saved) << "saved"); });
            vld::EndAfterDisplayLost("");
        },
        ::testing::ExitedWithCode(vld::kExitDisplayLost),
        "velandra: the connection to the display was lost; settings and game data saved, ending");
    EXPECT_EQ(ReadText(saved), "saved");
    fs::remove(saved);

    // A file that could not be written has said so in its own line; the last
    // line does not claim that all was saved.
    EXPECT_EXIT(
        {
            vld::SetDisplayLostHandler([] { return false; });
            vld::EndAfterDisplayLost(":7");
        },
        ::testing::ExitedWithCode(vld::kExitDisplayLost),
        "velandra: the connection to the display :7 was lost; not every file could be saved, ending");
}

// A process forked from the player (the X11 message box's helper) inherits the
// handler: when it finds the display gone it ends at once, saving nothing and
// saying nothing, since its parent does both.
TEST(DisplayLost, AForkedHelperEndsWithoutSaving) {
    const fs::path saved = TempFile("forked");
    fs::remove(saved);
    vld::SetDisplayLostHandler([&saved] { return static_cast<bool>(std::ofstream(saved, std::ios::app) << "saved "); });
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        vld::EndAfterDisplayLost(":7");
    }
    close(pipeFds[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    vld::SetDisplayLostHandler(nullptr);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), vld::kExitDisplayLost);
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_EQ(said, "");
    EXPECT_FALSE(vld::IsDisplayLost());
}
