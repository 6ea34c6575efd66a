// A static-text definition on random bytes: its $STT, #STP and #STH lines
// read into a string list on a cell control, cells made for the strings, and
// two redraws with a move between them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/System.h"
#include "fuzz/FuzzSetup.h"
#include "layer/CellControl.h"
#include "platform/DebugWindow.h"
#include "script/ScriptFile.h"
#include "text/StaticText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSmallScreen(64, 32);
    ZScriptFile file;
    FuzzLoadDefinition(file, "fuzz\\a.zst", data, size);
    ZCellControl cells;
    ZStaticStringList list;
    list.Attach(&cells);
    LoadStaticTextDefinition(file, list);
    list.AllocateDrawNumbers(list.Count());
    list.RedrawAll();
    for (int i = 0; i < list.Count(); ++i) list.SetPosition(i, i, -i);
    list.RedrawAll();
    return 0;
}
