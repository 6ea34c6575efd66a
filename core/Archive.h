// Folder archives ("ixonpack", "ixonpkEx", "ixonpkDx"): a file named like a
// folder with ".dat" appended stands in for that folder. Also the LZSS decoder
// of compressed members and the "ZPK1" scramble step of scrambled files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct ZArchiveEntry {
    std::string name;  // lowered, as the lookup compares it
    uint32_t offset = 0;
    uint32_t size = 0;        // after decoding
    uint32_t storedSize = 0;  // bytes in the archive; LZSS when it differs from size
};

// One archive's table of entries. The table is read from the 12-byte header
// and the entries that follow; an entry cut short by the end of the file ends
// the table (the entries before it stay usable).
class ZArchiveIndex {
public:
    // 0 ok; 1 not an archive (foreign magic, short header, no entries).
    int Parse(const uint8_t* data, std::size_t size);
    // The bytes Parse needs at most for an archive whose first 12 bytes are given
    // (so a reader can fetch only the table); 0 when they are not an archive header.
    static uint64_t TableBytes(const uint8_t* header12, std::size_t n);

    // First entry in file order whose lowered name equals `lowerName`.
    const ZArchiveEntry* Find(const std::string& lowerName) const;
    int Format() const { return m_Format; }
    const std::vector<ZArchiveEntry>& Entries() const { return m_Entries; }

private:
    int m_Format = 0;  // 1 ixonpack, 2 ixonpkEx, 3 ixonpkDx
    std::vector<ZArchiveEntry> m_Entries;
    std::unordered_map<std::string, std::size_t> m_ByName;
};

// A member found by the lookup.
struct ZArchiveMember {
    std::string archivePath;  // OS path of the archive file
    std::string memberName;   // the name as looked up (CP932, '\' between folders)
    ZArchiveEntry entry;
    uint64_t archiveSize = 0;
};

// Looks a name up in the archives of its parent folders, nearest first:
// `parts` are the name's folder and file parts (CP932) below `baseDir`, which
// is an OS folder ending in '/'. The archives tried are <folder>.dat for each
// parent folder inside the base, each with the name relative to its folder.
// An entry whose stored bytes lie outside its archive is reported and the
// lookup goes on to the next archive up. 0 found, 1 not found.
int FindArchiveMember(const std::string& baseDir, const std::vector<std::string>& parts,
                      ZArchiveMember& member);

// Whether a found member's stored bytes lie inside its archive and its sizes
// can be right (a problem is logged); compressed tells whether it is LZSS.
bool ArchiveMemberFits(const ZArchiveMember& member, bool& compressed);

// Reads a found member's bytes into out (size bytes and one trailing 0), LZSS
// decoding it when its stored size differs. 0 ok, 3 a size that cannot be right
// or no memory, 4 read failed or damaged data. Problems are logged.
int ReadArchiveMember(const ZArchiveMember& member, std::vector<uint8_t>& out);

// Common LZSS: a 4096-byte ring of zeros, write position 4078, flag bits from
// the lowest up (1 literal, 0 a reference of 3 to 18 bytes). Fills exactly
// outSize bytes; 0 ok, 1 when outSize is 0 or the input ends before the output
// is full (the output is then zero-filled, never left unset).
int LzssDecode(const uint8_t* in, std::size_t inSize, uint8_t* out, std::size_t outSize);
// The encoder used by tests and tools (literals and greedy matches).
std::vector<uint8_t> LzssEncode(const uint8_t* in, std::size_t size);

// "ZPK1" scrambled files.
constexpr char kScrambleMarker[4] = {'Z', 'P', 'K', '1'};
bool HasScrambleMarker(const uint8_t* data, std::size_t size);
// Unscrambles bytes 4 .. size-1 in place (the marker stays).
void UnscrambleInPlace(uint8_t* data, std::size_t size);
// Unscrambles n bytes that follow the marker, from anywhere in the file: each
// byte is unscrambled on its own, whatever its place.
void UnscrambleBytes(uint8_t* data, std::size_t n);
// The marker followed by every byte scrambled, and a trailing 0 (not counted: the
// returned vector's size is size + 5, the file's size size + 4).
std::vector<uint8_t> ScrambleBytes(const uint8_t* data, std::size_t size);

// Drops the cached archive tables and the list of damaged members told of.
void ForgetArchiveCache();
