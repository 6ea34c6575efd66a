#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ErrorLog.h"

namespace {

// One file name has at most 255 bytes.
constexpr size_t kMaxFileName = 255;
constexpr size_t kFolderPiece = 200;

// Says a line about where the locks lie once, not at every lock taken.
void SayOnce(const std::string& line) {
    static std::string said;
    if (line == said) return;
    said = line;
    CErrorLog::WriteForUser(line);
}

// Why the folder may not hold the locks, "" when it may: it must be a folder
// of this user's, and nobody else may write in it (with strict, nobody else
// may use it at all: the folder the player makes for itself is 0700).
std::string WhyNotOwn(const std::string& folder, bool followLink, bool strict) {
    struct stat st {};
    if ((followLink ? stat(folder.c_str(), &st) : lstat(folder.c_str(), &st)) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != geteuid()) return "it belongs to user " + std::to_string(st.st_uid);
    const mode_t others = strict ? 077 : 022;
    if (st.st_mode & others) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string(strict ? "others may use it" : "others may write in it") + " (mode " + mode + ")";
    }
    return "";
}

// The folder of the lock files, "" when the user has none of their own.
std::string LockFolder() {
    std::string refused;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        // The user's own setting: a link there is the user's choice. A
        // relative one would differ with each copy's working folder.
        const std::string why = runtime[0] != '/' ? "it is not an absolute path" : WhyNotOwn(runtime, true, false);
        if (why.empty()) return runtime;
        refused = std::string("$XDG_RUNTIME_DIR ") + runtime + ": " + why;
    }
    // The shared temporary folder: anyone may put a file or a link of the
    // name there first, so the folder is made here and used only when it is
    // what was made.
    const char* tmp = std::getenv("TMPDIR");
    const std::string own = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/velandra-" + std::to_string(geteuid());
    std::string why;
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) why = std::strerror(errno);
    if (why.empty()) why = WhyNotOwn(own, false, true);
    if (why.empty()) {
        if (!refused.empty()) SayOnce("velandra: " + refused + "; the lock files lie in " + own);
        return own;
    }
    // A guard that anyone could take or hold would be no guard; the game runs.
    SayOnce("velandra: no folder of this user's alone for the lock files (" + (refused.empty() ? "" : refused + "; ") +
            own + ": " + why + "); the player runs without its guard against a second copy of the game");
    return "";
}

// Injective: '+' stands only for '/', and every '%' starts an escape.
std::string Escaped(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/') out += '+';
        else if (c == '+' || c == '%' || (c == '.' && i == 0)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

// Whether the open lock file is still the file at its path: a last holder
// removes the file while another copy may already have it open, and a lock
// taken on the removed file excludes nobody.
bool StillAtPath(int fd, const std::string& path) {
    struct stat held {}, now {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
           held.st_ino == now.st_ino;
}

enum class Taken { Alone, Shared, Busy, Failed };

// Opens the lock file and locks it alone; when another holder has it, either
// gives up (Busy) or, with share, waits for a share of it (an alone holder
// only tidies before it shares). fd is open unless Busy or Failed.
Taken TakeLock(const CLockPlace& place, bool share, int& fd) {
    fd = -1;
    if (place.path.empty()) return Taken::Failed;
    const std::string& path = place.path;
    // A last holder may remove a folder of a long name between its making and
    // the file's: the next round makes it again.
    for (int round = 0;; ++round) {
        for (const std::string& folder : place.folders)
            if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
                CErrorLog::Write("lock: cannot make %s: %s", folder.c_str(), std::strerror(errno));
                return Taken::Failed;
            }
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == ENOENT && !place.folders.empty() && round < 100) continue;
        struct stat st {};
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd);
            fd = -1;
            errno = EINVAL;
        }
        if (fd < 0) {
            // Without a lock file the lock cannot work; the program still runs.
            CErrorLog::Write("lock: cannot open %s: %s", path.c_str(), std::strerror(errno));
            return Taken::Failed;
        }
        Taken taken = Taken::Alone;
        int r = flock(fd, LOCK_EX | LOCK_NB);
        if (r != 0 && errno == EWOULDBLOCK) {
            if (!share) {
                close(fd);
                fd = -1;
                return Taken::Busy;
            }
            taken = Taken::Shared;
            do r = flock(fd, LOCK_SH);
            while (r != 0 && errno == EINTR);
        }
        if (r != 0) {
            CErrorLog::Write("lock: flock %s: %s", path.c_str(), std::strerror(errno));
            close(fd);
            fd = -1;
            return Taken::Failed;
        }
        if (StillAtPath(fd, path)) return taken;
        close(fd);
    }
}

// The last holder removes the file before it lets go (it may only while it
// holds the lock alone, so no copy is between opening and locking it), then
// the folders of a long name that nobody else uses.
void ReleaseLock(int fd, const CLockPlace& place) {
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        unlink(place.path.c_str());
        for (auto folder = place.folders.rbegin(); folder != place.folders.rend(); ++folder)
            if (rmdir(folder->c_str()) != 0) break;
    }
    close(fd);
}
}  // namespace

CLockPlace CSingleInstance::LockPlace(const std::string& name) {
    CLockPlace place;
    std::string path = LockFolder();
    if (path.empty()) return place;
    std::string rest = Escaped(name);
    while (rest.size() > kMaxFileName) {
        path += "/" + rest.substr(0, kFolderPiece) + "%";
        place.folders.push_back(path);
        rest.erase(0, kFolderPiece);
    }
    place.path = path + "/" + rest;
    return place;
}

std::string CSingleInstance::LockFilePath(const std::string& name) { return LockPlace(name).path; }

CSingleInstance::CSingleInstance(const std::string& name) : m_Place(LockPlace(name)) {
    m_AlreadyExists = TakeLock(m_Place, false, m_Fd) == Taken::Busy;
}

CSingleInstance::~CSingleInstance() { ReleaseLock(m_Fd, m_Place); }

CSharedLock::CSharedLock(const std::string& name) : m_Place(CSingleInstance::LockPlace(name)) {
    m_Alone = TakeLock(m_Place, true, m_Fd) == Taken::Alone;
}

CSharedLock::~CSharedLock() { ReleaseLock(m_Fd, m_Place); }

void CSharedLock::Share() {
    // flock turns the lock into a shared one by letting go first, so a copy
    // starting in that moment may find it free and tidy too; that is
    // harmless, since this copy has written nothing yet.
    if (m_Alone && flock(m_Fd, LOCK_SH) == 0) m_Alone = false;
}
