/*
 * Each draw advances one shared 32-bit state, which reseeding overwrites, and returns 15 of its
 * bits.
 */
#include "platform/CRand.h"

namespace vld {
namespace {

uint32_t g_RandState = 1;

}  // namespace

int CRand() {
    // Unsigned arithmetic wraps at 32 bits. From state 1 this gives 2745024, so the first draw is
    // 41.
    g_RandState = g_RandState * 214013u + 2531011u;
    return static_cast<int>((g_RandState >> 16) & 0x7FFFu);
}

void CSrand(uint32_t seed) { g_RandState = seed; }

}  // namespace vld
