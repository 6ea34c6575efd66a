// Pixel work on the planes of cell images: scaling, mosaic thumbnails,
// derived (masked) images and the plain pixel accessors. The cell control
// wraps these for its images; every function here works on planes alone.
//
// Image coordinates: an image with a source rectangle addresses its plane
// relative to that rectangle's top-left corner (imageRect below); without
// one (null), the plane directly.
#pragma once
#include <cstdint>

#include "platform/Surface32.h"

// Scales a rectangle of one plane into a rectangle of another.
// The source rectangle is srcRect moved by srcImageRect's corner, or
// srcImageRect without srcRect, or the whole source plane without both;
// the destination likewise. Reversed rectangles are swapped, not mirrored.
// Parts outside either plane are cut off, the other rectangle's edges moving
// in proportion. Halved or more in both directions: area averaging (alpha
// included); otherwise bilinear filtering with 8-bit weights. All arithmetic
// is integer, in 64 bits. Returns the destination rectangle written, or
// (0, 0, 0, 0) when nothing was.
VRect StretchPixels(const CSurface32* src, CSurface32* dst, const VRect* srcImageRect, const VRect* dstImageRect,
                    const VRect* srcRect, const VRect* dstRect);

// Pixel (x, y) in image coordinates; writes outside the plane are dropped,
// reads outside give 0 (as does a null plane).
void SetPlanePixel(CSurface32* plane, const VRect* imageRect, int x, int y, uint32_t pixel);
uint32_t GetPlanePixel(const CSurface32* plane, const VRect* imageRect, int x, int y);
// Columns left..right-1 and rows top..bottom-1 (image coordinates), each
// edge clamped to the plane, := pixel.
void FillPlaneRect(CSurface32* plane, const VRect* imageRect, const VRect& rect, uint32_t pixel);
// A plain copy of rect (image coordinates of the source; the whole source
// plane when null) to (x, y) in the destination's image coordinates, the
// source rectangle cut to the source plane and the destination to the
// destination plane.
void CopyPlaneToPlane(const CSurface32& src, const VRect* srcImageRect, const VRect* rect, CSurface32& dst,
                      const VRect* dstImageRect, int x, int y);

// Every block x block square from the top-left corner (the squares at the
// right and bottom edge cut to the plane) := its per-channel average
// (integer division by its pixel count), alpha included. Blocks below 2 do
// nothing.
void AverageSquares(CSurface32& plane, int block);
// The save-screen thumbnail: the whole screen scaled into the whole plane,
// then AverageSquares.
void MakeMosaicPlane(const CSurface32& screen, CSurface32& plane, int block);

// Rebuilds a derived image: the source image (its source rectangle) masked
// by the alpha of the mask image (its source rectangle). moveMask: source at
// (0, 0) and mask at (dx, dy); else source at (dx, dy) and mask at (0, 0).
// The plane is made (cleared) at the source image's size when it has another
// size; whatever the moved source does not cover is cleared, as is all that
// lies outside the mask. False (nothing done) when the source or the mask
// plane is missing or has no alpha.
bool BuildDerivedPlane(CSurface32& plane, const CSurface32* source, const VRect* sourceRect, const CSurface32* mask,
                       const VRect* maskRect, bool moveMask, int dx, int dy);
