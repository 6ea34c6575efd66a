// The line-file loader on random bytes: lines of every kind, definition
// values, labels and message blocks, then every accessor and a full run of
// fetches. The first byte picks the file's extension (read marks or not).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"
#include "script/ScriptFile.h"

namespace {

// Traps when asked about a file index other than 0 or a line outside the last registered count.
// Register answers 0 for every name, so 0 is the one valid index.
class Marks : public ZReadMarks {
public:
    int Register(const std::string&, int lineCount) override {
        m_Count = lineCount;
        return 0;
    }
    bool IsPassed(int index, int line) override {
        Check(index == 0 && line >= 0 && line < m_Count);
        return m_Passed.count(line) != 0;
    }
    void SetPassed(int, int line) override { m_Passed.insert(line); }
    static void Check(bool ok) {
        if (!ok) __builtin_trap();
    }

private:
    int m_Count = 0;
    std::set<int> m_Passed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNoDebugWindow();
    if (size == 0) return 0;
    static Marks marks;
    SetScriptReadMarks(&marks);
    // Bit 0 picks the extension and the other seven bits go to the loader as its third argument: a
    // first byte of 7 gives a.zsn and 3.
    const std::string name = (data[0] & 1) ? "fuzz\\a.zsn" : "fuzz\\a.zan";
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    ZScriptFile f;
    f.LoadFromMemory(name, bytes, data[0] >> 1);
    for (const char* key : {"#DIV", "$CGF", "#POS", "$MNS", "#A=1", "#"}) {
        f.SelectDefinition(key);
        int64_t n[3];
        std::string s[2];
        while (f.ReadDefNumbers(n, 3) == 0) {}
        // The number reads ran until they failed, so the key is selected again before the string
        // reads.
        f.SelectDefinition(key);
        while (f.ReadDefStrings(s, 2) == 0) {}
    }
    // Runs from -1 to LineCount() itself, so both accessors also get an index just outside each
    // end.
    for (int i = -1; i <= f.LineCount(); ++i) {
        f.LineCommand(i);
        f.LineText(i);
    }
    f.FindNumberedLabel(static_cast<int>(size % 4000));
    ZScriptFile copy = f;
    copy.Rewind();
    ZNoVariables store;
    int command = 0, index = 0;
    bool read = false;
    // Fetching can stop before m_End is set, so it is resumed, with four passes at most.
    for (int step = 0; step < 4 && !copy.m_End; ++step)
        while (copy.FetchNextLine(command, index, &read)) copy.EvaluateLineArguments(index, store);
    SetScriptReadMarks(nullptr);
    return 0;
}
