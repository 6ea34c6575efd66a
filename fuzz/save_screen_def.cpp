// Save-screen definitions from outside: the keys read into the layout, then
// the buttons it makes put on cells with their keypad neighbours set.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/System.h"
#include "fuzz/FuzzSetup.h"
#include "layer/CellControl.h"
#include "layer/SaveScreenDef.h"
#include "platform/DebugWindow.h"
#include "script/ScriptFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNoDebugWindow();
    ZScriptFile file;
    FuzzLoadDefinition(file, "fuzz\\Game.ZSV", data, size);
    ZZsvDefinition def;
    ReadSaveScreenDefinition(file, def, 64, 48);
    ZCellControl cells;
    const int buttons = 1 + static_cast<int>(def.m_PageButtons.size() + def.m_SlotButtons.size()) + 8;
    cells.AddCells(buttons, 0);
    int cell = 0;
    cells.SetButton(cell++, &def.m_ReturnButton);
    for (const auto& b : def.m_PageButtons) cells.SetButton(cell++, &b);
    for (const auto& b : def.m_SlotButtons) cells.SetButton(cell++, &b);
    for (const auto& b : def.m_OkButtons) cells.SetButton(cell++, &b);
    for (const auto& b : def.m_CancelButtons) cells.SetButton(cell++, &b);
    for (int page = 0; page < def.m_PageCount && page < 4; ++page) SetupSaveScreenNavigation(cells, def, page);
    return 0;
}
