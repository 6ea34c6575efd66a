// Locks between the running copies of the player: flock on a file named from
// what the copies share. The files lie in a folder of the user's alone:
// $XDG_RUNTIME_DIR, else velandra-<uid> in $TMPDIR (else /tmp), made by the
// player and used only while it is the user's, not a link, and closed to
// everyone else. The name is escaped so that no two names share a file: '/'
// becomes '+', and '+', '%' and a leading '.' are written as %XX. A name too
// long for one file name is cut into folders of 200 bytes, each marked by a
// closing '%' (which no escaped name ends in). A lock is held for the life of
// its object; the last holder removes the file and the folders it emptied, so
// lock files do not pile up.
#pragma once
#include <string>
#include <vector>

// Where the lock of one name lies.
struct CLockPlace {
    std::string path;                  // "" when the user has no folder of their own for it
    std::vector<std::string> folders;  // made for a long name, outermost first
};

// The single-instance guard. A second copy started for the same name finds
// the lock taken; a copy for another name gets its own lock. Without a folder
// of the user's own there is no guard (and the player says so once).
class CSingleInstance {
public:
    // name: what the copies that must not run together share (the game).
    explicit CSingleInstance(const std::string& name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when another holder has the lock of this name.
    bool AlreadyExists() const { return m_AlreadyExists; }

    // The lock file's path, "" when there is no folder for it.
    static std::string LockFilePath(const std::string& name);
    static CLockPlace LockPlace(const std::string& name);

private:
    CLockPlace m_Place;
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
    CLockPlace m_Place;
    int m_Fd = -1;
    bool m_Alone = false;
};
