// The data-table reader on a random table file: every row read to its end,
// then the character map.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"
#include "platform/ErrorLog.h"
#include "script/DataTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNoDebugWindow();
    FuzzPut("t.dat", data, size);
    ZDataTable table;
    for (int row = -1; row <= ZDataTable::kRowCount; ++row) {
        table.SelectRow(row == 3 ? "" : "t.dat", row);
        int64_t n = 0;
        std::string s;
        // Every read either gives a value or ends the row; none goes on forever.
        for (std::size_t i = 0; i <= size && table.NextNumber(n); ++i)
            if (i == size) __builtin_trap();
        for (std::size_t i = 0; i <= size && table.NextString(s); ++i)
            if (i == size) __builtin_trap();
    }
    table.SelectRow("t.dat", 1);
    int64_t first = 0;
    const bool had = table.NextNumber(first);
    std::vector<int64_t> out;
    table.ReadCharMap("t.dat", out);
    // At most one number per byte of the file.
    if (out.size() > size) __builtin_trap();
    table.ReadCharMap("", out);
    // The map leaves the row's position alone.
    table.SelectRow("", 1);
    int64_t again = 0;
    if (table.NextNumber(again) != had || again != first) __builtin_trap();
    CErrorLog::Clear();
    return 0;
}
