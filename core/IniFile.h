// ZIniFile: small text files of key=value lines (the settings file, the "Game."
// values scripts keep in it, music loop files). No sections, no comments: the
// key is everything before the first "=", the value everything after it, both
// taken exactly. Lines are split at CR LF only. Each call reads the whole file
// and a set rewrites it whole (through a temporary file renamed into place),
// unless the file already says what the set asks for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ZIniFile {

using Lines = std::vector<std::string>;

// Longest line text a set writes; longer lines are cut on a letter boundary.
constexpr std::size_t kMaxLineBytes = 510;

// Reads the file's lines into an empty list. Lines longer than kMaxLineBytes
// are kept whole, so a rewrite loses nothing.
bool Load(const std::string& file, Lines& lines);
// Index of the first line of the key (value copied), -1 when none.
int FindKey(const Lines& lines, const std::string& key, std::string& value);
bool MatchKey(const std::string& line, const std::string& key, std::string& value);

bool GetFixed(const std::string& file, const std::string& key, int64_t& out);
bool GetInt(const std::string& file, const std::string& key, int32_t& out);
bool GetString(const std::string& file, const std::string& key, std::string& out);

// A key holding CR, LF or "=", or a value holding CR or LF, is refused (logged,
// false) and the file is left as it was. False also when the write failed.
bool SetFixed(const std::string& file, const std::string& key, int64_t value);
bool SetString(const std::string& file, const std::string& key, const std::string& value);
bool RemoveKey(const std::string& file, const std::string& key);
bool SetFixedUnlessDefault(const std::string& file, const std::string& key, int64_t value, int64_t def);
bool SetStringUnlessDefault(const std::string& file, const std::string& key, const std::string& value,
                            const std::string& def);

// Writes every line followed by CR LF; false when the file could not be written.
bool Save(const std::string& file, const Lines& lines);
void FreeLines(Lines& lines);

}  // namespace ZIniFile
