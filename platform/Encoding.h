// Conversion between the engine's CP932 text and UTF-8, where text meets the
// desktop, fonts, file names and stderr. Uses the Windows mappings ("CP932").
#pragma once
#include <string>
#include <string_view>

namespace vld {

// Bytes that do not convert become '?' (never dropped silently in the middle).
std::string Cp932ToUtf8(std::string_view cp932);
// Returns false (and leaves out) when a letter has no CP932 form.
bool Utf8ToCp932(std::string_view utf8, std::string& out);
// As above, with unconvertible letters replaced by '?'.
std::string Utf8ToCp932(std::string_view utf8);

}  // namespace vld

// A Japanese literal, written in UTF-8 in the source, as CP932 bytes; each
// literal is converted once, on first use.
#define JP(utf8_literal)                                                   \
    ([]() -> const std::string& {                                          \
        static const std::string vld_jp_text = ::vld::Utf8ToCp932(utf8_literal); \
        return vld_jp_text;                                                \
    }())
