/*
 * Wraps POSIX file calls for the engine, with most failures reported as a bool or small code
 * instead of an exception. Name lookup walks a path part by part, matching against folder listings
 * cached under a mutex and keyed by folder path with its closing slash. Functions here that
 * create, replace or remove entries drop the affected listing through ForgetFolderOf. Atomic
 * writes run Open, Write, Commit: data goes to an unnamed or temporary file, which takes the
 * target's name only at commit. Errno carries the reason between the steps, so helpers must leave
 * it intact for their callers.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "platform/Encoding.h"
#include "platform/ErrorLog.h"

namespace vld {
namespace {

// Seconds and nanoseconds in one number: 5 s and 7 ns give 5000000007. Folder listings and
// RandomAccessFile compare or report the same unit.
int64_t StampOf(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// End of file before n bytes counts as failure, so a file that shrinks after its size was taken is
// reported and not passed on half filled.
bool ReadFully(int fd, uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped. On false,
// errno holds the reason; callers read it before any other system call.
bool WriteFully(int fd, const uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t r = ::write(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) errno = EIO;  // nothing written, and no reason given
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length: 0xE3 >> 4 is 14, so three bytes. A
        // stray continuation byte such as 0x82 fits no case and gives 0, which is refused below.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

bool IsAscii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string LowerAsciiCopy(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// One folder's names: the exact spellings and, by lowered spelling, the first
// name of each.
struct Listing {
    // The folder's modification stamp when it was listed; a differing stamp makes FindInFolder
    // list again.
    int64_t stamp = 0;
    std::unordered_set<std::string> exact;
    std::unordered_map<std::string, std::string> lowered;
};

std::mutex g_CacheMutex;
// Built on first use. Callers hold g_CacheMutex for as long as they use the map or a reference
// into it.
std::unordered_map<std::string, Listing>& Cache() {
    static std::unordered_map<std::string, Listing> cache;
    return cache;
}

// The entry of `dir` that the part names (exact spellings first, then any
// case), from the cache while the folder's stamp is unchanged. False when the
// folder cannot be listed or holds no such entry.
bool FindInFolder(const std::string& dir, const std::string& utf8, const std::string& raw, std::string& found) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Taken before the listing is read: a change during the reading then gives the folder a later
    // stamp than the stored one, and the next lookup lists again.
    int64_t stamp = StampOf(st);
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    auto it = Cache().find(dir);
    if (it == Cache().end() || it->second.stamp != stamp) {
        std::vector<std::string> names;
        if (!ListDirectory(dir, names)) return false;
        Listing l;
        l.stamp = stamp;
        for (auto& n : names) {
            // emplace leaves an existing key alone, so of "A.txt" and "a.txt" the one listed first
            // answers for other spellings. This copy of the name must come before the next line
            // moves it away.
            l.lowered.emplace(LowerAsciiCopy(n), n);
            l.exact.insert(std::move(n));
        }
        it = Cache().insert_or_assign(dir, std::move(l)).first;
    }
    const Listing& l = it->second;
    // Both spellings are tried exactly before either is tried without case, so asking for "a.txt"
    // finds that file even when "A.txt" stands beside it.
    for (const std::string* want : {&utf8, &raw})
        if (l.exact.count(*want)) {
            found = *want;
            return true;
        }
    for (const std::string* want : {&utf8, &raw}) {
        auto m = l.lowered.find(LowerAsciiCopy(*want));
        if (m != l.lowered.end()) {
            // The spelling on disk, not the one asked for, since the path is opened on a file
            // system that may tell cases apart.
            found = m->second;
            return true;
        }
    }
    return false;
}

// The engine's own changes to a folder drop its cached listing at once, so a
// change within the file system's timestamp granularity is never missed.
void ForgetFolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return;
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    // The slash stays in the key, as ResolveNameParts stores it: "/g/save/a.dat" drops "/g/save/".
    // A path that itself ends in a slash drops that very folder.
    Cache().erase(path.substr(0, slash + 1));
}

}  // namespace

// stat() follows symbolic links, so a link counts as what it points to and a dangling one as None.
FileKind GetFileKind(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FileKind::None;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    return FileKind::Other;
}

bool GetFileSize(const std::string& path, uint64_t& size) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

int ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t extraZeros) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return 2;
    }
    // open() also succeeds on a folder for reading, so the type is checked on the open descriptor.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return 1;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    // The engine holds sizes in 32 bits.
    if (size > 0xFFFFFFF0u) {
        ::close(fd);
        return 3;
    }
    try {
        // The whole buffer is zeroed and the read then covers only its first part: a 10-byte file
        // with extraZeros 2 gives 12 bytes, the last two still 0.
        out.assign(static_cast<std::size_t>(size) + extraZeros, 0);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return 3;
    }
    if (!ReadFully(fd, out.data(), static_cast<std::size_t>(size))) {
        ::close(fd);
        out.clear();
        return 4;
    }
    if (::close(fd) != 0) {
        out.clear();
        return 5;
    }
    return 0;
}

RandomAccessFile::~RandomAccessFile() { Close(); }

bool RandomAccessFile::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Type, size and stamp come from the descriptor, not the path, so they belong to the opened
    // file even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_Fd = fd;
    m_Size = static_cast<uint64_t>(st.st_size);
    m_Stamp = StampOf(st);
    return true;
}

bool RandomAccessFile::ReadAt(uint64_t offset, void* buffer, std::size_t n) const {
    // Tested by subtraction because offset + n could wrap; the offset test before it keeps m_Size
    // - offset from going below zero. With size 100 and offset 90, n may be at most 10.
    if (m_Fd < 0 || offset > m_Size || n > m_Size - offset) return false;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        // pread leaves the descriptor's file position alone, so reads at different offsets do not
        // disturb one another.
        ssize_t r = ::pread(m_Fd, p, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        offset += static_cast<uint64_t>(r);
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool RandomAccessFile::Close() {
    if (m_Fd < 0) return true;
    int r = ::close(m_Fd);
    // Forgotten even when close() failed: a second close could hit an unrelated file that has
    // since been given the same number.
    m_Fd = -1;
    m_Size = 0;
    return r == 0;
}

// Names come in the order readdir gives them, unsorted. An empty `dir` means the current folder.
bool ListDirectory(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return true;
}

// Builds the path from left to right, one lookup per part. With "data/a.bmp" on disk, the parts
// "DATA" and "A.BMP" give baseDir + "data/a.bmp"; with no "data" folder they give baseDir +
// "DATA/A.BMP", a usable name for a new file.
std::string ResolveNameParts(const std::string& baseDir, const std::vector<std::string>& parts) {
    std::string path = baseDir;
    bool exists = true;  // the folder `path` is known to exist
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& raw = parts[i];
        std::string utf8 = IsAscii(raw) ? raw : Cp932ToUtf8(raw);
        std::string chosen;
        // An empty path is looked up as "./", but the result stays without that prefix. Once one
        // part is missing, no further folder is searched.
        if (!exists || !FindInFolder(path.empty() ? std::string("./") : path, utf8, raw, chosen)) {
            exists = false;
            chosen = (!IsAscii(raw) && IsValidUtf8(raw)) ? raw : utf8;
        }
        path += chosen;
        if (i + 1 < parts.size()) {
            path += '/';
            // A part may have matched a plain file; nothing can lie below it, so the remaining
            // parts are taken as spelled.
            if (exists && GetFileKind(path) != FileKind::Directory) exists = false;
        }
    }
    return path;
}

void ForgetDirectoryCache() {
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    Cache().clear();
}

namespace {

std::atomic<bool> g_UnnamedAllowed{true};
std::atomic<int> g_InjectedFailure{0};
std::atomic<uint64_t> g_TempNameSeed{0};

constexpr char kTempMarker[] = ".tmp";
// RandomTempSuffix and IsAtomicWriteTemporary both rely on this length; a finished name looks like
// "save.dat.tmpaB3xY9".
constexpr std::size_t kTempSuffixLength = 6;

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Six letters or digits, as mkstemp makes them.
std::string RandomTempSuffix() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Built at a thread's first call, which is when the seed is read; a later SeedTemporaryNames
    // does not change that thread's sequence. Threads with the same seed draw the same names, and
    // TakeTemporaryName moves on when one is already there.
    thread_local std::mt19937_64 random(g_TempNameSeed != 0 ? g_TempNameSeed.load()
                                                            : std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32));
    std::string s;
    for (std::size_t i = 0; i < kTempSuffixLength; ++i) s += kChars[random() % (sizeof kChars - 1)];
    return s;
}

// The slash is kept so that a file directly under the root gives "/" and not an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Tries temporary names beside `target` until `take` (given one) succeeds or
// fails for another reason than an existing name; the name taken, or "".
template <class Take>
std::string TakeTemporaryName(const std::string& target, Take take) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = target + kTempMarker + RandomTempSuffix();
        if (take(temp)) return temp;
        // `take` must leave errno as its failed call set it: EEXIST asks for another name, and any
        // other value ends the search and is the reason the caller reports.
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

// Whether a writer may put a new file in place of this one (see
// AtomicFileWriter); errno says why not.
bool MayReplace(const std::string& path, const struct stat& st) {
    // The owner's write bit is the owner's intent, whoever we are: access()
    // would let root replace anything.
    if ((st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    // AT_EACCESS asks for the effective user, under whom the process really opens files; plain
    // access() would ask for the real one.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Linking an open file by its /proc entry needs no privilege; the descriptor
// form (AT_EMPTY_PATH) is the way left when /proc is not mounted.
bool LinkOpenFile(int fd, const std::string& to) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open
    // file behind it.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Returned at once, as the second form would meet the same name; the callers act on this
    // errno.
    if (errno == EEXIST) return false;
    return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0;
}

bool CanLinkUnnamedFiles() {
    // Worked out once per process. Root counts even without /proc because the AT_EMPTY_PATH form
    // needs a privilege that root normally has.
    static const bool can = GetFileKind("/proc/self/fd") == FileKind::Directory || ::geteuid() == 0;
    return can;
}

}  // namespace

void SetUnnamedTemporariesAllowed(bool allowed) { g_UnnamedAllowed = allowed; }
void SetAtomicWriteFailure(int error) { g_InjectedFailure = error; }
void SeedTemporaryNames(uint64_t seed) { g_TempNameSeed = seed; }

bool IsAtomicWriteTemporary(const std::string& name, const std::string& targetName) {
    // sizeof counts the closing NUL, hence the - 1. For "a.dat" the head is 5 + 4 = 9, so only
    // names of 15 characters can match.
    const std::size_t head = targetName.size() + sizeof kTempMarker - 1;
    if (targetName.empty() || name.size() != head + kTempSuffixLength) return false;
    if (name.compare(0, targetName.size(), targetName) != 0 ||
        name.compare(targetName.size(), sizeof kTempMarker - 1, kTempMarker) != 0)
        return false;
    for (std::size_t i = head; i < name.size(); ++i)
        if (!IsLetterOrDigit(name[i])) return false;
    return true;
}

int RemoveAtomicWriteTemporaries(const std::string& folder, const std::vector<std::string>& targetNames) {
    std::vector<std::string> names;
    if (folder.empty() || !ListDirectory(folder, names)) return 0;
    int removed = 0;
    for (const std::string& name : names) {
        bool ours = false;
        for (const std::string& target : targetNames) ours = ours || IsAtomicWriteTemporary(name, target);
        struct stat st;
        const std::string path = folder + name;
        // lstat looks at the entry itself, so a symbolic link with a fitting name is left in
        // place.
        if (ours && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    if (removed > 0) ForgetFolderOf(folder);
    return removed;
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

// Keeps the first error, since later ones are often only its consequences. An error of 0 becomes
// EIO, so Error() is never 0 after a failure.
bool AtomicFileWriter::Fail(int error) {
    if (m_Error == 0) m_Error = error != 0 ? error : EIO;
    m_Failed = true;
    return false;
}

bool AtomicFileWriter::Open(const std::string& path) {
    Abort();
    m_Failed = false;
    m_Error = 0;
    if (path.empty()) return Fail(ENOENT);
    if (path.back() == '/') return Fail(EISDIR);
    m_Target = path;
    struct stat st;
    // Only an existing regular file is checked for permission here and passes its mode on to the
    // new one.
    const bool replaces = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (replaces && !MayReplace(path, st)) return Fail(errno);
    // Created 0666 and left to the umask, as open() makes new files.
    int fd = -1;
    if (g_UnnamedAllowed && CanLinkUnnamedFiles()) {
        // Not O_EXCL: that would forbid giving the file a name.
        fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        m_Unnamed = fd >= 0;
    }
    if (fd < 0) {
        // The file system makes no unnamed files: a named one.
        m_Temp = TakeTemporaryName(path, [&fd](const std::string& temp) {
            // O_EXCL makes an existing name fail with EEXIST, so another writer's temporary file
            // is never opened; the next random name is tried instead.
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd >= 0;
        });
        if (fd < 0) return Fail(errno);
    }
    // Before any data is in it: the file it replaces may be private.
    if (replaces) ::fchmod(fd, st.st_mode & 07777);
    m_Fd = fd;
    return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t n) {
    if (m_Fd < 0 || m_Failed) return false;
    if (!WriteFully(m_Fd, static_cast<const uint8_t*>(data), n)) return Fail(errno);
    return true;
}

// Gives the complete unnamed file a name: the target's own when there is no
// target yet, else a temporary name that the rename then puts over the target
// (a link cannot replace a file).
bool AtomicFileWriter::LinkUnnamed() {
    struct stat st;
    if (::lstat(m_Target.c_str(), &st) != 0 && errno == ENOENT) {
        // Success leaves m_Temp empty, which tells Commit that no rename is needed.
        if (LinkOpenFile(m_Fd, m_Target)) return true;
        // The target appeared after the lstat; go on as for an existing one, with a temporary name
        // and a rename.
        if (errno != EEXIST) return false;
    }
    m_Temp = TakeTemporaryName(m_Target, [this](const std::string& temp) { return LinkOpenFile(m_Fd, temp); });
    return !m_Temp.empty();
}

// The order matters: data is synced before the file gets its name, so a crash does not leave the
// target's name on unwritten data, and the link comes before the close because it works through
// the descriptor. After the first failure the remaining steps are skipped, except closing and
// cleaning up.
bool AtomicFileWriter::Commit() {
    if (m_Fd < 0) return Fail(EBADF);
    bool ok = !m_Failed;
    if (ok && g_InjectedFailure != 0) ok = Fail(g_InjectedFailure);
    if (ok && ::fsync(m_Fd) != 0) ok = Fail(errno);
    if (ok && m_Unnamed && !LinkUnnamed()) ok = Fail(errno);
    m_Unnamed = false;
    if (::close(m_Fd) != 0 && ok) ok = Fail(errno);
    m_Fd = -1;
    if (ok && !m_Temp.empty() && ::rename(m_Temp.c_str(), m_Target.c_str()) != 0) ok = Fail(errno);
    // Done on failure too, since a temporary name may have come and gone in the folder.
    ForgetFolderOf(m_Target);
    if (!ok) {
        if (!m_Temp.empty()) ::unlink(m_Temp.c_str());
        m_Temp.clear();
        return false;
    }
    m_Temp.clear();
    // Make the new name durable.
    int dfd = ::open(FolderOf(m_Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file is already in place, so trouble with syncing the folder does not change the result.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Does nothing on a writer that is closed or committed, which Open and the destructor rely on. The
// recorded error stays, so Error() can still be asked afterwards.
void AtomicFileWriter::Abort() {
    if (m_Fd >= 0) {
        ::close(m_Fd);  // an unnamed file goes with its last descriptor
        m_Fd = -1;
    }
    m_Unnamed = false;
    if (!m_Temp.empty()) {
        ::unlink(m_Temp.c_str());
        m_Temp.clear();
    }
}

int WriteFileAtomic(const std::string& path, const void* data, std::size_t n, int* error) {
    AtomicFileWriter w;
    // Read from left to right, stopping at the first failure: a failed Write gives 2 without a
    // Commit, and the writer's destructor then removes the temporary file.
    const int result = !w.Open(path) ? 1 : !w.Write(data, n) ? 2 : w.Commit() ? 0 : 3;
    if (error) *error = w.Error();
    return result;
}

bool WriteUserFile(const std::string& path, const void* data, std::size_t n) {
    int error = 0;
    if (WriteFileAtomic(path, data, n, &error) == 0) return true;
    SayCannotWrite(path, std::strerror(error));
    return false;
}

void SayCannotWrite(const std::string& path, const std::string& reason) {
    CErrorLog::WriteForUser("velandra: cannot write " + path + ": " + reason);
}

namespace {
// False, with the reason for errno in `problem` when given.
bool FailWith(int error, std::string* problem) {
    if (problem) *problem = std::strerror(error);
    return false;
}
}  // namespace

bool AppendToFile(const std::string& path, const void* data, std::size_t n, bool truncateFirst,
                  std::string* problem) {
    if (path.empty()) return FailWith(ENOENT, problem);
    // Writes into the file itself, so a failure midway can leave part of the data there, unlike
    // AtomicFileWriter.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncateFirst ? O_TRUNC : O_APPEND), 0644);
    if (fd < 0) return FailWith(errno, problem);
    bool ok = WriteFully(fd, static_cast<const uint8_t*>(data), n);
    // Saved before close(), which may overwrite errno.
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ForgetFolderOf(path);
    return ok || FailWith(error, problem);
}

bool RemoveFile(const std::string& path) {
    if (path.empty() || ::unlink(path.c_str()) != 0) return false;
    ForgetFolderOf(path);
    return true;
}

bool MakeDirectory(const std::string& path, std::string* problem) {
    // Without its closing slashes "/a/b/" becomes "/a/b", so ForgetFolderOf drops the parent
    // "/a/", where the new entry appears. The length test keeps "/" whole.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (::mkdir(p.c_str(), 0755) == 0) {
        ForgetFolderOf(p);
        return true;
    }
    if (errno != EEXIST) return FailWith(errno, problem);
    // EEXIST is also given when a plain file has the name; that is a failure, reported as ENOTDIR.
    return GetFileKind(path) == FileKind::Directory || FailWith(ENOTDIR, problem);
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return std::string();
    std::string s = buf;
    // Only the root already ends in a slash.
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string TemporaryDirectory() {
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the string has a last character to look at below.
    std::string s = (t && *t) ? t : "/tmp";
    if (s.back() != '/') s += '/';
    return s;
}

bool MakeTemporaryFile(const std::string& prefix, std::string& path) {
    std::string t = TemporaryDirectory() + prefix + "XXXXXX";
    // mkstemp writes the chosen letters over the X's, so it needs a writable copy with its own
    // NUL. The file stays on disk after this returns; removing it is up to the caller.
    std::vector<char> tmpl(t.begin(), t.end());
    tmpl.push_back('\0');
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    ::close(fd);
    path.assign(tmpl.data());
    return true;
}

}  // namespace vld
