#include "script/DataTableCommands.h"

#include <vector>

#include "script/ScriptRunner.h"

namespace {

// @FDF file, row: selects the row and counts its reads from 0.
void Cmd_FDF(ZScriptRunner& r) {
    r.ZdtFName = r.GetArgString(0);
    r.ZdtCallNum = r.GetArgInt(1);
    r.ZdtCnt = 0;
    r.m_DataTable.SelectRow(r.ZdtFName, r.ZdtCallNum);
}

// @FDN var, ...: the next values of the selected row, one per variable, when
// the first variable is of the row's kind.
void Cmd_FDN(ZScriptRunner& r) {
    if (r.ZdtFName.empty()) return;
    const int count = r.ArgCount();
    const char kind = r.Arg(0).Kind();
    if (kind == '#' && r.ZdtCallNum < 5) {
        r.ZdtCnt += count;
        for (int i = 0; i < count; ++i) {
            int64_t value = 0;
            r.m_DataTable.NextNumber(value);
            r.Variables().SetNumber(r.Arg(i), value);
        }
    } else if (kind == '$' && r.ZdtCallNum >= 5) {
        r.ZdtCnt += count;
        for (int i = 0; i < count; ++i) {
            std::string value;
            r.m_DataTable.NextString(value);
            r.Variables().SetString(r.Arg(i), value);
        }
    }
}

// @FRA file, #array[start]: the character map's numbers into the array.
void Cmd_FRA(ZScriptRunner& r) {
    if (r.ZdtFName.empty()) return;
    std::vector<int64_t> numbers;
    r.m_DataTable.ReadCharMap(r.GetArgString(0), numbers);
    r.Variables().SetNumbers(r.Arg(1), numbers);
}

}  // namespace

void RegisterDataTableCommands(ZScriptRunner& r) {
    r.SetHandler("FDF", Cmd_FDF);
    r.SetHandler("FDN", Cmd_FDN);
    r.SetHandler("FRA", Cmd_FRA);
}
