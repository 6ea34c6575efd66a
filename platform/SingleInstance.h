// Locks between the running copies of the player: flock on a file named from
// what the copies share, in $XDG_RUNTIME_DIR (else /tmp), every '/' of the
// name replaced by '+'. A lock is held for the life of its object; the last
// holder removes the file, so lock files do not pile up.
#pragma once
#include <string>

// The single-instance guard. A second copy started for the same name finds
// the lock taken; a copy for another name gets its own lock.
class CSingleInstance {
public:
    // name: what the copies that must not run together share (the game).
    explicit CSingleInstance(const std::string& name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when another holder has the lock of this name.
    bool AlreadyExists() const { return m_AlreadyExists; }

    static std::string LockFilePath(const std::string& name);

private:
    std::string m_Path;
    int m_Fd = -1;
    bool m_AlreadyExists = false;
};

// A lock that every copy using one set of files holds together. The copy that
// finds no other holder has it alone until Share(): long enough to tidy what
// an earlier copy left among the files, which no running copy then uses.
class CSharedLock {
public:
    explicit CSharedLock(const std::string& name);
    ~CSharedLock();
    CSharedLock(const CSharedLock&) = delete;
    CSharedLock& operator=(const CSharedLock&) = delete;

    // True until Share() when nobody else held the lock.
    bool IsAlone() const { return m_Alone; }
    // Lets other copies take their share.
    void Share();

private:
    std::string m_Path;
    int m_Fd = -1;
    bool m_Alone = false;
};
