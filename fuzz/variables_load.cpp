// Reads random save data as the variables of a save slot and as a
// game-variables file, then saves what was read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Log.h"
#include "core/Serialize.h"
#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"
#include "platform/ErrorLog.h"
#include "script/Variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLog();
    ZSerialize s;
    if (!s.LoadFromBytes(data, size, 0)) return 0;
    ZVariableStore store;
    store.DefineGame("#g", 3);
    store.LoadGameScope(s);
    store.LoadState(s);
    if (store.LocalScopeCount() < 1) __builtin_trap();
    ZSerialize out;
    store.SaveState(out);
    store.SaveGameScope(out);
    std::vector<uint8_t> image;
    out.BuildImage(image);
    FuzzForgetLog();
    return 0;
}
