// Compiles random CR LF lines as command lines and evaluates their arguments
// on a store with a few declared variables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Log.h"
#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"
#include "script/Compiler.h"
#include "script/Variables.h"

// Splits the input at CR LF, compiles each piece and traps unless evaluation yields exactly one
// value per compiled argument; one store serves all lines of an input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLog();
    ZVariableStore store;
    store.DefineWork("#a", 4);
    store.DefineWork("#i", 1);
    store.DefineWork("$s", 2);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t i = 0;
    // With <=, text ending in CR LF still gives a last empty line: for "ab\r\n", i goes 0, 4, then
    // 6, which ends the loop.
    while (i <= text.size()) {
        std::size_t e = text.find("\r\n", i);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(i, e - i);
        // An empty line stays empty, so that case reaches the compiler too.
        if (!line.empty() && line[0] != '@' && line[0] != ':') line.insert(0, "@");
        ZScriptLine compiled;
        CompileLine(line, 1, compiled);
        std::vector<ZValue> values;
        CompileArguments(compiled, store, values);
        if (values.size() != compiled.Args().size()) __builtin_trap();
        i = e + 2;
    }
    FuzzForgetLog();
    return 0;
}
