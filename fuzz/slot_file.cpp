// Slot files from outside: the first byte picks the quick slot or a numbered
// one, the rest is the file. The header and its images are checked, the blocks
// parsed, and a parsed game is read back into the system state and variables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/SaveSlots.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "fuzz/FuzzSetup.h"
#include "layer/SaveScreen.h"
#include "platform/DebugWindow.h"
#include "script/Variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool host = [] {
        FuzzNoDebugWindow();
        g_VariableStore = new ZVariableStore;
        return true;
    }();
    (void)host;
    if (size < 1) return 0;
    const int slot = data[0] & 1 ? 1 + data[0] % 99 : 0;
    ZZsvSlotHeader header;
    if (header.Read(data + 1, size - 1)) (void)header.PixelEnd();
    ZSerialize parsed;
    if (!ZSaveSlots::ParseSlotImage(slot, data + 1, size - 1, parsed)) return 0;
    g_System.LoadState(parsed);
    g_VariableStore->LoadState(parsed);
    return 0;
}
