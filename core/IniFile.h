// ZIniFile: small text files of key=value lines (the settings file, the "Game."
// values scripts keep in it, music loop files). No sections, no comments: the
// key is everything before the first "=", the value everything after it, both
// taken exactly. Lines are split at CR LF only. Each call reads the whole file
// and a set rewrites it whole (through a temporary file renamed into place),
// unless the file already says what the set asks for. An Edit makes several
// sets with one read and one write (the settings at shutdown).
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
// false) and the file is left as it was. False also when the write failed
// (said once, see Save).
bool SetFixed(const std::string& file, const std::string& key, int64_t value);
bool SetString(const std::string& file, const std::string& key, const std::string& value);
bool RemoveKey(const std::string& file, const std::string& key);
bool SetFixedUnlessDefault(const std::string& file, const std::string& key, int64_t value, int64_t def);
bool SetStringUnlessDefault(const std::string& file, const std::string& key, const std::string& value,
                            const std::string& def);

// Writes every line followed by CR LF; false when the file could not be
// written, which one line on stderr and in the kit's error log says, naming
// the file and the reason.
bool Save(const std::string& file, const Lines& lines);
void FreeLines(Lines& lines);

// The sets above on one file read once: each changes the lines in memory and
// Save writes them once, when one of them changed something. The results are
// those of the sets one after another, but for the write's failure, which
// only Save reports.
class Edit {
public:
    // Reads the file; a missing one gives no lines.
    explicit Edit(std::string file);

    bool SetFixed(const std::string& key, int64_t value);
    bool SetString(const std::string& key, const std::string& value);
    // False when there is no file to remove the key from.
    bool RemoveKey(const std::string& key);
    bool SetFixedUnlessDefault(const std::string& key, int64_t value, int64_t def);
    bool SetStringUnlessDefault(const std::string& key, const std::string& value, const std::string& def);

    // True when nothing changed or the file was written.
    bool Save();

private:
    std::string m_File;
    Lines m_Lines;
    bool m_Exists = false;  // read, or made by a set
    bool m_Changed = false;
};

}  // namespace ZIniFile
