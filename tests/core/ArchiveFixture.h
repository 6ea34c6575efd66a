// Folder archives built in memory for tests, in any of the three formats.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Archive.h"

namespace archivetest {

struct Member {
    std::string name;
    std::string data;      // the member's bytes as stored
    uint32_t size = 0;     // 0: the stored length
    int64_t offsetFix = 0; // added to the real offset (to damage an entry)
};

inline void Le32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An archive of the given format (1 ixonpack, 2 ixonpkEx, 3 ixonpkDx).
inline std::string MakeArchive(int format, const std::vector<Member>& members) {
    const char* magic = format == 1 ? "ixonpack" : format == 2 ? "ixonpkEx" : "ixonpkDx";
    std::size_t nameBytes = format == 3 ? 256 : 32;
    std::size_t entryBytes = nameBytes + (format == 1 ? 8 : 12);
    std::string head(magic, 8);
    Le32(head, static_cast<uint32_t>(members.size()));
    uint32_t offset = static_cast<uint32_t>(12 + entryBytes * members.size());
    std::string body;
    for (const auto& m : members) {
        std::string name = m.name;
        name.resize(nameBytes, '\0');
        head += name;
        Le32(head, static_cast<uint32_t>(offset + m.offsetFix));
        Le32(head, m.size ? m.size : static_cast<uint32_t>(m.data.size()));
        if (format != 1) Le32(head, static_cast<uint32_t>(m.data.size()));
        body += m.data;
        offset += static_cast<uint32_t>(m.data.size());
    }
    return head + body;
}

inline std::string Lzss(const std::string& s) {
    auto v = LzssEncode(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    return std::string(v.begin(), v.end());
}

// A file's scrambled form as it lies on disk: the marker, then the bytes.
inline std::string Scrambled(const std::string& s) {
    auto v = ScrambleBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    return std::string(v.begin(), v.end() - 1);
}

}  // namespace archivetest
