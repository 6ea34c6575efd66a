// A progress-bar definition on random bytes: its bars, indicators and CG
// keys, then every bar shown, set to a spread of values and hidden.
#include <cstddef>
#include <cstdint>

#include "fuzz/LayerKindFuzz.h"
#include "layer/ProgressBar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzLayerKind<ZZpbFile> fuzz(data, size, "b.zpb");
    ZCellControl& cells = fuzz.cells;
    ZZpbFile& bars = fuzz.content;
    const int count = static_cast<int>(bars.Bars().size());
    for (int i = -1; i <= count && i < 8; ++i) {
        bars.ShowBar(i, i, -i);
        for (int64_t v : {INT64_MIN, int64_t{-1}, int64_t{0}, int64_t{5000000000}, INT64_MAX}) bars.SetBarValue(i, v);
        cells.UpdateCells();
        bars.HideBar(i);
    }
    return 0;
}
