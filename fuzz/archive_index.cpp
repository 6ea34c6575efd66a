// Archive tables from outside data: the index parser, then the lookup and
// member reads through a file.
#include <cstddef>
#include <cstdint>

#include "core/Archive.h"
#include "fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZArchiveIndex index;
    if (index.Parse(data, size) != 0) return 0;
    FuzzPut("arc.dat", data, size);
    ForgetArchiveCache();
    size_t n = 0;
    for (const auto& e : index.Entries()) {
        if (++n > 8) break;
        ZResourceFile f;
        if (f.Read("arc/" + e.name) == 0) {
            std::string line;
            while (f.ReadTextLine(line) == 0) {
            }
        }
    }
    return 0;
}
