// Linked into every fuzz target: what the engine and its libraries would take
// from the machine is fixed before the first input, so a run depends on its
// inputs alone. The headless backend's clock moves only when told (the sound
// mixer, the movie player and the cursor would otherwise follow the wall
// clock); the random generators (the engine's, and that of temporary file
// names) start from fixed seeds; the wall clock in seconds (the save screen's
// time of day, the libraries' clock) reads a fixed date; and the descriptors
// the process inherited are closed, so the files it opens get the same numbers
// every time (under ctest -j a child inherits ctest's log and, by chance,
// pipes made for other tests at the same moment; the numbers reach the
// fuzzer's comparison tables and /proc/self/fd names).
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <memory>

#include "core/System.h"
#include "platform/CRand.h"
#include "platform/FileSystem.h"
#include "platform/Headless.h"
#include "platform/Platform.h"

// FFmpeg's codecs load Highway (libhwy), whose start-up code times the CPU's
// tick counter and keeps as many heap blocks as the samples it saw had
// distinct values. Every later heap address then moves by some bytes from
// run to run, and the fuzzer's comparison tables take in heap addresses
// (libstdc++ compares pointers as integers), so the mutations it tries would
// differ. The targets export this fixed answer in its place (see the link
// options); nothing in the engine times code with Highway.
namespace hwy::platform {
uint64_t TimerResolution() { return 32; }
}  // namespace hwy::platform

// The wall clock in seconds, for the libraries too (the targets export it, see
// the link options): fontconfig seeds the random levels of its cache list
// with it, so the sizes of those heap blocks, and with them every later heap
// address, would change from one second to the next; it also rechecks its
// font folders by it.
extern "C" std::time_t time(std::time_t* out) noexcept {
    constexpr std::time_t kFixed = 946728000;  // 2000-01-01 12:00 UTC
    if (out) *out = kFixed;
    return kFixed;
}

namespace {

// From the pre-init array: before any constructor has opened a file, so only
// what the process inherited is closed.
void CloseInheritedDescriptors() {
    if (close_range(3, ~0u, 0) != 0)
        for (int fd = 3; fd < 1024; ++fd) close(fd);
}

}  // namespace

__attribute__((section(".preinit_array"), used)) void (*const g_CloseInheritedDescriptors)() =
    &CloseInheritedDescriptors;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vld::SetBackend(std::make_unique<vld::HeadlessBackend>());
    g_System.Random.seed(1);
    vld::CSrand(1);
    // Their random letters reach the fuzzer's comparison tables.
    vld::SeedTemporaryNames(1);
    return 0;
}
