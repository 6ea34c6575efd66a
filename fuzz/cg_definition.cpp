// Image specs and the CG keys of a definition file on random bytes: the
// first line is a spec applied to a range of images, the rest a .zan file
// whose $CGF, #DIV, #UNT, #RNG, #ALL, #EFC, #POS, #SFT and #ALN lines are
// read into a cell control.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/System.h"
#include "fuzz/FuzzSetup.h"
#include "layer/CellControl.h"
#include "layer/ImageSource.h"
#include "platform/DebugWindow.h"
#include "script/ScriptFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSmallScreen(16, 12);
    const std::string_view bytes = FuzzBytes(data, size);
    const size_t eol = bytes.find('\n');
    const std::string spec(bytes.substr(0, eol));
    ZScriptFile file;
    file.LoadFromMemory("fuzz\\a.zan", eol == std::string_view::npos ? std::string_view() : bytes.substr(eol + 1));
    // Large solid planes by the thousand are the memory's limit, not the
    // readers': such inputs are left out.
    auto small = [](const std::string& s) {
        ZImageSpec parsed;
        ParseImageSpec(s, parsed);
        return !parsed.m_Solid || int64_t{parsed.m_SolidWidth} * parsed.m_SolidHeight <= 64 * 64;
    };
    if (!small(spec)) return 0;
    file.SelectDefinition("$CGF");
    for (std::string value; file.NextDefString(value, std::string());)
        if (!small(value)) return 0;

    ZCellControl cells;
    cells.AddCgs(4, 0);
    ApplyImageSpec(1, 3, spec, cells);
    ApplyImageSpec(-1, 2, spec, cells);
    cells.FreeCgs();

    LoadCgDefinition(file, cells, static_cast<int>(size % 3));
    for (int cg = 0; cg < cells.CgCount(); ++cg) {
        int w = 0, h = 0;
        cells.GetCgSize(cg, &w, &h);
    }
    return 0;
}
