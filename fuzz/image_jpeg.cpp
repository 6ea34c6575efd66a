// The JPEG reader on outside bytes.
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageDecoder(DecodeJpeg, data, size);
}
