// Reads random bytes as a read-marks file, then uses and saves what was read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Log.h"
#include "core/Serialize.h"
#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"
#include "platform/ErrorLog.h"
#include "script/PassedLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLog();
    ZSerialize s;
    if (!s.LoadFromBytes(data, size, 0)) return 0;
    ZPassedLine marks;
    marks.Register("kept.zsn", 3);
    const bool loaded = marks.LoadBlock(s);
    // A failed load must leave the earlier registration as it was: one file with three marks.
    if (!loaded && (marks.FileCount() != 1 || marks.Marks(0).Size() != 3)) __builtin_trap();
    for (int i = 0; i < marks.FileCount(); ++i) {
        const int bits = marks.Marks(i).Size();
        // With no marks this passes -1, which SetPassed has to tolerate.
        marks.SetPassed(i, bits - 1);
        if (bits > 0 && !marks.IsPassed(i, bits - 1)) __builtin_trap();
        // The index one past the last mark must read as not passed.
        if (marks.IsPassed(i, bits)) __builtin_trap();
        // Registering a known name again must find an existing entry; a lower index than i is
        // allowed because names may repeat.
        if (marks.Register(marks.RegisteredName(i), bits) > i) __builtin_trap();
    }
    ZSerialize out;
    marks.SaveBlock(out);
    std::vector<uint8_t> image;
    out.BuildImage(image);
    FuzzForgetLog();
    return 0;
}
