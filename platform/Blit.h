// The kit's blitters on 32-bit surfaces (platform/Surface32.h).
//
// Every blit draws the source rectangle of a source surface at (x, y) of the
// destination, optionally stretched to a destination size, clipped to the
// destination surface and to an optional clip rectangle (destination
// coordinates). A source rectangle reaching outside the source surface is cut
// to it (the destination position moves with the cut, so what is drawn stays
// where it would have been). Source and destination may be the same surface.
//
// Arithmetic (per colour channel c of blue, green, red; s source, d
// destination, all bytes; ">> 8" is a shift of a non-negative value):
//   copy            d := s (all four bytes)
//   keyed copy      as copy, pixels whose low 24 bits equal the source's
//                   colour key are skipped (a source without a key skips none;
//                   this holds for every keyed blit)
//   blend (D, S)    c := min(255, (s*S + d*D) >> 8), S and D the per-channel
//                   bytes of two 0x00RRGGBB factors
//   add             c := min(255, d + s)
//   subtract        c := max(0, d - s)
//   alpha           w := a + (a == 255 ? 1 : 0) with a the source alpha byte
//                   (so 0 keeps d and 255 gives s exactly);
//                   c := (s*w + d*(256 - w)) >> 8;
//                   white over black at alpha 128 gives 127
//   alpha (D, S)    t := the blend (D, S) of s over d, then the alpha blit of
//                   t over d with the source pixel's alpha
// Every blit but the copies keeps the destination's alpha byte; the copies
// write the source's. The alpha blits use the alpha bytes whether or not the
// source has the has-alpha flag: choosing the blit is the caller's business
// (BltKind does it the kit's way).
//
// Stretching is nearest-neighbour from the unclipped destination rectangle
// R = (x, y, x + width, y + height): destination column X takes source column
// src.left + (X - R.left) * srcWidth / width (integer division), rows alike.
// So drawing a stretched picture piecewise through several clip rectangles
// gives exactly the pixels of one unclipped draw.
#pragma once
#include <cstdint>

#include "platform/Surface32.h"

enum class BltOp : uint8_t {
    Copy,
    KeyCopy,
    Blend,
    KeyBlend,
    Add,
    KeyAdd,
    Sub,
    KeySub,
    Alpha,
    AlphaFactors,
};
inline constexpr int kBltOpCount = 10;

struct BltOptions {
    const VRect* source = nullptr;  // rectangle of the source; whole source when null
    int width = -1;                 // destination size; negative: the source
    int height = -1;                //   rectangle's size (no stretching)
    const VRect* clip = nullptr;    // destination clip; none when null
    uint32_t factorD = 0;           // blend factors, 0x00RRGGBB bytes 0..255
    uint32_t factorS = 0;
};

// The one entry point; the named forms below only fill the options.
void Blt(CSurface32& dst, int x, int y, const CSurface32& src, BltOp op, const BltOptions& opt = {});

inline void BltCopy(CSurface32& dst, int x, int y, const CSurface32& src, const BltOptions& opt = {}) {
    Blt(dst, x, y, src, BltOp::Copy, opt);
}
inline void BltKeyCopy(CSurface32& dst, int x, int y, const CSurface32& src, const BltOptions& opt = {}) {
    Blt(dst, x, y, src, BltOp::KeyCopy, opt);
}
inline void BltAdd(CSurface32& dst, int x, int y, const CSurface32& src, const BltOptions& opt = {}) {
    Blt(dst, x, y, src, BltOp::Add, opt);
}
inline void BltKeyAdd(CSurface32& dst, int x, int y, const CSurface32& src, const BltOptions& opt = {}) {
    Blt(dst, x, y, src, BltOp::KeyAdd, opt);
}
inline void BltSub(CSurface32& dst, int x, int y, const CSurface32& src, const BltOptions& opt = {}) {
    Blt(dst, x, y, src, BltOp::Sub, opt);
}
inline void BltKeySub(CSurface32& dst, int x, int y, const CSurface32& src, const BltOptions& opt = {}) {
    Blt(dst, x, y, src, BltOp::KeySub, opt);
}
inline void BltAlpha(CSurface32& dst, int x, int y, const CSurface32& src, const BltOptions& opt = {}) {
    Blt(dst, x, y, src, BltOp::Alpha, opt);
}
// The factor forms take the factors as arguments (they override opt's).
void BltBlend(CSurface32& dst, int x, int y, const CSurface32& src, uint32_t factorD, uint32_t factorS,
              BltOptions opt = {});
void BltKeyBlend(CSurface32& dst, int x, int y, const CSurface32& src, uint32_t factorD, uint32_t factorS,
                 BltOptions opt = {});
void BltAlphaFactors(CSurface32& dst, int x, int y, const CSurface32& src, uint32_t factorD,
                     uint32_t factorS, BltOptions opt = {});

// The transitions' blit kinds: 0 copy, 1 keyed copy, 2 blend with the
// constant alpha (factors 255 - alpha for the destination, alpha for the
// source, alpha clamped to 0..255), 3 the alpha blit when the source has
// alpha, else the keyed copy. Other kinds draw nothing.
void BltKind(CSurface32& dst, int x, int y, const CSurface32& src, int kind, int alpha,
             const BltOptions& opt = {});

// The quadrilateral copy: the source rectangle (whole source when null) is
// mapped onto the quadrilateral with the corners top-left, top-right,
// bottom-left, bottom-right (destination pixel-edge coordinates), by the
// bilinear map of the unit square onto it; each destination pixel whose
// centre lies inside takes the source pixel under its inverse image
// (nearest). A quadrilateral without area draws nothing. Clipped to the clip
// and the destination. Corners given in mirrored order mirror the picture.
struct VPoint {
    int x = 0, y = 0;
};
void BltQuad(CSurface32& dst, const CSurface32& src, const VRect* source, const VPoint corners[4],
             const VRect* clip = nullptr);

// Operations on a rectangle of one surface, clipped to it. Fill writes all
// four bytes (CSurface32::Fill); the others keep the alpha byte.
void FillRect(CSurface32& dst, uint32_t pixel, const VRect& rect);
void AddColorRect(CSurface32& dst, uint32_t rgb, const VRect& rect);  // saturating, per channel
void SubColorRect(CSurface32& dst, uint32_t rgb, const VRect& rect);  // floored at 0
void InvertRect(CSurface32& dst, const VRect& rect);                  // XOR 0xFFFFFF
// Every block x block square of the rectangle, counted from its top-left
// corner, takes the value (all four bytes) of the square's top-left pixel;
// only pixels inside the clip (when given) and the surface change. Block
// sizes below 2 do nothing.
void MosaicRect(CSurface32& dst, int block, const VRect& rect, const VRect* clip = nullptr);

// The transitions' rule-alpha: every alpha byte of the target := a function
// of the grey level g (low byte) of the rule's pixel at the same position:
// alphaLow for g <= low, alphaHigh for g >= high, between a linear ramp
// alphaLow + (alphaHigh - alphaLow) * (g - low) / (high - low) (truncated
// toward zero). Colour bytes stay. Only the common area of both surfaces.
void RuleAlpha(CSurface32& target, const CSurface32& rule, int low, int high, int alphaLow, int alphaHigh);
