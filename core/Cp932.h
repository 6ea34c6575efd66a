// Code page 932 byte helpers. Every text inside the engine is CP932 bytes;
// any scan of names, paths or markup must step over the second byte of a
// double-byte letter, where 0x5C ('\\'), 0x7B ('{') and friends can appear.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace cp932 {

// Lead bytes of double-byte letters: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Byte length of the letter starting at s[i]: 2 for a lead byte followed by
// another byte, else 1. A lone lead byte at the end is a one-byte letter, so
// no scan reads past the end.
inline std::size_t CharLength(std::string_view s, std::size_t i) {
    if (i + 1 < s.size() && IsLeadByte(static_cast<unsigned char>(s[i]))) return 2;
    return 1;
}

// The longest prefix of s of at most maxBytes bytes that ends on a letter boundary.
inline std::size_t CutLength(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s.size();
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = CharLength(s, i);
        if (i + n > maxBytes) break;
        i += n;
    }
    return i;
}

inline std::string Cut(std::string_view s, std::size_t maxBytes) {
    return std::string(s.substr(0, CutLength(s, maxBytes)));
}

}  // namespace cp932
