/*
 * Parses the pieces of definition lines and file names, and keeps the definition lists of a
 * ZScriptFile. A line "key=value,value" is split by the field parsers and stored under the key's
 * first four bytes, as numbers when it begins with '#' and as strings otherwise. SelectDefinition
 * must come before the sequential reads: it picks a list and rewinds it, and each successful read
 * then moves that list's index on by one. The parsers return the offset at which they stopped, so
 * calls can be chained along a line. Text is stepped by whole CP932 letters wherever a second byte
 * could pass for an ASCII character.
 */
#include "script/Definition.h"

#include "core/Cp932.h"
#include "core/Log.h"
#include "platform/ErrorLog.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"

namespace {

// Limit in bytes, not letters, for the result of ExtractQuotedText.
constexpr std::size_t kQuotedTextLimit = 984 - 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the six digits; returns where it stopped and whether all were present.
std::size_t ReadHexColor(std::string_view text, uint32_t rgb[3], bool& complete) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // Counts digits, not bytes: blanks may stand before, between and after them, and the first
    // other character ends the scan.
    int got = 0;
    uint32_t pair[3] = {0, 0, 0};
    while (got < 6 && i < text.size()) {
        int d = HexDigit(text[i]);
        if (d < 0) break;
        // Digits 0 and 1 go to pair 0, 2 and 3 to pair 1, 4 and 5 to pair 2: "FF8000" gives 255,
        // 128, 0.
        pair[got / 2] = pair[got / 2] * 16 + static_cast<uint32_t>(d);
        ++got;
        ++i;
        while (i < text.size() && IsBlank(text[i])) ++i;
    }
    complete = got == 6;
    for (int k = 0; k < 3; ++k) rgb[k] = pair[k];
    return i;
}

// Offset just after the last '\' or '/' of path (0 when there is none).
std::size_t AfterLastSeparator(std::string_view path) {
    std::size_t cut = 0;
    // The second byte of a double-byte letter can equal '\', so stepping byte by byte would cut a
    // path inside a letter.
    for (std::size_t i = 0; i < path.size(); i += cp932::CharLength(path, i))
        if (path[i] == '\\' || path[i] == '/') cut = i + 1;
    return cut;
}

// Offset of the last '.' of text, npos when there is none.
std::size_t LastDot(std::string_view text) {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); i += cp932::CharLength(text, i))
        if (text[i] == '.') dot = i;
    return dot;
}

}  // namespace

// The first byte lands in the lowest bits: "#DT0" becomes 0x30544423. Names that agree in their
// first four bytes share a key, and a shorter name leaves the upper bytes 0.
uint32_t FourByteKey(std::string_view name) {
    uint32_t key = 0;
    for (std::size_t i = 0; i < 4 && i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == 0) break;
        key |= static_cast<uint32_t>(c) << (8 * i);
    }
    return key;
}

// Reverses FourByteKey for messages; the zero bytes of a short name end the text.
std::string FourByteKeyText(uint32_t key) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((key >> (8 * i)) & 0xFF);
        if (c == 0) break;
        s += c;
    }
    return s;
}

// Only text inside quotes is kept. For "a""b",2 the result is a"b and the offset is 6, that of the
// comma. A comma inside quotes belongs to the text, and without a closing quote the field runs to
// the end.
std::size_t ParseCsvField(std::string_view text, std::string& out) {
    out.clear();
    std::size_t i = 0;
    bool quoted = false;
    while (i < text.size()) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    out += '"';
                    i += 2;
                    continue;
                }
                quoted = false;
                ++i;
                continue;
            }
            const std::size_t n = cp932::CharLength(text, i);
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        if (c == ',') break;
        if (c == '"') quoted = true;
        i += cp932::CharLength(text, i);
    }
    return i;
}

std::size_t ParseFixedField(std::string_view text, int64_t& out) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != ',') ++end;
    out = ParseFixed(text.substr(0, end));
    return end;
}

// Blanks are skipped even between digits, so "1 2," gives 12 and offset 3. Without any digit, out
// keeps its old value.
std::size_t ParseUInt(std::string_view text, uint32_t& out) {
    std::size_t i = 0;
    bool any = false;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) continue;
        if (c < '0' || c > '9') break;
        value = value * 10u + static_cast<uint32_t>(c - '0');  // unsigned: wraps as a 32-bit value
        any = true;
    }
    if (any) out = value;
    return i;
}

// The first pair becomes the highest byte: "FF8000" gives 0xFF8000. With fewer than six digits out
// is left unchanged, so a caller can preset a default.
std::size_t ParseHexColor(std::string_view text, uint32_t& out) {
    uint32_t rgb[3];
    bool complete = false;
    const std::size_t i = ReadHexColor(text, rgb, complete);
    if (complete) out = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    return i;
}

// Same reading, but the first pair becomes the lowest byte: "FF8000" gives 0x0080FF.
std::size_t ParseHexColorBgr(std::string_view text, uint32_t& out) {
    uint32_t rgb[3];
    bool complete = false;
    const std::size_t i = ReadHexColor(text, rgb, complete);
    if (complete) out = (rgb[2] << 16) | (rgb[1] << 8) | rgb[0];
    return i;
}

// The separator stays, so a file name can be appended directly: "a/b.txt" gives "a/".
std::string PathDirectory(std::string_view path) {
    return std::string(path.substr(0, AfterLastSeparator(path)));
}

// The dot stays, ready for a new extension: "a/b.txt" gives "a/b.". A path without a dot comes
// back whole.
std::string PathWithoutExtension(std::string_view path) {
    const std::size_t dot = LastDot(path);
    if (dot == std::string_view::npos) return std::string(path);
    return std::string(path.substr(0, dot + 1));
}

std::string PathExtension(std::string_view path) {
    // Cutting off the directory first keeps a dot in a folder name from counting as the start of
    // an extension.
    const std::string_view name = path.substr(AfterLastSeparator(path));
    const std::size_t dot = LastDot(name);
    if (dot == std::string_view::npos) return std::string();
    std::string ext(name.substr(dot + 1));
    // Second bytes of double-byte letters can lie in A..Z; stepping by letters keeps them from
    // being changed.
    for (std::size_t i = 0; i < ext.size(); i += cp932::CharLength(ext, i))
        if (ext[i] >= 'A' && ext[i] <= 'Z') ext[i] = static_cast<char>(ext[i] - 'A' + 'a');
    return ext;
}

// Joins all quoted parts and drops what lies between them: a"b"c"d" gives bd.
std::string ExtractQuotedText(std::string_view text) {
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t n = cp932::CharLength(text, i);
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                if (out.size() < kQuotedTextLimit) out += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        // A letter that does not fit is left out whole, so the limit never splits a double-byte
        // letter.
        if (quoted && out.size() + n <= kQuotedTextLimit) out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

// ---------------------------------------------------------------------------
// ZScriptFile: storing definition lines and the accessors.

void ZScriptFile::_under_AddDefinition(const std::string& line) {
    const std::string_view text(line);
    std::size_t p = text.find('=');
    if (p == std::string_view::npos) {
        LogError("%s", JP("等号 = のない定義行があります.").c_str());
        return;
    }
    // A second line with the same key appends to the existing list instead of replacing it.
    ZDefinition& def = m_Definitions[FourByteKey(text)];
    const bool numbers = text[0] == '#';
    // Runs at least once and again after each comma, so empty fields count: "$DT5=" stores one
    // empty string, and "#DT0=1,,3" stores three numbers.
    do {
        ++p;  // the '=' or the ','
        const std::string_view field = text.substr(p);
        if (numbers) {
            int64_t v = 0;
            p += ParseFixedField(field, v);
            def.m_Numbers.push_back(v);
        } else {
            std::string s;
            p += ParseCsvField(field, s);
            def.m_Strings.push_back(std::move(s));
        }
    } while (p < text.size() && text[p] == ',');
}

void ZScriptFile::SelectDefinition(std::string_view key) {
    m_SelectedKey = FourByteKey(key);
    auto it = m_Definitions.find(m_SelectedKey);
    // A missing key selects m_NoDefinition rather than null, so the readers can use m_Selected
    // without a test.
    m_Selected = it == m_Definitions.end() ? &m_NoDefinition : &it->second;
    m_Selected->m_ReadIndex = 0;
}

// Leaves the selection and its read position alone, unlike GetDefNumber and GetDefString.
bool ZScriptFile::HasDefinition(std::string_view key) const {
    return m_Definitions.count(FourByteKey(key)) != 0;
}

bool ZScriptFile::NextDefNumber(int64_t& out, int64_t defaultValue) {
    ZDefinition& d = *m_Selected;
    // The index moves only on success, so reads past the end keep giving the default. Both readers
    // share this one index.
    if (d.m_ReadIndex >= 0 && static_cast<std::size_t>(d.m_ReadIndex) < d.m_Numbers.size()) {
        out = d.m_Numbers[static_cast<std::size_t>(d.m_ReadIndex++)];
        return true;
    }
    out = defaultValue;
    return false;
}

bool ZScriptFile::NextDefString(std::string& out, const std::string& defaultValue) {
    ZDefinition& d = *m_Selected;
    if (d.m_ReadIndex >= 0 && static_cast<std::size_t>(d.m_ReadIndex) < d.m_Strings.size()) {
        out = d.m_Strings[static_cast<std::size_t>(d.m_ReadIndex++)];
        return true;
    }
    out = defaultValue;
    return false;
}

// The key stays selected afterwards, so NextDefNumber goes on with the second value.
bool ZScriptFile::GetDefNumber(std::string_view key, int64_t& out, int64_t defaultValue) {
    SelectDefinition(key);
    return NextDefNumber(out, defaultValue);
}

bool ZScriptFile::GetDefString(std::string_view key, std::string& out, const std::string& defaultValue) {
    SelectDefinition(key);
    return NextDefString(out, defaultValue);
}

namespace {
// The group rule shared by both readers: 0 all read, 1 none, -1 cut short.
template <typename T, typename Next>
int ReadGroup(T* out, int n, Next next, const std::string& fileName, uint32_t key) {
    // With five values left and n = 2, successive calls return 0, 0, -1 and then 1. The element
    // where reading stopped has received the default; those after it are untouched.
    int got = 0;
    for (; got < n; ++got)
        if (!next(out[got])) break;
    if (got == n) return 0;
    if (got == 0) return 1;
    CErrorLog::WriteText(fileName + JP(" の定義行 ") + FourByteKeyText(key) + JP(" の引数の個数が不正."));
    return -1;
}
}  // namespace

int ZScriptFile::ReadDefNumbers(int64_t* out, int n) {
    return ReadGroup(out, n, [this](int64_t& v) { return NextDefNumber(v, 0); }, m_FileName, m_SelectedKey);
}

int ZScriptFile::ReadDefStrings(std::string* out, int n) {
    return ReadGroup(out, n, [this](std::string& v) { return NextDefString(v, std::string()); },
                     m_FileName, m_SelectedKey);
}
