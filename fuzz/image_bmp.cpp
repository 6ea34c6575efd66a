// The BMP reader on outside bytes.
#include "core/Image.h"
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageDecoder(DecodeBmp, data, size);
}
