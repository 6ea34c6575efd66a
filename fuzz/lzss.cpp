// The LZSS decoder: the first two bytes give the output size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t outSize = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8);
    std::vector<uint8_t> out(outSize);
    LzssDecode(data + 2, size - 2, out.data(), outSize);
    return 0;
}
