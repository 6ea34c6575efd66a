#include "script/DataTable.h"

#include <string_view>

#include "core/Cp932.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"

std::string ZDataTable::RowKey(int row) {
    if (row < 0 || row >= kRowCount) return std::string();
    return std::string(row < 5 ? "#DT" : "$DT") + static_cast<char>('0' + row);
}

void ZDataTable::SelectRow(const std::string& name, int row) {
    // A file that cannot be opened leaves the reader empty (the loader clears it).
    if (!name.empty()) m_File.Load(name, -1);
    const std::string key = RowKey(row);
    if (!key.empty()) m_File.SelectDefinition(key);
}

bool ZDataTable::NextNumber(int64_t& out) { return m_File.NextDefNumber(out, 0); }

bool ZDataTable::NextString(std::string& out) { return m_File.NextDefString(out, std::string()); }

void ZDataTable::Resume(const std::string& name, int row, int count) {
    SelectRow(name, row);
    // The count comes from a save file: past the row's end every read gives
    // the same default, so there is nothing more to skip.
    int64_t number = 0;
    std::string text;
    for (int i = 0; i < count; ++i)
        if (!(row > 4 ? NextString(text) : NextNumber(number))) break;
}

void ZDataTable::ReadCharMap(const std::string& name, std::vector<int64_t>& out) {
    // The map is read from a file of its own, so the selected row and its read
    // position (which a loaded game restores by counting) stay as they were.
    ZScriptFile map;
    if (name.empty()) map = m_File;
    else map.Load(name, -1);
    out.clear();
    struct Entry {
        std::string letter;  // one letter: one byte, or both bytes of a double-byte letter
        int64_t number = 0;
    };
    std::vector<Entry> entries;
    map.SelectDefinition("$DVL");
    std::string text;
    while (map.NextDefString(text, std::string())) {
        // An empty string keeps its place in the numbering but matches nothing.
        entries.push_back({text.substr(0, text.empty() ? 0 : cp932::CharLength(text, 0)), 0});
    }
    map.SelectDefinition("#DVN");
    int64_t number = 0;
    for (std::size_t i = 0; i < entries.size() && map.NextDefNumber(number, 0); ++i) entries[i].number = number;

    const std::string fileName = map.FileName();
    for (int i = 0; i < map.LineCount(); ++i) {
        const std::string row = map.LineText(i);
        if (row.size() <= 1 || row[0] != '>') continue;
        // The row is scanned in place, whatever its length.
        for (std::size_t at = 1; at < row.size();) {
            const std::size_t n = cp932::CharLength(row, at);
            const std::string_view letter(row.data() + at, n);
            at += n;
            const Entry* found = nullptr;
            for (const Entry& e : entries)
                if (e.letter == letter) {
                    found = &e;
                    break;
                }
            if (found) out.push_back(found->number);
            else CErrorLog::WriteText(fileName + JP("に定義されていない配列文字があった."));
        }
    }
}
