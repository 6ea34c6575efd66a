// Save data from outside: the block layout, then every member kind read from
// whatever blocks it holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/BoolArray.h"
#include "core/Serialize.h"
#include "script/Expression.h"

// Loads a block image, gathers the tag and id of up to 16 blocks, then opens each by that key and
// reads it with a changing sequence of member types. The first byte steers both the load and the
// sequence; the rest is the image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ZSerialize z;
    if (!z.LoadFromBytes(data + 1, size - 1, data[0] & 1 ? -1 : 0)) return 0;
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (size_t b = 0; b < z.BlockCount() && b < 16; ++b)
        if (z.Block(b).size() >= 2) keys.emplace_back(z.Block(b)[0], z.Block(b)[1]);
    z.SetMode(false);
    unsigned kind = data[0] >> 1;
    for (auto [tag, id] : keys) {
        // The tag is unpacked low byte first: 0x44434241 becomes "ABCD".
        char t[5] = {static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16),
                     static_cast<char>(tag >> 24), 0};
        if (!z.Start(t, static_cast<int32_t>(id))) continue;
        // The step limit ends the loop even if a read uses up no words.
        for (int step = 0; step < 64 && z.RemainingWords() > 0; ++step) {
            // A first byte of 7 gives kind 3, so the reads start with the bool, then the RECT.
            switch ((kind + step) % 10) {
            case 0: { uint32_t v; z.Set(v, "dw"); break; }
            case 1: { int32_t v; z.Set(v, "i"); break; }
            case 2: { std::string s; z.Set(s, "s"); break; }
            case 3: { bool b; z.Set(b, "b"); break; }
            case 4: { RECT r; z.Set(r, "r"); break; }
            case 5: { std::vector<int32_t> v; z.Set(&v, "vi"); break; }
            case 6: { std::vector<int64_t> v; z.Set(&v, "v64"); break; }
            case 7: { std::vector<std::string> v; z.Set(&v, "vs"); break; }
            case 8: { std::vector<ZValue> v; z.Set(&v, "vv"); break; }
            case 9: { ZBoolArray a; z.Set(&a, "bits"); break; }
            }
        }
        z.End();
    }
    return 0;
}
