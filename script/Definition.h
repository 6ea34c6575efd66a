// Definition lines ("#KEY = 1, 2" and "$KEY = "a", "b"") and the small text
// functions the definition readers share. The accessors that select a key and
// read its values are members of ZScriptFile (script/ScriptFile.h).
//
// Every function that scans a text steps over the second byte of a CP932
// double-byte letter; a lone lead byte at the end is a one-byte letter.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The values of one definition key. A '#' key holds numbers (fixed point), a
// '$' key strings; the read index is shared and reset by every selection.
struct ZDefinition {
    int32_t m_ReadIndex = 0;
    std::vector<int64_t> m_Numbers;
    std::vector<std::string> m_Strings;
};

// The four-byte key of a label, definition or variable name: the bytes up to
// the first NUL (at most four), zero-filled, the first byte lowest.
uint32_t FourByteKey(std::string_view name);
// The key back as text (up to four bytes, stops at a zero byte).
std::string FourByteKeyText(uint32_t key);

// One field of a '$' line from the front of text: outside double quotes every
// byte but '"' and ',' is dropped and ',' ends the field; inside quotes every
// byte is taken, '""' gives '"'. Returns the offset of the ',' or the end.
std::size_t ParseCsvField(std::string_view text, std::string& out);
// One field of a '#' line: ParseFixed of the text up to the next ','.
// Returns the offset of that ',' or the end.
std::size_t ParseFixedField(std::string_view text, int64_t& out);
// Digits and blanks in any mix (blanks skipped) up to any other byte; stores
// the value only when a digit was read. Returns where it stopped.
std::size_t ParseUInt(std::string_view text, uint32_t& out);
// Leading blanks, then six hexadecimal digits (blanks allowed after each);
// stores 0x00RRGGBB only when all six are present. Returns where it stopped.
std::size_t ParseHexColor(std::string_view text, uint32_t& out);
// The same text stored as 0x00BBGGRR.
std::size_t ParseHexColorBgr(std::string_view text, uint32_t& out);

// The path up to and including its last '\' or '/'; "" when there is none.
std::string PathDirectory(std::string_view path);
// The path with the bytes after its last '.' removed (the '.' stays).
std::string PathWithoutExtension(std::string_view path);
// The text after the last '.' of the file name (folders left out), ASCII lower-cased.
std::string PathExtension(std::string_view path);
// The bytes inside the double-quoted parts of text, joined ('""' inside quotes
// gives '"'); at most 983 bytes, cut on a letter boundary.
std::string ExtractQuotedText(std::string_view text);
