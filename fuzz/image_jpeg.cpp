// The JPEG reader on outside bytes; the pixel limit keeps each run short.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedImage img;
    std::string why;
    if (DecodeJpeg(data, size, img, &why, 1u << 20) == 0 &&
        img.pixels.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height))
        __builtin_trap();
    return 0;
}
