// The C runtime's rand/srand, with the Windows runtime's constants, so that
// tables built from a fixed seed come out the same as in the original
// player: x := x * 214013 + 2531011, rand := (x >> 16) & 0x7FFF.
// One engine-wide sequence (main thread only), seeded with 1 at start as the
// runtime is.
#pragma once
#include <cstdint>

namespace vld {

// 0 to 32767.
int CRand();
void CSrand(uint32_t seed);

}  // namespace vld
