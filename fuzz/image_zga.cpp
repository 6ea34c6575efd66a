// The .zga reader on outside bytes, through the whole load (key, flags).
#include <cstddef>
#include <cstdint>

#include "core/Image.h"
#include "core/Log.h"
#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLog().Clear();
    CSurface32 s;
    if (LoadImageFromMemory(s, data, size, true) == 0 && (s.Width() <= 0 || !s.HasAlpha())) __builtin_trap();
    return 0;
}
