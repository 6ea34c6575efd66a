// A multi-animation file on random bytes (its CG keys and animation scripts),
// with items set up from the first bytes and driven for some frames.
#include <cstddef>
#include <cstdint>

#include "fuzz/LayerKindFuzz.h"
#include "layer/MultiAnime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    FuzzLayerKind<ZZmbFile> fuzz(data + 8, size - 8, "m.zmb");
    ZZmbFile& layer = fuzz.content;
    const auto s = [&](int i) { return static_cast<int>(static_cast<int8_t>(data[i])); };
    layer.SetupAnimeItem(s(0) & 7, s(1), s(2), s(3) % 32, s(4));
    layer.SetCellCount(s(5) & 7);
    for (int frame = 0; frame < 12; ++frame) {
        const int item = (s(6) + frame) & 7;
        switch ((s(7) + frame) % 10) {
        case 0: layer.PlayAnime(item, frame); break;
        case 1: layer.SetAnimePos(item, frame, -frame); break;
        case 2: layer.SetCellSize(item, frame, frame); break;
        case 3: layer.QueueAnime(item, s(frame % 8)); break;
        case 4: layer.SetupAnimeItem(item, s(1) + frame, s(2), s(3) % 32 - frame, frame & 1); break;
        default: layer.QueueEvent(item, s(frame % 8) % 12, s(1), s(2), s(3)); break;
        }
        layer.Update();
        fuzz.cells.UpdateCells();
        layer.IsAnimeRunning(item);
    }
    return 0;
}
