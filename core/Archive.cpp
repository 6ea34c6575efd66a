/*
 * Finds and unpacks files stored in .dat archives, and holds the LZSS coder and the byte
 * scrambling. A lookup goes from the deepest folder upward, takes each archive's parsed table from
 * a cache and returns a copy of the entry with the archive's path and size. Reading checks that
 * entry again, opens the archive and copies or decodes the bytes. One mutex guards the cache and
 * the list of reported members. Names are compared in lower case, so they must be lowered before a
 * search.
 */
#include "core/Archive.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint8_t kScrambleKey = 0x5A;
// Eight bytes of magic and a four-byte entry count.
constexpr std::size_t kHeaderBytes = 12;

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters. Four
// bytes must be readable.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Format and entry size of an archive magic; 0 for anything else.
int FormatOf(const uint8_t* magic, std::size_t& entryBytes, std::size_t& nameBytes) {
    // An entry is a name field followed by four-byte numbers. The first format has only offset and
    // size (32 + 8 = 40); the others add a stored size (32 + 12 = 44 and 256 + 12 = 268).
    if (std::memcmp(magic, "ixonpack", 8) == 0) { entryBytes = 40; nameBytes = 32; return 1; }
    if (std::memcmp(magic, "ixonpkEx", 8) == 0) { entryBytes = 44; nameBytes = 32; return 2; }
    if (std::memcmp(magic, "ixonpkDx", 8) == 0) { entryBytes = 268; nameBytes = 256; return 3; }
    return 0;
}

// Exchanges the two halves of a byte, 0x3C to 0xC3. Doing it twice gives the byte back.
uint8_t Swap(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

std::string ShownPath(const std::string& osPath) { return vld::Utf8ToCp932(osPath); }

// An entry counts only while the file's size and stamp both match. Files that are no archive are
// kept too, so they aren't parsed at every lookup.
struct CachedIndex {
    uint64_t size = 0;
    int64_t stamp = 0;
    std::shared_ptr<ZArchiveIndex> index;  // null: the file is no archive
};
std::mutex g_ArchiveMutex;
std::unordered_map<std::string, CachedIndex>& ArchiveCache() {
    static std::unordered_map<std::string, CachedIndex> cache;
    return cache;
}

// The parsed table of the archive at path, from the cache while the file is
// unchanged; null when it is no archive.
std::shared_ptr<ZArchiveIndex> IndexOf(const std::string& path, vld::RandomAccessFile& file) {
    {
        // The lock isn't held while the file is read and parsed. Two threads may parse the same
        // archive at once; the later result replaces the earlier, which lives on while someone
        // holds its pointer.
        std::lock_guard<std::mutex> lock(g_ArchiveMutex);
        auto it = ArchiveCache().find(path);
        if (it != ArchiveCache().end() && it->second.size == file.Size() &&
            it->second.stamp == file.Stamp())
            return it->second.index;
    }
    CachedIndex c;
    c.size = file.Size();
    c.stamp = file.Stamp();
    uint8_t header[kHeaderBytes];
    if (file.ReadAt(0, header, sizeof header)) {
        uint64_t want = ZArchiveIndex::TableBytes(header, sizeof header);
        if (want > 0) {
            // The count in the header may promise more than the file holds, so the file's size
            // limits the allocation. For 1000 entries of 40 bytes the table would take 40012
            // bytes; a file of 5000 gives 5000, and Parse finds (5000 - 12) / 40 = 124 whole
            // entries.
            uint64_t have = want < file.Size() ? want : file.Size();
            std::vector<uint8_t> table;
            try {
                table.resize(static_cast<std::size_t>(have));
            } catch (const std::bad_alloc&) {
                table.clear();
            }
            if (!table.empty() && file.ReadAt(0, table.data(), table.size())) {
                auto index = std::make_shared<ZArchiveIndex>();
                if (index->Parse(table.data(), table.size()) == 0) c.index = index;
            }
        }
    }
    std::lock_guard<std::mutex> lock(g_ArchiveMutex);
    ArchiveCache()[path] = c;
    return c.index;
}

// Whether an entry's stored bytes lie inside an archive of that size.
bool StoredInside(const ZArchiveEntry& e, uint64_t archiveSize) {
    // The sum is made in 64 bits, since two 32-bit values could wrap and seem to fit.
    return static_cast<uint64_t>(e.offset) + e.storedSize <= archiveSize;
}

// Damaged members already reported. Every existence check looks a name up
// again (the music channel and the mini game ask each frame they start
// something), so a damaged member is told of once per run, not once a look.
std::set<std::string>& ReportedMembers() {
    static std::set<std::string> reported;
    return reported;
}

void ReportBadSize(const std::string& archivePath, const std::string& memberName) {
    {
        std::lock_guard<std::mutex> lock(g_ArchiveMutex);
        // The NUL between the two names keeps different pairs from forming the same key. The
        // insertion fails for a pair already in the set, and the lock is released before the log
        // is written.
        if (!ReportedMembers().insert(archivePath + '\0' + memberName).second) return;
    }
    LogErrorText(JP("アーカイブ ") + ShownPath(archivePath) + JP(" のファイル ") + memberName +
                 JP(" のサイズが不正です."));
}

}  // namespace

uint64_t ZArchiveIndex::TableBytes(const uint8_t* header, std::size_t n) {
    if (n < kHeaderBytes) return 0;
    std::size_t entryBytes = 0, nameBytes = 0;
    if (FormatOf(header, entryBytes, nameBytes) == 0) return 0;
    uint32_t count = Le32(header + 8);
    if (count == 0) return 0;
    // Widened before multiplying, because the largest count times 268 doesn't fit in 32 bits.
    return kHeaderBytes + static_cast<uint64_t>(count) * entryBytes;
}

int ZArchiveIndex::Parse(const uint8_t* data, std::size_t size) {
    // Cleared first, so a failed parse leaves an empty index with format 0 and nothing from an
    // earlier table.
    m_Format = 0;
    m_Entries.clear();
    m_ByName.clear();
    if (size < kHeaderBytes) return 1;
    std::size_t entryBytes = 0, nameBytes = 0;
    int format = FormatOf(data, entryBytes, nameBytes);
    if (format == 0) return 1;
    uint32_t count = Le32(data + 8);
    if (count == 0) return 1;
    // Entries that lie wholly inside the data; a table cut short ends there.
    uint64_t fit = (size - kHeaderBytes) / entryBytes;
    uint64_t n = count < fit ? count : fit;
    m_Entries.reserve(static_cast<std::size_t>(n));
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* e = data + kHeaderBytes + i * entryBytes;
        // A name that fills its field without a NUL is taken whole.
        std::size_t len = 0;
        while (len < nameBytes && e[len] != 0) ++len;
        ZArchiveEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(e), len);
        ZResourceFile::LowerCaseName(entry.name);
        entry.offset = Le32(e + nameBytes);
        entry.size = Le32(e + nameBytes + 4);
        // The first format has no stored size, so its members count as uncompressed.
        entry.storedSize = format == 1 ? entry.size : Le32(e + nameBytes + 8);
        // The current length is the position the entry is about to get, so this must come before
        // the push_back.
        m_ByName.emplace(entry.name, m_Entries.size());  // keeps the first of equal names
        m_Entries.push_back(std::move(entry));
    }
    m_Format = format;
    return 0;
}

const ZArchiveEntry* ZArchiveIndex::Find(const std::string& lowerName) const {
    auto it = m_ByName.find(lowerName);
    // The pointer leads into m_Entries and holds only while the index lives and isn't parsed
    // again.
    return it == m_ByName.end() ? nullptr : &m_Entries[it->second];
}

int FindArchiveMember(const std::string& baseDir, const std::vector<std::string>& parts,
                      ZArchiveMember& member) {
    // j: the number of parts that name the folder the archive stands for.
    for (std::size_t j = parts.size(); j-- > 1;) {
        std::vector<std::string> archiveParts(parts.begin(), parts.begin() + j);
        archiveParts.back() += ".dat";
        std::string rel;
        for (std::size_t k = j; k < parts.size(); ++k) {
            if (k > j) rel += '\\';
            rel += parts[k];
        }
        std::string path = vld::ResolveNameParts(baseDir, archiveParts);
        vld::RandomAccessFile file;
        if (!file.Open(path)) continue;
        std::shared_ptr<ZArchiveIndex> index = IndexOf(path, file);
        if (!index) continue;
        std::string lowered = rel;
        ZResourceFile::LowerCaseName(lowered);
        const ZArchiveEntry* e = index->Find(lowered);
        if (!e) continue;
        // A member whose bytes lie outside its archive cannot be reached
        // there; an archive further up may still hold the name.
        if (!StoredInside(*e, file.Size())) {
            ReportBadSize(path, rel);
            continue;
        }
        member.archivePath = path;
        member.memberName = rel;
        member.entry = *e;
        member.archiveSize = file.Size();
        return 0;
    }
    return 1;
}

bool ArchiveMemberFits(const ZArchiveMember& member, bool& compressed) {
    const ZArchiveEntry& e = member.entry;
    compressed = e.storedSize != e.size;
    // The stored bytes must lie inside the archive (the lookup passes over
    // members that do not), and a compressed member cannot decode to more
    // than about 8.5 times its stored bytes.
    bool bad = !StoredInside(e, member.archiveSize);
    // Eight pairs and their flag byte take 17 bytes and give at most 8 * 18 = 144, a little under
    // 8.5 times. The limit is rounded up to 9 times plus 18: 100 stored bytes may claim up to 918.
    if (compressed && static_cast<uint64_t>(e.size) > static_cast<uint64_t>(e.storedSize) * 9 + 18)
        bad = true;
    // Leaves room for the extra byte that ReadArchiveMember adds to the size, even where size_t
    // has 32 bits.
    if (e.size > 0xFFFFFFF0u) bad = true;
    if (bad) ReportBadSize(member.archivePath, member.memberName);
    return !bad;
}

// Returns 0 on success, 3 when the sizes are refused or memory runs out, and 4 when the archive
// can't be opened, read or decoded.
int ReadArchiveMember(const ZArchiveMember& member, std::vector<uint8_t>& out) {
    out.clear();
    const ZArchiveEntry& e = member.entry;
    bool compressed = false;
    if (!ArchiveMemberFits(member, compressed)) return 3;
    vld::RandomAccessFile file;
    if (!file.Open(member.archivePath)) return 4;
    try {
        // One zero byte follows the data, so the vector is one longer than the member.
        out.assign(static_cast<std::size_t>(e.size) + 1, 0);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    if (!compressed) {
        if (!file.ReadAt(e.offset, out.data(), e.size)) {
            out.clear();
            return 4;
        }
        return 0;
    }
    std::vector<uint8_t> stored;
    try {
        stored.resize(e.storedSize);
    } catch (const std::bad_alloc&) {
        out.clear();
        return 3;
    }
    if (!file.ReadAt(e.offset, stored.data(), stored.size()) ||
        LzssDecode(stored.data(), stored.size(), out.data(), e.size) != 0) {
        LogErrorText(JP("アーカイブ ") + ShownPath(member.archivePath) + JP(" のファイル ") +
                     member.memberName + JP(" の圧縮データが壊れています."));
        out.clear();
        return 4;
    }
    return 0;
}

int LzssDecode(const uint8_t* in, std::size_t inSize, uint8_t* out, std::size_t outSize) {
    // An empty output counts as a failure, so a compressed member with size 0 is reported as
    // damaged.
    if (outSize == 0) return 1;
    uint8_t ring[4096] = {};
    // Starts 18 bytes, the longest match, before the end of the ring. The encoder must start at
    // the same place, or every position would be off.
    std::size_t r = 4078;
    std::size_t ip = 0, op = 0;
    unsigned flags = 0;  // bits left in the high byte as a counter
    while (op < outSize) {
        if ((flags & 0x100) == 0) {
            if (ip >= inSize) break;
            // The set high bits count the flags: after eight shifts bit 8 is clear, and the next
            // flag byte is read.
            flags = in[ip++] | 0xFF00u;
        }
        bool literal = flags & 1;
        flags >>= 1;
        if (literal) {
            if (ip >= inSize) break;
            uint8_t c = in[ip++];
            out[op++] = c;
            ring[r] = c;
            r = (r + 1) & 4095;
        } else {
            if (ip + 1 >= inSize) break;
            unsigned b1 = in[ip++], b2 = in[ip++];
            // A pair holds a 12-bit position and a length from 3 to 18. The bytes 0xEE and 0xF2
            // give position 0xFEE, which is 4078, and length 2 + 3 = 5.
            std::size_t pos = b1 | ((b2 & 0xF0u) << 4);
            std::size_t len = (b2 & 0x0Fu) + 3;
            // Copied one byte at a time because a match may run into bytes it has just written.
            // The test of op cuts a last match that is longer than the output.
            for (std::size_t k = 0; k < len && op < outSize; ++k) {
                uint8_t c = ring[(pos + k) & 4095];
                out[op++] = c;
                ring[r] = c;
                r = (r + 1) & 4095;
            }
        }
    }
    if (op < outSize) {
        // Input that ends too early leaves no partial result: the whole output is zeroed.
        std::memset(out, 0, outSize);
        return 1;
    }
    return 0;
}

std::vector<uint8_t> LzssEncode(const uint8_t* in, std::size_t size) {
    std::vector<uint8_t> out;
    uint8_t ring[4096] = {};
    std::size_t r = 4078;
    std::size_t i = 0;
    while (i < size) {
        // Kept as an index, since the vector may move its memory as it grows. The flag bits are
        // filled in while the next eight items are written.
        std::size_t flagPos = out.size();
        out.push_back(0);
        for (int bit = 0; bit < 8 && i < size; ++bit) {
            // Longest match in the ring that does not overlap the write position.
            std::size_t bestLen = 0, bestPos = 0;
            std::size_t maxLen = size - i < 18 ? size - i : 18;
            for (std::size_t p = 0; p < 4096 && maxLen >= 3; ++p) {
                std::size_t len = 0;
                while (len < maxLen && ((p + len) & 4095) != r && ring[(p + len) & 4095] == in[i + len])
                    ++len;
                // Only a longer match replaces the best one, so the lowest position wins among
                // equals.
                if (len > bestLen) { bestLen = len; bestPos = p; }
                if (bestLen == maxLen) break;
            }
            if (bestLen >= 3) {
                out.push_back(static_cast<uint8_t>(bestPos & 0xFF));
                // The mirror of the decoder's layout: position bits 8 to 11 go into the upper half
                // and the length less 3 into the lower. A match of two bytes would save nothing,
                // so pairs start at three.
                out.push_back(static_cast<uint8_t>(((bestPos >> 4) & 0xF0) | (bestLen - 3)));
                for (std::size_t k = 0; k < bestLen; ++k) {
                    ring[r] = in[i++];
                    r = (r + 1) & 4095;
                }
            } else {
                // A set bit marks a literal, and pairs leave theirs at 0.
                out[flagPos] |= static_cast<uint8_t>(1u << bit);
                out.push_back(in[i]);
                ring[r] = in[i++];
                r = (r + 1) & 4095;
            }
        }
    }
    return out;
}

bool HasScrambleMarker(const uint8_t* data, std::size_t size) {
    return data && size >= 4 && std::memcmp(data, kScrambleMarker, 4) == 0;
}

void UnscrambleInPlace(uint8_t* data, std::size_t size) {
    // The four marker bytes stay in place, so the plain data starts at data + 4. The marker isn't
    // checked here.
    if (size > 4) UnscrambleBytes(data + 4, size - 4);
}

void UnscrambleBytes(uint8_t* data, std::size_t n) {
    // Undoes ScrambleBytes in reverse order, the XOR first and then the swap: 0x41 is stored as
    // 0x14 ^ 0x5A = 0x4E, and 0x4E ^ 0x5A = 0x14 swaps back to 0x41.
    for (std::size_t i = 0; i < n; ++i) data[i] = Swap(static_cast<uint8_t>(data[i] ^ kScrambleKey));
}

std::vector<uint8_t> ScrambleBytes(const uint8_t* data, std::size_t size) {
    // Four bytes for the marker and one zero byte at the end, which is left unscrambled.
    std::vector<uint8_t> out(size + 5, 0);
    std::memcpy(out.data(), kScrambleMarker, 4);
    for (std::size_t i = 0; i < size; ++i) out[4 + i] = static_cast<uint8_t>(Swap(data[i]) ^ kScrambleKey);
    return out;
}

void ForgetArchiveCache() {
    std::lock_guard<std::mutex> lock(g_ArchiveMutex);
    ArchiveCache().clear();
    // Damaged members are forgotten too, so each can be reported once more.
    ReportedMembers().clear();
}
