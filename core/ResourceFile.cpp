/*
 * Turns data-file names into bytes, either held whole by ZResourceFile or fetched piece by piece
 * by ZResourceStream. Names to be read go through FindName and names to be written or removed go
 * through ResolvePath; both rest on SplitName, which decides whether a name stays inside the
 * allowed folders. A read tries the plain file first and then a folder archive, after which
 * TakeOwned sets the data pointer, size and cursor that the line and byte readers share. One
 * ZResourceFile holds either a stdio stream or data, because every loader and opener calls Close
 * first. The base directory and the trusted folders are process-wide state shared by all objects.
 */
#include "core/ResourceFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Archive.h"
#include "core/Cp932.h"
#include "core/Log.h"
#include "platform/Encoding.h"
#include "platform/FileSystem.h"

namespace {

// Empty until first set. The stored path is joined with names by plain concatenation and prefix
// tests, so it has to end in '/'.
std::string g_BaseDirectory;
// Absolute folders, each ending in '/' and held once; AddTrustedFolder keeps both rules.
std::vector<std::string> g_TrustedFolders;
// Further folders that the search-list reads retry in; nothing fills it.
std::vector<std::string> g_SearchList;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Byte offsets of the separators of a path, stepping over double-byte letters.
std::vector<std::size_t> SeparatorPositions(const std::string& s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); i += cp932::CharLength(s, i))
        if (cp932::CharLength(s, i) == 1 && IsSeparator(s[i])) out.push_back(i);
    return out;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

enum class NameKind { Refused, UnderBase, Absolute };

// Splits a data-file name into its parts below the base directory, with "."
// dropped and ".." taking back one part. A name that climbs above the base is
// refused. An absolute path below the base or below a trusted folder is taken
// as it is (`osPath`); any other leading separators are dropped.
NameKind SplitName(const std::string& name, std::vector<std::string>& parts, std::string& osPath) {
    // Example: "a\.\b\..\c.txt" gives the parts "a" and "c.txt", while "a/../../c.txt" is refused
    // because its second ".." finds no part left to take back.
    parts.clear();
    // A NUL would cut the OS path short behind the checks below.
    if (name.find('\0') != std::string::npos) return NameKind::Refused;
    std::string s = ZResourceFile::ToSlashes(name);
    const std::string base = ZResourceFile::BaseDirectory();
    std::size_t start = 0;
    bool trusted = false;
    std::string root;
    if (!s.empty() && s[0] == '/') {
        if (StartsWith(s, base)) {
            start = base.size();
        } else {
            // Works on a copy so that the temporary folder can be tried last without being added
            // to the process-wide list.
            std::vector<std::string> folders = g_TrustedFolders;
            folders.push_back(vld::TemporaryDirectory());
            for (const auto& f : folders)
                if (!f.empty() && StartsWith(s, f)) {
                    trusted = true;
                    root = f;
                    start = f.size();
                    break;
                }
        }
    }
    std::size_t i = start;
    while (i <= s.size()) {
        // A plain byte search is enough here: ToSlashes has already dealt with the backslashes,
        // and '/' (2F) cannot be the second byte of a CP932 letter.
        std::size_t j = s.find('/', i);
        if (j == std::string::npos) j = s.size();
        std::string part = s.substr(i, j - i);
        if (part == "..") {
            // This also holds below a trusted folder: parts starts empty after the root, so ".."
            // cannot climb out of the root either.
            if (parts.empty()) return NameKind::Refused;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    if (trusted) {
        osPath = root;
        // The root brings its own final '/', so a separator goes only between parts: "/t/" with
        // "a" and "b" gives "/t/a/b".
        for (std::size_t k = 0; k < parts.size(); ++k) osPath += (k ? "/" : "") + parts[k];
        return NameKind::Absolute;
    }
    return NameKind::UnderBase;
}

void LogRefused(const std::string& name) {
    LogErrorText(JP("ファイル名 ") + name + JP(" はゲームのフォルダの外を指すため読み書きしません."));
}

// A data-file name resolved for reading: its plain file's OS path, and the
// parts the archive lookup takes.
struct FoundName {
    NameKind kind = NameKind::Refused;
    std::vector<std::string> parts;
    std::string path;
};

// False (logged) for a name that leaves the game folder.
bool FindName(const std::string& name, FoundName& found) {
    std::string osPath;
    found.kind = SplitName(name, found.parts, osPath);
    // The kind has to be tested before the path is built, since a refused name may leave some
    // parts behind in the list.
    if (found.kind == NameKind::Refused) {
        LogRefused(name);
        return false;
    }
    found.path = found.kind == NameKind::Absolute ? osPath
                                                  : vld::ResolveNameParts(ZResourceFile::BaseDirectory(), found.parts);
    return true;
}

// Archives stand in for folders below the base only.
bool FindMember(const FoundName& found, ZArchiveMember& member) {
    return found.kind == NameKind::UnderBase &&
           FindArchiveMember(ZResourceFile::BaseDirectory(), found.parts, member) == 0;
}

}  // namespace

ZResourceFile::ZResourceFile() = default;

// Inside a destructor the virtual call reaches this class's own Close, so an override in a derived
// class does not run here. It closes a stream left open and deletes a temporary copy.
ZResourceFile::~ZResourceFile() { Close(); }

// ---- path functions ----

std::string ZResourceFile::ToSlashes(const std::string& name) {
    std::string s = name;
    // Stepping by whole letters matters because the second byte of a CP932 letter can be 5C, the
    // code of the backslash. The letter 83 5C, for instance, would be broken by a byte-by-byte
    // replacement.
    for (std::size_t i = 0; i < s.size(); i += cp932::CharLength(s, i))
        if (cp932::CharLength(s, i) == 1 && s[i] == '\\') s[i] = '/';
    return s;
}

std::string ZResourceFile::ResolvePath(const std::string& name) {
    std::vector<std::string> parts;
    std::string osPath;
    switch (SplitName(name, parts, osPath)) {
    case NameKind::Refused:
        LogRefused(name);
        return std::string();
    case NameKind::Absolute:
        return osPath;
    case NameKind::UnderBase:
        break;
    }
    return vld::ResolveNameParts(BaseDirectory(), parts);
}

std::string ZResourceFile::BaseDirectory() {
    // Set from the current directory on first use. SetBaseDirectory ignores an empty path, so when
    // the current directory cannot be had the base stays empty and the next call tries again.
    if (g_BaseDirectory.empty()) SetBaseDirectory(vld::CurrentDirectory());
    return g_BaseDirectory;
}

void ZResourceFile::SetBaseDirectory(const std::string& path) {
    if (path.empty()) return;
    std::string p = path;
    // A leading quote marks a quoted path to a program or a folder. For "/opt/game/play.exe" in
    // quotes the last part has a dot, so it is cut off together with the closing quote, leaving
    // /opt/game/. For "/opt/game" in quotes there is no dot, so only the closing quote goes and
    // the '/' is added below.
    if (p[0] == '"') {
        p.erase(0, 1);
        std::string name = FileNameOnly(p);
        if (name.find('.') != std::string::npos) ParentDirectory(p);
        // A closing quote of a quoted folder.
        if (!p.empty() && p.back() == '"') p.pop_back();
    }
    if (p.empty()) return;
    if (p.back() != '/') p += '/';
    if (p[0] != '/') {
        std::string cwd = vld::CurrentDirectory();
        if (!cwd.empty()) p = cwd + (StartsWith(p, "./") ? p.substr(2) : p);
    }
    g_BaseDirectory = p;
}

void ZResourceFile::ResetBaseDirectory() {
    // When the current directory cannot be had, the earlier base stays in force.
    std::string cwd = vld::CurrentDirectory();
    if (!cwd.empty()) g_BaseDirectory = cwd;
}

void ZResourceFile::AddTrustedFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return;
    std::string p = path;
    // The final '/' makes the prefix test in SplitName match whole folder names: "/data/a/" does
    // not match "/data/ab/x", which "/data/a" would.
    if (p.back() != '/') p += '/';
    for (const auto& f : g_TrustedFolders)
        if (f == p) return;
    g_TrustedFolders.push_back(p);
}

int ZResourceFile::ParentDirectory(std::string& path) {
    if (path.empty()) return 1;
    std::vector<std::size_t> seps = SeparatorPositions(path);
    // Decides between two cases: a file path loses its last name ("a/b/c.txt" becomes "a/b/"), and
    // a folder path loses its last folder ("a/b/" becomes "a/"). The result keeps its final
    // separator, so repeated calls climb one folder at a time.
    bool endsInSeparator = !seps.empty() && seps.back() == path.size() - 1;
    if (!endsInSeparator) {
        if (seps.empty()) {
            path += '/';
        } else {
            path.resize(seps.back() + 1);
        }
        return 0;
    }
    if (seps.size() < 2) return 1;  // a root such as "/"
    path.resize(seps[seps.size() - 2] + 1);
    return 0;
}

std::string ZResourceFile::FileNameOnly(const std::string& path) {
    std::vector<std::size_t> seps = SeparatorPositions(path);
    // A path that ends in a separator gives an empty name.
    return seps.empty() ? path : path.substr(seps.back() + 1);
}

std::string ZResourceFile::FileSuffix(const std::string& path) {
    // The folders are cut off first so that a dot in a folder name does not count: "a.b/c" has no
    // suffix. The last dot wins, so "x.tar.gz" gives "gz", without the dot.
    std::string name = FileNameOnly(path);
    std::size_t dot = std::string::npos;
    for (std::size_t i = 0; i < name.size(); i += cp932::CharLength(name, i))
        if (cp932::CharLength(name, i) == 1 && name[i] == '.') dot = i;
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void ZResourceFile::LowerCaseName(std::string& name) {
    // The second byte of a double-byte letter may lie in the range 'A' to 'Z'; changing it would
    // turn the letter into another one.
    for (std::size_t i = 0; i < name.size(); i += cp932::CharLength(name, i))
        if (cp932::CharLength(name, i) == 1 && name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
}

int ZResourceFile::TempFileName(std::string& name) { return vld::MakeTemporaryFile("VLD", name) ? 0 : 1; }

// ---- reading ----

void ZResourceFile::ReleaseData() {
    // Clearing a vector keeps its capacity, hence the request to shrink it. A block given to
    // ReadMemory is only forgotten, not freed. m_FromArchive is not reset here; Close and Read do
    // that themselves.
    m_Owned.clear();
    m_Owned.shrink_to_fit();
    m_Data = nullptr;
    m_Size = 0;
    m_Cursor = nullptr;
    m_Scrambled = false;
    m_MemoryReference = false;
}

int ZResourceFile::Close() {
    // Open releases any held data before it sets the stream, so with a stream open there is
    // nothing else to let go.
    if (m_Stream) {
        std::fclose(m_Stream);
        m_Stream = nullptr;
        return 0;
    }
    ReleaseData();
    if (m_TemporaryCopy) {
        // After CreateTemporary, m_FileName is the name of the copy, so the copy must be removed
        // before a caller puts another name there. Read, ReadMemory and Open all call Close before
        // they set the name.
        m_TemporaryCopy = false;
        RemoveFile(m_FileName);
    }
    m_FromArchive = false;
    return 0;
}

int ZResourceFile::LoadFrom(const std::string& name, bool readData) {
    FoundName found;
    if (!FindName(name, found)) return 1;
    if (vld::GetFileKind(found.path) == vld::FileKind::Regular) {
        // Without readData the function changes no member, so Exists can be called while this
        // object holds another file's data.
        if (!readData) {
            uint64_t size = 0;
            return vld::GetFileSize(found.path, size) ? 0 : 2;
        }
        int r = vld::ReadWholeFile(found.path, m_Owned, 1);
        // Only code 1 goes on to the archives. Success and the other failures end the lookup, so a
        // plain file that could not be read is not silently replaced by an archive member.
        if (r != 1) return r;
    }
    ZArchiveMember member;
    if (!FindMember(found, member)) return 1;
    if (!readData) return 0;
    int r = ReadArchiveMember(member, m_Owned);
    if (r == 0) m_FromArchive = true;
    return r;
}

void ZResourceFile::TakeOwned() {
    m_Data = m_Owned.data();
    // m_Owned must hold at least its extra final byte, which is so only after LoadFrom returned 0.
    // For a scrambled file of 104 bytes the vector has 105, m_Size is 104 with the marker counted,
    // and GetSize gives 100.
    m_Size = static_cast<uint32_t>(m_Owned.size() - 1);
    m_Cursor = m_Owned.data();
    m_Scrambled = false;
    if (HasScrambleMarker(m_Owned.data(), m_Size)) {
        UnscrambleInPlace(m_Owned.data(), m_Size);
        m_Scrambled = true;
        m_Cursor = m_Owned.data() + 4;
    }
}

int ZResourceFile::Read(const std::string& name) {
    // An empty name returns before Close, so earlier data stays held; any other name that fails
    // leaves the object without data but with the new name.
    if (name.empty()) return -1;
    Close();
    m_FileName = name;
    int r = LoadFrom(name, true);
    if (r != 0) {
        ReleaseData();
        m_FromArchive = false;
        return r;
    }
    TakeOwned();
    return 0;
}

int ZResourceFile::ReadMemory(const void* data, uint32_t size, const std::string& label) {
    // Close runs before the pointer is taken, so the block must not lie in the bytes this object
    // holds. No marker is looked for: a scrambled block is served as it stands.
    Close();
    m_FileName = label;
    if (!data) return 6;
    m_Data = static_cast<const uint8_t*>(data);
    m_Size = size;
    m_Cursor = m_Data;
    m_MemoryReference = true;
    m_Scrambled = false;
    return 0;
}

int ZResourceFile::Exists(const std::string& name) {
    if (name.empty()) return -1;
    return LoadFrom(name, false);
}

int ZResourceFile::ReadWithSearchList(const std::string& name) {
    int r = Read(name);
    if (r == 0) return 0;
    for (const auto& dir : g_SearchList)
        if (Read(dir + "/" + name) == 0) return 0;
    // When the folders bring nothing, the caller gets the code for the name as given, not that of
    // the last folder tried.
    return r;
}

int ZResourceFile::ExistsWithSearchList(const std::string& name) {
    int r = Exists(name);
    if (r == 0) return 0;
    for (const auto& dir : g_SearchList)
        if (Exists(dir + "/" + name) == 0) return 0;
    return r;
}

const uint8_t* ZResourceFile::GetData() const {
    if (!m_Data) return nullptr;
    return m_Scrambled ? m_Data + 4 : m_Data;
}

uint32_t ZResourceFile::GetSize() const { return m_Scrambled ? m_Size - 4 : m_Size; }

const uint8_t* ZResourceFile::Rewind() {
    m_Cursor = GetData();
    return m_Cursor;
}

int ZResourceFile::ReadTextLine(std::string& line) {
    line.clear();
    if (!m_Cursor) return 3;
    const uint8_t* end = GetData() + GetSize();
    // A final CR LF does not start another line: "ab", CR LF, "cd", CR LF gives two lines and then
    // 1. An empty line in between is returned as an empty string with 0.
    if (m_Cursor >= end) return 1;
    const uint8_t* p = m_Cursor;
    while (p < end && !(p[0] == '\r' && p + 1 < end && p[1] == '\n')) ++p;
    line.assign(reinterpret_cast<const char*>(m_Cursor), static_cast<std::size_t>(p - m_Cursor));
    m_Cursor = p < end ? p + 2 : end;
    return 0;
}

int ZResourceFile::ReadTextLine(char* buffer, int capacity) {
    if (!m_Cursor) return 3;
    const uint8_t* end = GetData() + GetSize();
    if (m_Cursor >= end) return 1;
    if (capacity <= 0) return 2;
    // One byte is kept for the NUL. The line end is tested before the room, so with capacity 4 the
    // line "abc" fits and returns 0, while "abcd" gives "abc" with 2 and then "d" with 0.
    std::size_t room = static_cast<std::size_t>(capacity) - 1;
    std::size_t n = 0;
    const uint8_t* p = m_Cursor;
    for (;;) {
        if (p >= end) {
            m_Cursor = end;
            break;
        }
        if (p[0] == '\r' && p + 1 < end && p[1] == '\n') {
            m_Cursor = p + 2;
            break;
        }
        if (n == room) {
            buffer[n] = '\0';
            m_Cursor = p;
            return 2;
        }
        buffer[n++] = static_cast<char>(*p++);
    }
    buffer[n] = '\0';
    return 0;
}

int ZResourceFile::ReadQuotedBlock(char* output, int lineCapacity) {
    if (!output || lineCapacity < 256) return 1;
    output[0] = '\0';
    std::vector<char> line(static_cast<std::size_t>(lineCapacity), '\0');
    if (ReadTextLine(line.data(), 256) != 0) return 1;
    if (std::strcmp(line.data(), "\"END\"") == 0) return 1;
    std::size_t len = std::strlen(line.data());
    // Drops the opening quote. The length still counts that quote, so copying len bytes from the
    // second one takes the NUL along.
    std::memcpy(output, line.data() + (len ? 1 : 0), len ? len : 1);
    len = std::strlen(output);
    // Joins lines until one ends in a quote, which is then overwritten by the NUL: the lines "ab
    // and cd" give ab, a newline and cd. The len == 0 test covers an opening quote alone on its
    // line. Reaching the end of the data first returns 1.
    while (len == 0 || output[len - 1] != '"') {
        if (ReadTextLine(line.data(), 256) != 0) return 1;
        output[len++] = '\n';
        std::size_t l = std::strlen(line.data());
        std::memcpy(output + len, line.data(), l + 1);
        len += l;
    }
    output[len - 1] = '\0';
    return 0;
}

int ZResourceFile::ReadBytes(void* destination, uint32_t count) {
    if (!m_Data) return 2;
    const uint8_t* end = GetData() + GetSize();
    if (!m_Cursor || m_Cursor >= end) return 1;
    // Comparing with the bytes left avoids forming a pointer past the end. The cursor is the one
    // ReadTextLine uses, so lines and binary blocks can be read in turn.
    if (count > static_cast<std::size_t>(end - m_Cursor)) return 1;
    std::memcpy(destination, m_Cursor, count);
    m_Cursor += count;
    return 0;
}

int ZResourceFile::ScrambleData() {
    if (!m_Data || m_Scrambled || HasScrambleMarker(m_Data, m_Size)) return 1;
    // The scrambled copy must be made before Close, which may free the bytes m_Data points to.
    std::vector<uint8_t> scrambled = ScrambleBytes(m_Data, m_Size);
    Close();
    m_Owned = std::move(scrambled);
    m_Data = m_Owned.data();
    m_Size = static_cast<uint32_t>(m_Owned.size() - 1);
    m_Cursor = m_Data;
    // Left false although the bytes are scrambled: GetData and GetSize then include the marker, so
    // SaveTo writes a file that a later Read recognises and unscrambles.
    m_Scrambled = false;
    return 0;
}

int ZResourceFile::CreateTemporary() {
    if (!m_Data) return 1;
    if (m_FromArchive || m_MemoryReference || m_Scrambled) {
        // Archive members, memory blocks and scrambled files have no plain copy on disk.
        std::string temp;
        if (TempFileName(temp) != 0) return 2;
        // SaveTo needs the held bytes, so it comes before Close; the flag is set after Close,
        // which would otherwise delete the new copy. On success the object holds only the name,
        // and GetData returns null until the next read.
        if (SaveTo(temp) != 0) {
            RemoveFile(temp);
            return 2;
        }
        Close();
        m_TemporaryCopy = true;
        m_FileName = temp;
        return 0;
    }
    std::string path = ResolvePath(m_FileName);
    Close();
    if (!path.empty()) m_FileName = path;
    return 0;
}

// ---- writing ----

int ZResourceFile::Open(const std::string& name, const char* mode) {
    Close();
    std::string path = ResolvePath(name);
    if (path.empty()) return 1;
    m_Stream = std::fopen(path.c_str(), mode);
    if (!m_Stream) return 1;
    // Keeps the resolved OS path here, whereas Read keeps the name as it was given.
    m_FileName = path;
    return 0;
}

int ZResourceFile::WriteString(const std::string& text) {
    if (!m_Stream) return -1;
    return std::fwrite(text.data(), 1, text.size(), m_Stream) == text.size() ? 0 : 1;
}

int ZResourceFile::Write(const std::string& name, const void* bytes, uint32_t length) {
    std::string path = ResolvePath(name);
    if (path.empty()) return 1;
    return vld::WriteFileAtomic(path, bytes, length);
}

// Writes what GetData serves, so a file that was read scrambled is saved in plain form.
int ZResourceFile::SaveTo(const std::string& name) { return Write(name, GetData(), GetSize()); }

int ZResourceFile::RemoveFile(const std::string& name) {
    if (name.empty()) return -1;
    std::string path = ResolvePath(name);
    return vld::RemoveFile(path) ? 0 : 1;
}

int ZResourceFile::ReadToVector(const std::string& name, std::vector<uint8_t>& out) {
    int r = ReadWithSearchList(name);
    const uint8_t* d = GetData();
    // A failed read of a non-empty name leaves no data; two null pointers then give an empty
    // vector.
    out.assign(d, d ? d + GetSize() : d);
    return r;
}

int ZResourceFile::WriteLines(const std::string& name, const std::vector<std::string>& lines) {
    std::string path = ResolvePath(name);
    vld::AtomicFileWriter w;
    if (path.empty() || !w.Open(path)) return 1;
    // Lines are written exactly as given, so each string must bring its own line end. A failed
    // write returns before Commit.
    for (const auto& l : lines)
        if (!w.Write(l.data(), l.size())) return 2;
    return w.Commit() ? 0 : 2;
}

int ZResourceFile::WriteVector(const std::string& name, const std::vector<uint8_t>& bytes) {
    return Write(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// ---- reading at offsets ----

ZResourceStream::ZResourceStream() = default;
// Defined here because the header only declares RandomAccessFile, and unique_ptr needs the
// complete type to delete it.
ZResourceStream::~ZResourceStream() = default;

void ZResourceStream::Close() {
    m_File.reset();
    m_Held.clear();
    m_Held.shrink_to_fit();
    m_Start = m_Size = 0;
    m_Open = m_Scrambled = m_FromArchive = false;
}

int ZResourceStream::Open(const std::string& name) {
    Close();
    if (name.empty()) return -1;
    FoundName found;
    if (!FindName(name, found)) return 1;
    auto file = std::make_unique<vld::RandomAccessFile>();
    if (vld::GetFileKind(found.path) == vld::FileKind::Regular && file->Open(found.path)) {
        m_Size = file->Size();
    } else {
        ZArchiveMember member;
        if (!FindMember(found, member)) return 1;
        bool compressed = false;
        if (!ArchiveMemberFits(member, compressed)) return 3;
        m_FromArchive = true;
        if (compressed) {
            const int r = ReadArchiveMember(member, m_Held);
            if (r != 0) {
                Close();
                return r;
            }
            // ReadAt picks its source by whether m_File is set, so the file object is dropped here
            // and the bytes come from m_Held.
            m_Held.pop_back();  // the trailing 0 of a whole-file read
            m_Size = m_Held.size();
            file.reset();
        } else {
            if (!file->Open(member.archivePath)) {
                Close();
                return 4;
            }
            m_Start = member.entry.offset;
            m_Size = member.entry.size;
        }
    }
    m_File = std::move(file);
    // ReadAt refuses to work until m_Open is set, and it returns the marker unchanged only while
    // m_Scrambled is still false. So the probe stands between the two. A scrambled member at
    // offset 1000 with 504 bytes ends up with m_Start 1004 and m_Size 500.
    m_Open = true;
    uint8_t marker[4];
    if (m_Size >= 4 && ReadAt(0, marker, 4) == 4 && HasScrambleMarker(marker, 4)) {
        m_Start += 4;
        m_Size -= 4;
        m_Scrambled = true;
    }
    return 0;
}

int64_t ZResourceStream::ReadAt(uint64_t offset, void* buffer, std::size_t n) {
    if (!m_Open) return -1;
    if (offset >= m_Size || n == 0) return 0;
    // The test above guarantees offset < m_Size, so the subtraction cannot wrap. With 500 bytes,
    // asking for 32 at offset 490 gives 10.
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(n, m_Size - offset));
    auto* out = static_cast<uint8_t*>(buffer);
    if (m_File) {
        if (!m_File->ReadAt(m_Start + offset, out, count)) return -1;
    } else {
        std::memcpy(out, m_Held.data() + m_Start + offset, count);
    }
    if (m_Scrambled) UnscrambleBytes(out, count);
    return static_cast<int64_t>(count);
}
