// ZDataTable: the executor's reader of a script's data tables. A table file
// is a line file whose definition lines #DT0..#DT4 hold lists of numbers and
// $DT5..$DT9 lists of strings; its character map turns rows of characters
// (message lines beginning with '>') into numbers through $DVL (the
// characters) and #DVN (their numbers).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/ScriptFile.h"

class ZDataTable {
public:
    static constexpr int kRowCount = 10;
    // The definition key of a list: "#DT0".."#DT4", "$DT5".."$DT9"; "" for
    // any other row.
    static std::string RowKey(int row);

    // A non-empty name is loaded (every time, also when it is the file loaded
    // last); an empty one keeps the file loaded last. Row 0..9 is selected and
    // read from its first value; another row leaves the selection as it was.
    void SelectRow(const std::string& name, int row);
    // The next value of the selected row; 0 / "" and false past its end, on
    // a row of the other kind, or when nothing is selected.
    bool NextNumber(int64_t& out);
    bool NextString(std::string& out);

    // Selects the row again and skips count of its values (strings for rows
    // above 4, numbers otherwise), so that a loaded game reads on where it
    // stood. The skipping stops at the row's end.
    void Resume(const std::string& name, int row, int count);

    // The numbers of the character map of file name (of the file loaded last
    // when name is empty), row after row. The selected row and its position
    // are left alone. A character without an entry goes to the kit's error
    // log and adds nothing.
    void ReadCharMap(const std::string& name, std::vector<int64_t>& out);

    const ZScriptFile& File() const { return m_File; }

private:
    ZScriptFile m_File;
};
