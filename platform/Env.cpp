/*
 * Answers questions about the process's surroundings with POSIX calls and starts the desktop's
 * opener. Relative paths get the current directory put in front and are then folded as plain text,
 * and a program found through PATH takes the same route. The program's arguments sit in one global
 * vector, so SetProgramArguments has to run before they are read back by index.
 */
#include "platform/Env.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/FileSystem.h"

namespace vld {

namespace {
std::vector<std::string> g_Args;

// Keeps the parts on a stack: "/a/./b//../c" pushes a and b, ".." takes b off again, c follows,
// and the result is "/a/c". A ".." at the root is dropped, and an empty stack gives "/".
std::string FoldPath(const std::string& path) {
    // path is absolute here
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        std::size_t j = i;
        while (j < path.size() && path[j] != '/') ++j;
        std::string part = path.substr(i, j - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
        i = j;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}
}  // namespace

bool GetEnvironment(const char* name, std::string& value) {
    const char* v = std::getenv(name);
    if (!v) return false;
    value = v;
    return true;
}

std::string HomeDirectory() {
    std::string home;
    if (GetEnvironment("HOME", home) && !home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid())) {
        if (pw->pw_dir) return pw->pw_dir;
    }
    return "";
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return "";
    if (path[0] == '/') return FoldPath(path);
    std::string cwd = CurrentDirectory();
    if (cwd.empty()) return "";
    // CurrentDirectory ends in '/', so the two join without a separator.
    return FoldPath(cwd + path);
}

std::string AbsoluteProgramPath(const std::string& argv0) {
    if (argv0.empty()) return "";
    if (argv0.find('/') != std::string::npos) return AbsolutePath(argv0);
    std::string pathVar;
    if (!GetEnvironment("PATH", pathVar)) return "";
    std::size_t i = 0;
    // The <= gives an empty last entry its turn: "/bin:" yields "/bin" and then an empty one,
    // which stands for the current directory.
    while (i <= pathVar.size()) {
        std::size_t j = pathVar.find(':', i);
        if (j == std::string::npos) j = pathVar.size();
        std::string dir = pathVar.substr(i, j - i);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + argv0;
        // A folder that may be searched passes X_OK too, hence the test for a regular file.
        if (GetFileKind(candidate) == FileKind::Regular && access(candidate.c_str(), X_OK) == 0)
            return AbsolutePath(candidate);
        i = j + 1;
    }
    return "";
}

std::string ResolvedPath(const std::string& path) {
    if (path.empty()) return "";
    // With a null buffer realpath allocates the result itself, and it must go back through free.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return "";
    std::string out = resolved;
    std::free(resolved);
    return out;
}

std::string ReadProblem(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) {
        // Listing needs read, opening what is inside needs search.
        if (access(path.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
        return "";
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return "";
}

void SetProgramArguments(int argc, char** argv) {
    g_Args.clear();
    for (int i = 0; i < argc; ++i) g_Args.emplace_back(argv[i] ? argv[i] : "");
}

int ProgramArgumentCount() { return static_cast<int>(g_Args.size()); }

// The reference holds only until SetProgramArguments fills the vector again.
const std::string& ProgramArgument(int i) {
    static const std::string empty;
    if (i < 0 || i >= static_cast<int>(g_Args.size())) return empty;
    return g_Args[i];
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & 0222) == 0) return true;
    return access(path.c_str(), W_OK) != 0;
}

bool IsReadableFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool OpenWithDesktop(const std::string& target) {
    if (target.empty()) return false;
    // Started from a child that ends at once, so the opener is nobody's zombie.
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        pid_t opener = fork();
        if (opener == 0) {
            close(fds[1]);
            execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The byte tells the waiting parent whether the second fork worked.
        char started = opener > 0 ? 1 : 0;
        ssize_t ignored = write(fds[1], &started, 1);
        (void)ignored;
        _exit(0);
    }
    // The parent has to drop its own write end, or the read below would never see end of file if
    // the child died without writing.
    close(fds[1]);
    char started = 0;
    ssize_t n = read(fds[0], &started, 1);
    close(fds[0]);
    // Reaps the child, which ends right after its fork, so the wait does not last as long as the
    // opener runs.
    waitpid(child, nullptr, 0);
    return n == 1 && started == 1;
}

}  // namespace vld
