// The numbered transition effects (modes 1 to 72). Each draws the part of
// the source (the new picture) that its phase shows over the destination
// (the old picture): phase 0 or less draws nothing, 256 or more the whole
// source; in between the effect's pieces, each drawn with the blit kind
// (0 copy, 1 keyed copy, 2 constant alpha, 3 per-pixel alpha; BltKind) at
// its own position plus (x, y), clipped to the optional clip rectangle.
// The effects keep no state between calls but the shared random table, so
// a phase gives the same picture at every call unless the effect draws
// random numbers itself (modes 10 to 16 and 26).
#pragma once
#include <array>
#include <cstdint>

#include "platform/Surface32.h"

using TransitionBlit = int (*)(CSurface32& dst, const CSurface32& src, int x, int y, int phase, int kind,
                               int alpha, const VRect* clip);

inline constexpr int kTransTableSize = 100;
using ZTransitionTable = std::array<TransitionBlit, kTransTableSize>;

// Entry m := the effect of mode m for m = 1 to 72; the others empty.
void RegisterTransitions(ZTransitionTable& table);

// The 256 random bytes the scattering effects share: built on first use
// from the C runtime generator seeded with 0 (which restarts its sequence).
const uint8_t* TransRandomTable();
