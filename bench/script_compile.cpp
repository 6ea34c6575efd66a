// Compile time and memory of a script's command lines: a script of many
// lines of one kind is loaded from memory through the engine's line compiler,
// as the player loads a scenario script. bytes_per_line is the heap the
// loaded file holds per source line (the allocator's count, so it is exact in
// a Release build and under AddressSanitizer alike); text_bytes_per_line is
// what the line's text takes in the file, CR LF included. run_line times the
// run-time evaluation of the loaded lines' arguments.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VLD_BENCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLD_BENCH_ASAN 1
#endif
#endif
#ifdef VLD_BENCH_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include "script/Compiler.h"
#include "script/ScriptFile.h"
#include "script/Variables.h"

namespace {

// Heap bytes in use by the whole process.
int64_t HeapInUse() {
#ifdef VLD_BENCH_ASAN
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<int64_t>(m.uordblks + m.hblkhd);
#endif
}

constexpr int kLines = 100000;

// The kinds of line a script is made of, one per benchmark argument.
const char* const kLineKinds[] = {
    "@CFM #i = #i + 1",                     // an assignment evaluated on every run
    "@CWT 100",                             // one constant, folded at load
    "@LLP 1, 0, 0, \"bg\\room.png\"",       // four constants
    "@CIF #i > 3 & $s == \"yes\", \":abc\"",  // a condition and a target
    "@LPA 1,2,3,4,5,6,7,8,9,10,11",         // the most arguments a signature takes
    "Message text of a typical length in a window.&",  // one message line each
};

std::string ScriptOf(int kind) {
    const std::string line = std::string(kLineKinds[kind]) + "\r\n";
    std::string script;
    script.reserve(line.size() * kLines);
    for (int i = 0; i < kLines; ++i) script += line;
    return script;
}

// Every line kind compiles without a message, so nothing but the compiling is timed.
void Setup() {
    InstallLineCompiler();
}

void BM_CompileScript(benchmark::State& state) {
    Setup();
    const int kind = static_cast<int>(state.range(0));
    const std::string script = ScriptOf(kind);
    int64_t held = 0;
    for (auto _ : state) {
        const int64_t before = HeapInUse();
        ZScriptFile file;
        file.LoadFromMemory("bench.zsn", script);
        held = HeapInUse() - before;
        if (file.LineCount() != kLines) state.SkipWithError("the script did not load whole");
        benchmark::DoNotOptimize(file.LineCount());
    }
    state.SetLabel(kLineKinds[kind]);
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["bytes_per_line"] = static_cast<double>(held) / kLines;
    state.counters["text_bytes_per_line"] = static_cast<double>(script.size()) / kLines;
}

void BM_RunLine(benchmark::State& state) {
    Setup();
    const int kind = static_cast<int>(state.range(0));
    ZScriptFile file;
    file.LoadFromMemory("bench.zsn", ScriptOf(kind).substr(0, (std::string(kLineKinds[kind]).size() + 2) * 1000));
    ZVariableStore store;
    store.DefineWork("#i", 1);
    store.DefineWork("$s", 1);
    int i = 0;
    for (auto _ : state) {
        file.EvaluateLineArguments(i, store);
        benchmark::DoNotOptimize(file.Argument.data());
        if (++i == file.LineCount()) i = 0;
    }
    state.SetLabel(kLineKinds[kind]);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_CompileScript)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLine)->DenseRange(0, 5);

BENCHMARK_MAIN();
