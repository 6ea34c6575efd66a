// A counter definition on random bytes: its CG keys, number formats with
// their conditions and placed counters, then values, shows, hides, moves and
// dynamic items driven over a few frames.
#include <cstddef>
#include <cstdint>

#include "core/System.h"
#include "fuzz/FuzzFolder.h"
#include "layer/CellControl.h"
#include "layer/Counter.h"
#include "platform/DebugWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As in full screen, errors open no debug window.
    static const bool host = [] {
        vld::SetDebugWindowHost({nullptr, [] { return true; }});
        g_System.ScreenWidth = 16;
        g_System.ScreenHeight = 12;
        return true;
    }();
    (void)host;
    FuzzPut("c.zct", data, size);
    ZCellControl cells;
    ZZctFile counters;
    counters.SetCellControl(&cells);
    counters.Load("c.zct");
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
