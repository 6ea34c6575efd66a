// The CR LF line readers over a block of outside data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ResourceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZResourceFile f;
    f.ReadMemory(data, static_cast<uint32_t>(size));
    std::string line;
    size_t total = 0;
    while (f.ReadTextLine(line) == 0) total += line.size() + 2;
    if (total < size) __builtin_trap();
    f.Rewind();
    // Capacity 1 holds no byte, so such a reader would never advance.
    char buf[7];
    while (f.ReadTextLine(buf, static_cast<int>(size % 6) + 2) != 1) {
    }
    char quoted[4096 + 256];
    f.Rewind();
    if (size <= 4096)
        while (f.ReadQuotedBlock(quoted, 256) == 0) {
        }
    return 0;
}
