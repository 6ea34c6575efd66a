// A small harness for end-to-end tests: a private Xvfb, the real player
// started on a game folder, and the X tools (xdotool, xwininfo, import) run
// with argument vectors, never through a shell. Waits are bounded polls that
// only guard against a hang; no test reads the wall clock for its result.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace x11test {

namespace fs = std::filesystem;

// True when every tool is on $PATH.
bool HaveTools(const std::vector<std::string>& tools);

// A fresh folder under the temporary folder, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// Writes text as it is (use vld::Utf8ToCp932 for CP932 game files).
void WriteFile(const fs::path& path, const std::string& bytes);

class XServer {
public:
    ~XServer();
    // A failure says why (Xvfb missing from $PATH, or how it ended and what
    // it wrote), for ASSERT_TRUE(x.Start()) to show.
    testing::AssertionResult Start(int width = 1024, int height = 768);
    const std::string& Display() const { return m_Display; }
    // Ends the server with the signal (SIGTERM as at a log-out, SIGKILL as
    // when it dies) and waits for it.
    void Stop(int signal);

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// Runs a tool with DISPLAY set; returns its exit code (-1 when it could not
// run) and its standard output in out.
int RunTool(const XServer& x, const std::vector<std::string>& argv, std::string* out = nullptr);

class Player {
public:
    ~Player();  // a player still running is killed
    // Starts the program with the arguments in cwd, on the X server, with
    // SDL's X11 driver and the dummy audio driver; env adds or replaces
    // variables; with stderrFile its standard error goes to that file.
    bool Start(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
               const XServer& x, const std::map<std::string, std::string>& env = {},
               const fs::path& stderrFile = {});
    // Waits up to maxWaitMs for the process to end; true with its exit code.
    bool WaitExit(int maxWaitMs, int* exitCode);
    pid_t Pid() const { return m_Pid; }

private:
    pid_t m_Pid = -1;
};

struct WindowInfo {
    int x = 0, y = 0, width = 0, height = 0;
};

// The visible window of a process, "" when none appeared within maxWaitMs.
std::string WaitForWindow(const XServer& x, pid_t pid, int maxWaitMs = 20000);
// A visible window with exactly this title (UTF-8).
std::string WaitForWindowNamed(const XServer& x, const std::string& title, int maxWaitMs = 20000);
bool GetWindowInfo(const XServer& x, const std::string& window, WindowInfo& info);
std::string WindowTitle(const XServer& x, const std::string& window);
// Focuses the window and holds a key (xdotool key names: "Escape").
void HoldKey(const XServer& x, const std::string& window, const std::string& key);
void ReleaseKey(const XServer& x, const std::string& key);
// Focuses the window and presses and releases a key.
void TapKey(const XServer& x, const std::string& window, const std::string& key);
// Taps key while modifier is held, and keeps the modifier down for a few
// frames after it: the player reads the modifier's state when it polls, so a
// modifier let go within the same frame as the tap would go unseen.
void TapChord(const XServer& x, const std::string& window, const std::string& modifier,
              const std::string& key);
// Clicks at a point of the window's client area.
void Click(const XServer& x, const std::string& window, int cx, int cy, int button = 1);
// Asks the window to close as a window manager's close button would; false
// when the helper for it was not built.
bool AskToClose(const XServer& x, const std::string& window);
// Clicks Yes, the left of the two buttons along the bottom of the quit question's box.
bool ClickQuestionYes(const XServer& x, const std::string& question);
// Saves the window's picture as a PNG (ImageMagick's import).
bool Screenshot(const XServer& x, const std::string& window, const fs::path& png);

// Holds Escape on the window until the player ends (at most maxWaitMs);
// true with its exit code.
bool EndWithEscape(const XServer& x, Player& player, const std::string& window, int* exitCode,
                   int maxWaitMs = 20000);

}  // namespace x11test
