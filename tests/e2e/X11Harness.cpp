/*
 * Runs a virtual X server and the program under test as child processes, and works the windows
 * through command-line tools whose text output it parses. An XServer has to be started first,
 * because its display name goes into the environment of the player and of each tool run. The
 * functions that wait for a window return its id as a decimal string, which the others pass back
 * to the tools. Waiting is polling, and a timeout shows as an empty string or false. The
 * destructors end and reap children that are still running, so a test may return early.
 */
#include "X11Harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace x11test {

namespace {

// The polling loops add 50 to their counters for each pause, so the two must change together. Time
// spent inside the tools is not counted, so a wait can last longer than its limit.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// The pointers lead into the strings of args, which must stay alive and unchanged until exec. The
// closing null is how exec finds the end of the list.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> v;
    for (auto& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

// Skips leading white space, so a list of ids with one per line gives the first, and blank text
// gives "".
std::string FirstWord(const std::string& text) {
    std::istringstream in(text);
    std::string w;
    in >> w;
    return w;
}

}  // namespace

// True only when each tool is an executable in some directory of PATH. Empty PATH entries are
// passed over.
bool HaveTools(const std::vector<std::string>& tools) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    for (const auto& tool : tools) {
        bool found = false;
        std::stringstream dirs(path);
        std::string dir;
        while (!found && std::getline(dirs, dir, ':'))
            found = !dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0;
        if (!found) return false;
    }
    return true;
}

TempDir::TempDir(const std::string& tag) {
    // The process id keeps test programs running side by side apart, but two live objects with the
    // same tag in one process would share a folder. Whatever an earlier process with the same id
    // left there is removed first.
    m_Path = fs::temp_directory_path() / ("vld-e2e-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(m_Path);
    fs::create_directories(m_Path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, which a destructor
    // must not do.
    fs::remove_all(m_Path, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

XServer::~XServer() { Stop(SIGTERM); }

// Blocks until the server has ended, so the signal has to be one that ends it. Afterwards the
// object is as before Start and can be started again.
void XServer::Stop(int signal) {
    if (m_Pid <= 0) return;
    kill(m_Pid, signal);
    waitpid(m_Pid, nullptr, 0);
    // A killed server leaves its lock file and socket behind: remove them
    // while they are still this server's.
    if (m_Display.size() > 1) {
        const std::string number = m_Display.substr(1);
        const fs::path lock = "/tmp/.X" + number + "-lock";
        std::ifstream in(lock);
        long owner = 0;
        // The lock file holds its owner's process id. Once this server is gone another may have
        // taken the same number, and its files must stay. The socket is removed before the lock,
        // which until then keeps the number reserved.
        if (in >> owner && owner == m_Pid) {
            std::error_code ec;
            fs::remove("/tmp/.X11-unix/X" + number, ec);
            fs::remove(lock, ec);
        }
    }
    m_Pid = -1;
    m_Display.clear();
}

// Xvfb picks a free display itself and writes the number to the pipe when it is ready, so reading
// it also waits for start-up. Text "99" becomes the display ":99".
testing::AssertionResult XServer::Start(int width, int height) {
    if (m_Pid > 0) return testing::AssertionFailure() << "Xvfb is already running on " << m_Display;
    int fds[2];
    if (pipe(fds) != 0) return testing::AssertionFailure() << "Xvfb not started: pipe: " << std::strerror(errno);
    // Xvfb's standard error, read back when it ends without naming a display.
    std::FILE* chatter = std::tmpfile();
    const pid_t pid = fork();
    if (pid < 0) {
        // The clean-up calls below may change errno, so it is saved first.
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        if (chatter) std::fclose(chatter);
        return testing::AssertionFailure() << "Xvfb not started: fork: " << std::strerror(error);
    }
    if (pid == 0) {
        close(fds[0]);
        const int err = chatter ? fileno(chatter) : open("/dev/null", O_WRONLY);
        if (err >= 0) dup2(err, 2);
        // The pipe's write end stays open across exec, so its descriptor number can be passed as
        // an argument. With -noreset the server keeps its state when the last client disconnects,
        // which happens between tool runs.
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         std::to_string(width) + "x" + std::to_string(height) + "x24",
                                         "-nolisten", "tcp", "-noreset"};
        auto argv = Argv(args);
        execvp("Xvfb", argv.data());
        const std::string why = std::string("Xvfb: ") + std::strerror(errno) + "\n";
        (void)!write(2, why.data(), why.size());
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    // While the parent held this end open, the read below would never see end of file if Xvfb
    // died.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) {
        if (chatter) std::fclose(chatter);
        m_Pid = pid;
        m_Display = ":" + number;
        return testing::AssertionSuccess();
    }
    // It closed the pipe without a display number: it ended, or will.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string said;
    if (chatter) {
        // The child wrote through the same open file description, so the position stands at the
        // end of its text.
        std::rewind(chatter);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, chatter)) > 0) said.append(buf, n);
        std::fclose(chatter);
        // Keeps the last 2000 bytes: of 2500, the first 500 go.
        if (said.size() > 2000) said.erase(0, said.size() - 2000);
    }
    auto failure = testing::AssertionFailure();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        failure << "Xvfb could not be run (is it installed and on $PATH?)";
    else if (WIFEXITED(status))
        failure << "Xvfb ended with exit code " << WEXITSTATUS(status) << " before it named its display";
    else if (WIFSIGNALED(status))
        failure << "Xvfb ended by signal " << WTERMSIG(status) << " before it named its display";
    else
        failure << "Xvfb named no display";
    if (!said.empty()) failure << "; it wrote:\n" << said;
    return failure;
}

// Returns the tool's exit code, 127 when it could not be run, or -1 when it was ended by a signal
// or no process could be made. The tool's standard error is discarded.
int RunTool(const XServer& x, const std::vector<std::string>& argv, std::string* out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        setenv("DISPLAY", x.Display().c_str(), 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the close helper of a sanitised build
        std::vector<std::string> args = argv;
        auto a = Argv(args);
        execvp(a[0], a.data());
        _exit(127);
    }
    close(fds[1]);
    // The output is read to its end before waitpid; a tool that filled the pipe would otherwise
    // block while the parent waited for it.
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Player::~Player() {
    if (m_Pid > 0) {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
    }
}

// True means only that the fork worked. A failed folder change or redirection shows later as exit
// code 126 from WaitExit, a failed exec as 127.
bool Player::Start(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                   const XServer& x, const std::map<std::string, std::string>& env,
                   const fs::path& stderrFile) {
    m_Pid = fork();
    if (m_Pid < 0) return false;
    if (m_Pid == 0) {
        // Comes first, so a relative stderrFile or program is resolved against cwd.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (!stderrFile.empty()) {
            int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
            close(fd);
        }
        setenv("DISPLAY", x.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The X and SDL libraries keep some memory to the end; our own leaks
        // are caught by the headless tests.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // Applied last, so the caller's values override the defaults above.
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        auto argv = Argv(all);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return true;
}

// An end by signal is reported as 128 plus its number, so SIGKILL (9) gives 137. A limit of 0
// still checks once.
bool Player::WaitExit(int maxWaitMs, int* exitCode) {
    if (m_Pid <= 0) return false;
    for (int waited = 0;; waited += 50) {
        int status = 0;
        pid_t r = waitpid(m_Pid, &status, WNOHANG);
        if (r == m_Pid) {
            // The system may reuse a reaped id, so it is forgotten here; the destructor would
            // otherwise signal a stranger.
            m_Pid = -1;
            if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (r < 0 || waited >= maxWaitMs) return false;
        Pause();
    }
}


std::string WaitForWindow(const XServer& x, pid_t pid, int maxWaitMs) {
    for (int waited = 0; waited <= maxWaitMs; waited += 50) {
        std::string out;
        RunTool(x, {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, &out);
        std::string w = FirstWord(out);
        if (!w.empty()) return w;
        Pause();
    }
    return "";
}

std::string WaitForWindowNamed(const XServer& x, const std::string& title, int maxWaitMs) {
    // The top-level windows with their titles: lines of the form
    //   0x600002 "title": ("class" "class")  223x118+592+408  +592+408
    // (xdotool's search misses windows without a class, such as message boxes).
    const std::string quoted = "\"" + title + "\":";
    for (int waited = 0; waited <= maxWaitMs; waited += 50) {
        std::string out;
        RunTool(x, {"xwininfo", "-root", "-children"}, &out);
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            // The quotes and colon make the whole title match: "Run" does not find "RunGame".
            auto p = line.find(quoted);
            if (p == std::string::npos) continue;
            std::string id = FirstWord(line);
            // Hexadecimal 0x600002 becomes "6291458", the decimal form xdotool prints, so ids from
            // both searches can be compared.
            if (id.rfind("0x", 0) == 0) return std::to_string(std::stoul(id, nullptr, 16));
        }
        Pause();
    }
    return "";
}

bool GetWindowInfo(const XServer& x, const std::string& window, WindowInfo& info) {
    std::string out;
    if (RunTool(x, {"xwininfo", "-id", window}, &out) != 0) return false;
    std::istringstream in(out);
    std::string line;
    // Success needs all four labels. On false, info may be partly filled.
    int found = 0;
    auto value = [&](const std::string& key, int& v) {
        auto p = line.find(key);
        if (p == std::string::npos) return;
        v = std::atoi(line.c_str() + p + key.size());
        ++found;
    };
    while (std::getline(in, line)) {
        value("Absolute upper-left X:", info.x);
        value("Absolute upper-left Y:", info.y);
        value("Width:", info.width);
        value("Height:", info.height);
    }
    return found == 4;
}

// A window that is gone gives "", as does one without a title; tests use this to see that a window
// has closed.
std::string WindowTitle(const XServer& x, const std::string& window) {
    std::string out;
    RunTool(x, {"xdotool", "getwindowname", window}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The key goes to whichever window has the focus, hence the focus call that waits. The key stays
// down in the server after xdotool ends, until ReleaseKey.
void HoldKey(const XServer& x, const std::string& window, const std::string& key) {
    RunTool(x, {"xdotool", "windowfocus", "--sync", window});
    RunTool(x, {"xdotool", "keydown", key});
}

void ReleaseKey(const XServer& x, const std::string& key) { RunTool(x, {"xdotool", "keyup", key}); }

void TapKey(const XServer& x, const std::string& window, const std::string& key) {
    RunTool(x, {"xdotool", "windowfocus", "--sync", window});
    RunTool(x, {"xdotool", "key", key});
}

void TapChord(const XServer& x, const std::string& window, const std::string& modifier,
              const std::string& key) {
    HoldKey(x, window, modifier);
    TapKey(x, window, key);
    // Keeps the modifier down a little longer for a program that reads the keyboard state after
    // the key event.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ReleaseKey(x, modifier);
}

void Click(const XServer& x, const std::string& window, int cx, int cy, int button) {
    RunTool(x, {"xdotool", "mousemove", "--window", window, std::to_string(cx), std::to_string(cy),
                "click", std::to_string(button)});
}

bool ClickQuestionYes(const XServer& x, const std::string& question) {
    WindowInfo box;
    if (!GetWindowInfo(x, question, box)) return false;
    // The horizontal position scales with the box's width, while the vertical one is a fixed
    // distance from its bottom edge. Multiplying before dividing keeps the integer result from
    // becoming 0.
    Click(x, question, box.width * 63 / 223, box.height - 32);
    return true;
}

bool AskToClose(const XServer& x, const std::string& window) {
#ifdef VLD_WM_CLOSE
    return RunTool(x, {VLD_WM_CLOSE, window}) == 0;
#else
    return false;
#endif
}

bool Screenshot(const XServer& x, const std::string& window, const fs::path& png) {
    return RunTool(x, {"import", "-window", window, png.string()}) == 0 && fs::exists(png);
}

bool EndWithEscape(const XServer& x, Player& player, const std::string& window, int* exitCode,
                   int maxWaitMs) {
    HoldKey(x, window, "Escape");
    // Another window of the player (the debug window) may take the focus a
    // moment later; give it back to the game window until the player ends.
    bool ended = false;
    for (int waited = 0; !ended && waited < maxWaitMs; waited += 500) {
        ended = player.WaitExit(500, exitCode);
        if (!ended) RunTool(x, {"xdotool", "windowfocus", window});
    }
    // Released on timeout too: the server outlives the player, and another player on the same
    // display would find Escape held.
    ReleaseKey(x, "Escape");
    return ended;
}

}  // namespace x11test
