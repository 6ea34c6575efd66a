// One run of a picture decoder on outside bytes; the pixel limit keeps each
// run short. A decoded image must hold exactly width x height pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ImageDecode.h"

using ImageDecoder = int (*)(const uint8_t*, size_t, DecodedImage&, std::string*, uint64_t);

inline int FuzzImageDecoder(ImageDecoder decode, const uint8_t* data, size_t size) {
    DecodedImage img;
    std::string why;
    if (decode(data, size, img, &why, 1u << 20) == 0 &&
        img.pixels.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height))
        __builtin_trap();
    return 0;
}
