/*
 * Keeps key=value text files as a plain list of lines. The getters load the whole list, take the
 * first line whose key matches and write their output only when one is found. The setters at the
 * end run through an Edit, which loads the file when built, changes lines in memory and writes
 * them back in Save only if one of them changed. Text that would break the line format is turned
 * away before the list is touched.
 */
#include "core/IniFile.h"

#include <algorithm>

#include "core/Cp932.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"
#include "script/Expression.h"
#include "script/Format.h"

namespace ZIniFile {
namespace {

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A value may hold "=" because MatchKey splits at the first one: "a=b=c" reads back as key "a" and
// value "b=c". A "=" in the key would move that split, and a line break in either would become a
// line of its own at the next load.
bool Refused(const std::string& file, const std::string& key, const std::string& value) {
    if (key.find('=') == std::string::npos && !HasLineBreak(key) && !HasLineBreak(value)) return false;
    LogErrorText(JP("設定ファイル ") + file + JP(" のキー ") + cp932::Cut(key, 64) +
                 JP(" は改行または = を含むため書き込みません."));
    return true;
}

}  // namespace

bool Load(const std::string& file, Lines& lines) {
    if (file.empty()) {
        CErrorLog::WriteText(JP("ZIniFile::ファイル名が指定されていない."));
        return false;
    }
    // Lines are appended below, so a list already in use would mix two files; it is refused and
    // left as it was.
    if (!lines.empty()) {
        CErrorLog::WriteText(JP("ZIniFile::pline->sizeが不正."));
        return false;
    }
    ZResourceFile f;
    if (f.Read(file) != 0) return false;
    std::string line;
    while (f.ReadTextLine(line) == 0) lines.push_back(line);
    return true;
}

// The first "=" must stand exactly at the key's length, so "Vol" does not match "Volume=5" (the
// "=" is at 6, not 3). `value` is written only on a match.
bool MatchKey(const std::string& line, const std::string& key, std::string& value) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq != key.size() || line.compare(0, eq, key) != 0) return false;
    value = line.substr(eq + 1);
    return true;
}

int FindKey(const Lines& lines, const std::string& key, std::string& value) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (MatchKey(lines[i], key, value)) return static_cast<int>(i);
    return -1;
}

// On false `out` keeps what the caller put there, so a default can be set beforehand. A key with
// nothing after its "=" counts as found and gives "".
bool GetString(const std::string& file, const std::string& key, std::string& out) {
    Lines lines;
    if (!Load(file, lines)) return false;
    std::string v;
    if (FindKey(lines, key, v) < 0) return false;
    out = v;
    return true;
}

// True says that the key was found; it tells nothing about how its text converted.
bool GetFixed(const std::string& file, const std::string& key, int64_t& out) {
    std::string v;
    if (!GetString(file, key, v)) return false;
    out = ParseFixed(v);
    return true;
}

bool GetInt(const std::string& file, const std::string& key, int32_t& out) {
    std::string v;
    if (!GetString(file, key, v)) return false;
    out = ParseInt(v);
    return true;
}

// When the file cannot be read the lines stay empty and m_Exists false; a later set then starts a
// new list.
Edit::Edit(std::string file) : m_File(std::move(file)) { m_Exists = Load(m_File, m_Lines); }

bool Edit::SetString(const std::string& key, const std::string& value) {
    if (Refused(m_File, key, value)) return false;
    // Cut before the comparison below, so a long value set twice equals its stored form the second
    // time. A key of 4 bytes leaves 510 - 4 - 1 = 505 bytes for the value.
    std::string line = cp932::Cut(key + "=" + value, kMaxLineBytes);
    std::string old;
    int at = FindKey(m_Lines, key, old);
    m_Exists = true;
    // The settings are set key by key, at shutdown and by scripts on any line:
    // a value that is already there costs no rewrite and no sync to disk.
    if (at >= 0 && m_Lines[static_cast<std::size_t>(at)] == line) return true;
    // Replaced in place, so the order of the lines is kept. With duplicate keys only the first
    // line changes, the one that FindKey reads.
    if (at >= 0)
        m_Lines[static_cast<std::size_t>(at)] = std::move(line);
    else
        m_Lines.push_back(std::move(line));
    m_Changed = true;
    return true;
}

bool Edit::SetFixed(const std::string& key, int64_t value) {
    return SetString(key, ZNumConvert::DoubleToStr(value));
}

bool Edit::RemoveKey(const std::string& key) {
    if (!m_Exists) return false;
    std::string v;
    const std::size_t before = m_Lines.size();
    // Every line of the key goes, not only the first: a duplicate left behind would become the
    // value found next.
    m_Lines.erase(std::remove_if(m_Lines.begin(), m_Lines.end(),
                                 [&](const std::string& l) { return MatchKey(l, key, v); }),
                  m_Lines.end());
    if (m_Lines.size() != before) m_Changed = true;
    return true;
}

// A default is stored as the absence of its key. With no file to begin with this gives false
// through RemoveKey, and the one-call form below then skips Save, so no file is made just to hold
// a default.
bool Edit::SetFixedUnlessDefault(const std::string& key, int64_t value, int64_t def) {
    return value == def ? RemoveKey(key) : SetFixed(key, value);
}

bool Edit::SetStringUnlessDefault(const std::string& key, const std::string& value, const std::string& def) {
    return value == def ? RemoveKey(key) : SetString(key, value);
}

bool Edit::Save() {
    if (!m_Changed) return true;
    // Lowered before the write and whatever its outcome, so another Save writes only after a
    // further change.
    m_Changed = false;
    // The namespace must be named here, as a plain Save would find this class's own method.
    return ZIniFile::Save(m_File, m_Lines);
}

bool SetFixed(const std::string& file, const std::string& key, int64_t value) {
    Edit edit(file);
    return edit.SetFixed(key, value) && edit.Save();
}

bool SetString(const std::string& file, const std::string& key, const std::string& value) {
    Edit edit(file);
    return edit.SetString(key, value) && edit.Save();
}

bool RemoveKey(const std::string& file, const std::string& key) {
    Edit edit(file);
    return edit.RemoveKey(key) && edit.Save();
}

bool SetFixedUnlessDefault(const std::string& file, const std::string& key, int64_t value, int64_t def) {
    Edit edit(file);
    return edit.SetFixedUnlessDefault(key, value, def) && edit.Save();
}

bool SetStringUnlessDefault(const std::string& file, const std::string& key, const std::string& value,
                            const std::string& def) {
    Edit edit(file);
    return edit.SetStringUnlessDefault(key, value, def) && edit.Save();
}

bool Save(const std::string& file, const Lines& lines) {
    // No name (no folder for the settings, said at the start): resolved, the
    // empty name would be the program folder itself.
    if (file.empty()) return false;
    std::string text;
    // The last line gets its CR LF too, and an empty list gives an empty file.
    for (const auto& l : lines) text += l + "\r\n";
    const std::string path = ZResourceFile::ResolvePath(file);  // a refused name is logged
    return !path.empty() && vld::WriteUserFile(path, text.data(), text.size());
}

void FreeLines(Lines& lines) { lines.clear(); }

}  // namespace ZIniFile
