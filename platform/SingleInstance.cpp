#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/ErrorLog.h"

namespace {
std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
    return "/tmp";
}

// Whether the open lock file is still the file at its path: a last holder
// removes the file while another copy may already have it open, and a lock
// taken on the removed file excludes nobody.
bool StillAtPath(int fd, const std::string& path) {
    struct stat held {}, now {};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
           held.st_ino == now.st_ino;
}

enum class Taken { Alone, Shared, Busy, Failed };

// Opens the lock file and locks it alone; when another holder has it, either
// gives up (Busy) or, with share, waits for a share of it (an alone holder
// only tidies before it shares). fd is open unless Busy or Failed.
Taken TakeLock(const std::string& path, bool share, int& fd) {
    for (;;) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
// holds the lock alone, so no copy is between opening and locking it).
void ReleaseLock(int fd, const std::string& path) {
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
    close(fd);
}
}  // namespace

std::string CSingleInstance::LockFilePath(const std::string& name) {
    std::string file = name;
    for (char& c : file)
        if (c == '/') c = '+';
    // A file name has at most 255 bytes: a long path keeps its tail and a hash
    // of the whole, so different long paths still get different locks.
    if (file.size() > 200) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(file));
        file = std::string(hash) + file.substr(file.size() - 180);
    }
    return LockFolder() + "/" + file;
}

CSingleInstance::CSingleInstance(const std::string& name) : m_Path(LockFilePath(name)) {
    m_AlreadyExists = TakeLock(m_Path, false, m_Fd) == Taken::Busy;
}

CSingleInstance::~CSingleInstance() { ReleaseLock(m_Fd, m_Path); }

CSharedLock::CSharedLock(const std::string& name) : m_Path(CSingleInstance::LockFilePath(name)) {
    m_Alone = TakeLock(m_Path, true, m_Fd) == Taken::Alone;
}

CSharedLock::~CSharedLock() { ReleaseLock(m_Fd, m_Path); }

void CSharedLock::Share() {
    // flock turns the lock into a shared one by letting go first, so a copy
    // starting in that moment may find it free and tidy too; that is
    // harmless, since this copy has written nothing yet.
    if (m_Alone && flock(m_Fd, LOCK_SH) == 0) m_Alone = false;
}
