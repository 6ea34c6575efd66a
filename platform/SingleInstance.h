// The single-instance guard: a lock on a file named from the program's full
// path, held for the life of the object. A second copy started from the same
// path finds the lock taken; a copy from another path gets its own lock.
#pragma once
#include <string>

class CSingleInstance {
public:
    // name: the program's full path; every '/' becomes '+' in the lock file's
    // name, which lies in $XDG_RUNTIME_DIR (else /tmp).
    explicit CSingleInstance(const std::string& name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when another process holds the lock of this name.
    bool AlreadyExists() const { return m_AlreadyExists; }

    static std::string LockFilePath(const std::string& name);

private:
    int m_Fd = -1;
    bool m_AlreadyExists = false;
};
