// The cursor-file reader (.cur, .ico, .ani) on outside bytes. Whatever it
// accepts must be usable as it is: sizes in range, pixel counts that match,
// hotspots inside the picture and steps that name an image.
#include <cstddef>
#include <cstdint>

#include "core/CursorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZCursorData cursor;
    if (DecodeCursorFile(data, size, cursor) != kCursorOk) {
        if (!cursor.images.empty() || !cursor.steps.empty()) __builtin_trap();
        return 0;
    }
    if (cursor.images.empty() || cursor.images.size() > kCursorMaxFrames || cursor.steps.size() > kCursorMaxSteps)
        __builtin_trap();
    for (const vld::CursorImage& image : cursor.images) {
        if (image.width <= 0 || image.height <= 0 || image.width > kCursorMaxSide || image.height > kCursorMaxSide ||
            image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) ||
            image.hotX < 0 || image.hotX >= image.width || image.hotY < 0 || image.hotY >= image.height)
            __builtin_trap();
    }
    for (const ZCursorStep& step : cursor.steps)
        if (step.image >= cursor.images.size() || step.durationMs <= 0) __builtin_trap();
    return 0;
}
