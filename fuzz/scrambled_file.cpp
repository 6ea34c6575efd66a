// Scrambled files read from disk, scrambled again and read back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Archive.h"
#include "fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPut("s.bin", data, size);
    ZResourceFile f;
    if (f.Read("s.bin") != 0) return 0;
    // Copied before ScrambleData, so the comparison below rests on the bytes as first read.
    std::string plain(reinterpret_cast<const char*>(f.GetData()), f.GetSize());
    if (f.ScrambleData() == 0 && f.SaveTo("t.bin") == 0) {
        ZResourceFile g;
        // Once scrambling and saving succeed, reading back must give the same size and bytes; a
        // failure of either just ends the run.
        if (g.Read("t.bin") != 0 || g.GetSize() != plain.size() ||
            std::memcmp(g.GetData(), plain.data(), plain.size()) != 0)
            __builtin_trap();
    }
    return 0;
}
