#include "core/IniFile.h"

#include "core/Cp932.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "script/Expression.h"
#include "script/Format.h"

namespace ZIniFile {
namespace {

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool Refused(const std::string& file, const std::string& key, const std::string& value) {
    if (key.find('=') == std::string::npos && !HasLineBreak(key) && !HasLineBreak(value)) return false;
    LogErrorText(JP("設定ファイル ") + file + JP(" のキー ") + cp932::Cut(key, 64) +
                 JP(" は改行または = を含むため書き込みません."));
    return true;
}

// Replaces the key's first line by key=value, or appends it.
bool SetLine(const std::string& file, const std::string& key, const std::string& value) {
    if (Refused(file, key, value)) return false;
    Lines lines;
    Load(file, lines);  // a missing file gives an empty list
    std::string line = cp932::Cut(key + "=" + value, kMaxLineBytes);
    std::string old;
    int at = FindKey(lines, key, old);
    // The settings are set key by key, at shutdown and by scripts on any line:
    // a value that is already there costs no rewrite and no sync to disk.
    if (at >= 0 && lines[static_cast<std::size_t>(at)] == line) return true;
    if (at >= 0)
        lines[static_cast<std::size_t>(at)] = line;
    else
        lines.push_back(line);
    return Save(file, lines);
}

}  // namespace

bool Load(const std::string& file, Lines& lines) {
    if (file.empty()) {
        CErrorLog::WriteText(JP("ZIniFile::ファイル名が指定されていない."));
        return false;
    }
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

bool GetString(const std::string& file, const std::string& key, std::string& out) {
    Lines lines;
    if (!Load(file, lines)) return false;
    std::string v;
    if (FindKey(lines, key, v) < 0) return false;
    out = v;
    return true;
}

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

bool SetFixed(const std::string& file, const std::string& key, int64_t value) {
    return SetLine(file, key, ZNumConvert::DoubleToStr(value));
}

bool SetString(const std::string& file, const std::string& key, const std::string& value) {
    return SetLine(file, key, value);
}

bool RemoveKey(const std::string& file, const std::string& key) {
    Lines lines;
    if (!Load(file, lines)) return false;
    Lines kept;
    std::string v;
    for (auto& l : lines)
        if (!MatchKey(l, key, v)) kept.push_back(std::move(l));
    if (kept.size() == lines.size()) return true;  // nothing to remove, nothing to write
    return Save(file, kept);
}

bool SetFixedUnlessDefault(const std::string& file, const std::string& key, int64_t value, int64_t def) {
    return value == def ? RemoveKey(file, key) : SetFixed(file, key, value);
}

bool SetStringUnlessDefault(const std::string& file, const std::string& key, const std::string& value,
                            const std::string& def) {
    return value == def ? RemoveKey(file, key) : SetString(file, key, value);
}

bool Save(const std::string& file, const Lines& lines) {
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const auto& l : lines) texts.push_back(l + "\r\n");
    ZResourceFile f;
    return f.WriteLines(file, texts) == 0;
}

void FreeLines(Lines& lines) { lines.clear(); }

}  // namespace ZIniFile
