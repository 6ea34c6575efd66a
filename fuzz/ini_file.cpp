// Key=value files from outside data: read, set, remove.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IniFile.h"
#include "fuzz/FuzzFolder.h"

// The key comes from the first line read, up to its '=' or whole if it has none, so the lookups
// can hit. Size mod 3 then picks the change: 7 bytes remove the key, 8 change nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPut("f.ini", data, size);
    ZIniFile::Lines lines;
    if (!ZIniFile::Load("f.ini", lines)) return 0;
    std::string key = lines.empty() ? "K" : lines[0].substr(0, lines[0].find('='));
    std::string v;
    int64_t fixed = 0;
    int32_t i = 0;
    ZIniFile::GetString("f.ini", key, v);
    ZIniFile::GetFixed("f.ini", key, fixed);
    ZIniFile::GetInt("f.ini", key, i);
    if (size % 3 == 0) ZIniFile::SetString("f.ini", key, v + "x");
    if (size % 3 == 1) ZIniFile::RemoveKey("f.ini", key);
    return 0;
}
