// A counter definition on random bytes: its CG keys, number formats with
// their conditions and placed counters, then values, shows, hides, moves and
// dynamic items driven over a few frames.
#include <cstddef>
#include <cstdint>

#include "fuzz/LayerKindFuzz.h"
#include "layer/Counter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzLayerKind<ZZctFile> fuzz(data, size, "c.zct");
    ZCellControl& cells = fuzz.cells;
    ZZctFile& counters = fuzz.content;
    const int formats = static_cast<int>(counters.Formats().size());
    for (int f = -1; f <= formats && f < 4; ++f) {
        counters.SetCounterFormat(f + 1, f);
        counters.SetCounterValue(f + 1, int64_t{f} * 123456789);
        counters.ShowCounter(f + 1);
        counters.SetDefCounterValue(f + 1, -int64_t{f} * 98765432100);
        counters.MoveCounter(f + 1, f, -f);
        counters.AddDynCounter(f, f, f, int64_t{f} << 40);
        counters.AddDynAnime(f, 0, 0);
    }
    counters.ShowDefCounter(-1);
    for (int frame = 0; frame < 3; ++frame) {
        counters.Update();
        cells.UpdateCells();
    }
    counters.HideCounter(-1);
    counters.HideDefCounter(0);
    counters.ClearDynItems();
    return 0;
}
