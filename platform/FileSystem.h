// Every OS file access of the engine: whole-file reads, random access into
// archives, directory listings for the case-insensitive name resolver, atomic
// writes, temporary files and the current directory. Paths here are OS paths
// (bytes as the file system holds them, '/' separators).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vld {

enum class FileKind { None, Regular, Directory, Other };
FileKind GetFileKind(const std::string& path);
bool GetFileSize(const std::string& path, uint64_t& size);

// Reads a regular file whole. `extraZeros` zero bytes are appended after the
// data (not counted in the file size the caller sees as out.size() - extraZeros).
// 0 ok, 1 cannot open, 2 size query failed, 3 too large / no memory, 4 read failed,
// 5 close failed.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t extraZeros = 0);

// A file opened for reading at given offsets (archives).
class RandomAccessFile {
public:
    RandomAccessFile() = default;
    ~RandomAccessFile();
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;

    bool Open(const std::string& path);  // regular files only
    bool IsOpen() const { return m_Fd >= 0; }
    uint64_t Size() const { return m_Size; }
    // Modification stamp (ns); with Size it tells whether a cached index is stale.
    int64_t Stamp() const { return m_Stamp; }
    // Reads exactly n bytes at the offset; false on a short or failed read.
    bool ReadAt(uint64_t offset, void* buffer, std::size_t n) const;
    bool Close();  // false when closing failed

private:
    int m_Fd = -1;
    uint64_t m_Size = 0;
    int64_t m_Stamp = 0;
};

// Names in a folder ("." and ".." left out); false when it cannot be listed.
bool ListDirectory(const std::string& dir, std::vector<std::string>& names);

// Maps name parts (CP932 bytes, as game data spells them) onto the file system
// below `baseDir` (an OS folder ending in '/'): each part matches a directory
// entry case-insensitively (ASCII letters), tried as UTF-8 converted from CP932
// and as the raw bytes. A part that matches nothing is kept as its UTF-8 form
// (or its raw bytes when those are valid UTF-8 already) and so are all parts
// after it. Listings are cached per folder and re-read when the folder changes.
std::string ResolveNameParts(const std::string& baseDir, const std::vector<std::string>& parts);
// Drops every cached listing (tests, or after outside changes of equal stamp).
void ForgetDirectoryCache();

// Writes a file through a temporary file in the same folder: written, flushed,
// synced and put in place of the target only when every step succeeded, so a
// failed write leaves the previous file as it was. Where the file system can
// make unnamed files (O_TMPFILE) the data goes into one that gets a name only
// once complete, so a process killed while writing leaves nothing behind; the
// name it then takes until it is renamed over the target, and the named
// temporary file used elsewhere, is the target's name + ".tmp" + six letters
// or digits (see IsAtomicWriteTemporary).
//
// A new file gets the mode open() gives it (0666 less the umask); a file that
// is replaced keeps its own mode. A target without its owner's write bit, or
// one this process may not write, is one its owner means to keep: Open fails
// with EACCES (or the reason access() gives) and the file stays as it is, even
// for root, and even though the rename would need only the folder's permission.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();  // an uncommitted writer removes its temporary file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path);
    bool Write(const void* data, std::size_t n);  // false once any write failed
    bool Commit();  // sync, close, rename; false (target untouched) on any failure
    void Abort();
    // The errno of the first step that failed; 0 while none has.
    int Error() const { return m_Error; }

private:
    bool LinkUnnamed();
    bool Fail(int error);  // records the first failure; false

    int m_Fd = -1;
    bool m_Failed = false;
    int m_Error = 0;
    bool m_Unnamed = false;  // m_Fd is an O_TMPFILE file not yet linked
    std::string m_Target;
    std::string m_Temp;  // the named temporary file, once there is one
};
// For tests: whether writers may use unnamed temporary files (on by default);
// off, every writer takes the named temporary file.
void SetUnnamedTemporariesAllowed(bool allowed);
// For runs that must repeat exactly (the fuzz targets): the random part of
// temporary names follows this seed (not 0) in the threads that write after
// the call; by default it differs from process to process.
void SeedTemporaryNames(uint64_t seed);
// Whether `name` (a file name, no folder) is one the atomic writer gives its
// temporary file for a target named `targetName`.
bool IsAtomicWriteTemporary(const std::string& name, const std::string& targetName);
// Removes the regular files in `folder` (ending in '/') that are the atomic
// writer's temporary files for any of `targetNames`, left by a process that
// ended while writing. Nothing else is touched. Returns how many went.
int RemoveAtomicWriteTemporaries(const std::string& folder, const std::vector<std::string>& targetNames);
// For tests: every writer's commit fails with this error number, as the sync
// of a full disk does (ENOSPC); 0, the default, fails nothing.
void SetAtomicWriteFailure(int error);
// 0 ok, 1 cannot create, 2 a write failed, 3 sync/close/rename failed; `error`
// (when given) receives the errno of the failed step, 0 on success.
int WriteFileAtomic(const std::string& path, const void* data, std::size_t n, int* error = nullptr);
// Writes one of the files the player keeps for the user (settings, game
// variables, read marks, save slots) with WriteFileAtomic. A failure is said
// with SayCannotWrite and the system's reason; false then.
bool WriteUserFile(const std::string& path, const void* data, std::size_t n);
// The one line that says a file of the user's could not be written,
// "velandra: cannot write <path>: <reason>", on stderr and in the kit's error log.
void SayCannotWrite(const std::string& path, const std::string& reason);
// Appends to a file (created when missing; emptied first when truncateFirst);
// false on any failure, whose reason as the system words it goes to `problem`
// when given.
bool AppendToFile(const std::string& path, const void* data, std::size_t n, bool truncateFirst,
                  std::string* problem = nullptr);

bool RemoveFile(const std::string& path);
// An existing folder counts as success; a failure's reason as the system
// words it goes to `problem` when given.
bool MakeDirectory(const std::string& path, std::string* problem = nullptr);
std::string CurrentDirectory();                // ends in '/'; "" when unknown
std::string TemporaryDirectory();              // $TMPDIR or /tmp, ends in '/'
// Creates a new empty file "<temp dir><prefix>XXXXXX"; false on failure.
bool MakeTemporaryFile(const std::string& prefix, std::string& path);

}  // namespace vld
