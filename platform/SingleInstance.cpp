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

CSingleInstance::CSingleInstance(const std::string& name) {
    std::string path = LockFilePath(name);
    m_Fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_Fd < 0) {
        // Without a lock file the guard cannot work; the program still runs.
        CErrorLog::Write("CSingleInstance: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return;
    }
    if (flock(m_Fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) m_AlreadyExists = true;
        else CErrorLog::Write("CSingleInstance: flock %s: %s", path.c_str(), std::strerror(errno));
        close(m_Fd);
        m_Fd = -1;
    }
}

CSingleInstance::~CSingleInstance() {
    if (m_Fd >= 0) close(m_Fd);  // closing releases the lock
}
