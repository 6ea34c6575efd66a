/*
 * Resamples, fills, copies and averages rectangles of 32-bit planes, and composes a masked picture
 * from two alpha planes. Scaling turns the optional rectangles into absolute 64-bit ones, orders
 * their edges, cuts both against their planes, and only then hands them to one of two samplers
 * that index rows directly. The block average behind strong reduction also produces the mosaic
 * squares. Nothing is kept between calls: results go into the destination plane, which must
 * already exist except when a derived image is built.
 */
#include "layer/CgOps.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Blit.h"
#include "text/TextDraw.h"

namespace {

// Half-open like VRect, but 64 bits wide, so adding an image corner or multiplying two sizes does
// not overflow int.
struct Rect64 {
    int64_t left, top, right, bottom;
    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
};

// rect moved by image's corner; image alone; else the whole plane.
Rect64 Choose(const VRect* rect, const VRect* image, const CSurface32& plane) {
    // Both edges of an axis move by the same corner, so the size of rect is kept. The image's
    // right and bottom edges do not limit it.
    if (rect) {
        Rect64 r{rect->left, rect->top, rect->right, rect->bottom};
        if (image) {
            r.left += image->left, r.right += image->left;
            r.top += image->top, r.bottom += image->top;
        }
        return r;
    }
    if (image) return {image->left, image->top, image->right, image->bottom};
    return {0, 0, plane.Width(), plane.Height()};
}

// Makes width and height non-negative. They can still be 0, which the caller has to reject before
// dividing by them.
void Normalise(Rect64& r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

// Right and bottom are exclusive, so a rectangle that merely touches the plane's edge counts as
// outside.
bool Outside(const Rect64& r, int64_t w, int64_t h) {
    return r.right <= 0 || r.bottom <= 0 || r.left >= w || r.top >= h;
}

bool Inside(const Rect64& r, int64_t w, int64_t h) {
    return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h;
}

// Cuts a to its plane (aw x ah), moving b's edges in proportion; the sizes
// are those before any cut.
void CutInProportion(Rect64& a, Rect64& b, int64_t aw, int64_t ah, int64_t asw, int64_t ash, int64_t bsw,
                     int64_t bsh) {
    // The sizes divide here, so they must not be 0. Example: a.left = -10 with asw = 100 and bsw =
    // 50 moves b.left by +5, then a.left becomes 0. Using the uncut sizes keeps the ratio the same
    // for all four edges.
    if (a.left < 0) b.left -= bsw * a.left / asw, a.left = 0;
    if (a.top < 0) b.top -= a.top * bsh / ash, a.top = 0;
    if (a.right > aw) b.right -= bsw * (a.right - aw) / asw, a.right = aw;
    if (a.bottom > ah) b.bottom -= (a.bottom - ah) * bsh / ash, a.bottom = ah;
}

// Returned as a signed int because the interpolation subtracts channels and the difference may be
// negative.
inline int Ch(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Columns are worked out once and reused for every row. Both rectangles must be non-empty and lie
// inside their planes, since nothing is bounds-checked here.
void Bilinear(const CSurface32& src, CSurface32& dst, const Rect64& S, const Rect64& D) {
    const int64_t sw = S.Width(), sh = S.Height(), dw = D.Width(), dh = D.Height();
    std::vector<int> u0(dw), u1(dw), fx(dw);
    for (int64_t i = 0; i < dw; ++i) {
        const int64_t u = i * sw / dw;
        u0[i] = static_cast<int>(S.left + u);
        // The right neighbour stops at the last column of S, so pixels beside the chosen rectangle
        // never bleed into the result.
        u1[i] = static_cast<int>(S.left + (u == sw - 1 ? u : u + 1));
        // The remainder is below dw, so the weight stays within 0..255. Scaling 2 columns to 4, i
        // = 1 gives u = 0 and weight 128, halfway between columns 0 and 1.
        fx[i] = static_cast<int>((i * sw % dw) * 256 / dw);
    }
    for (int64_t j = 0; j < dh; ++j) {
        const int64_t v = j * sh / dh;
        const int fy = static_cast<int>((j * sh % dh) * 256 / dh);
        const uint32_t* r0 = src.Row(static_cast<int>(S.top + v));
        const uint32_t* r1 = src.Row(static_cast<int>(S.top + (v == sh - 1 ? v : v + 1)));
        uint32_t* out = dst.Row(static_cast<int>(D.top + j)) + D.left;
        for (int64_t i = 0; i < dw; ++i) {
            const uint32_t p00 = r0[u0[i]], p01 = r0[u1[i]], p10 = r1[u0[i]], p11 = r1[u1[i]];
            uint32_t result = 0;
            for (int sh8 = 0; sh8 < 32; sh8 += 8) {
                const int a = Ch(p00, sh8), b = Ch(p01, sh8), c = Ch(p10, sh8), d = Ch(p11, sh8);
                // With a = 100, b = 200 and weight 128 this is 100 - (-12800 >> 8) = 150.
                const int top = a - (((a - b) * fx[i]) >> 8);
                const int bottom = c - (((c - d) * fx[i]) >> 8);
                const int value = top - (((top - bottom) * fy) >> 8);
                result |= static_cast<uint32_t>(value & 0xFF) << sh8;
            }
            out[i] = result;
        }
    }
}

// Per-channel average of the block (columns x0..x1-1, rows y0..y1-1).
uint32_t Average(const CSurface32& s, int x0, int y0, int x1, int y1) {
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = s.Row(y);
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 4; ++k) sum[k] += (row[x] >> (8 * k)) & 0xFF;
    }
    // The block must hold at least one pixel, or the division below is by zero; both callers pass
    // non-empty blocks.
    const uint64_t n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
    uint32_t p = 0;
    for (int k = 0; k < 4; ++k) p |= static_cast<uint32_t>(sum[k] / n) << (8 * k);
    return p;
}

// Needs S at least twice D in both directions, which StretchPixels checks; every block then spans
// at least 2 x 2 pixels.
void AreaAverage(const CSurface32& src, CSurface32& dst, const Rect64& S, const Rect64& D) {
    const int64_t sw = S.Width(), sh = S.Height(), dw = D.Width(), dh = D.Height();
    std::vector<int> c0(dw), c1(dw);
    for (int64_t i = 0; i < dw; ++i) {
        // A block ends where the next begins, so no source column is skipped or counted twice: 5
        // columns into 2 give 0..2 and 2..5, ends exclusive.
        c0[i] = static_cast<int>(S.left + i * sw / dw);
        c1[i] = static_cast<int>(S.left + (i + 1) * sw / dw);
    }
    for (int64_t j = 0; j < dh; ++j) {
        const int r0 = static_cast<int>(S.top + j * sh / dh), r1 = static_cast<int>(S.top + (j + 1) * sh / dh);
        uint32_t* out = dst.Row(static_cast<int>(D.top + j)) + D.left;
        for (int64_t i = 0; i < dw; ++i) out[i] = Average(src, c0[i], r0, c1[i], r1);
    }
}

}  // namespace

VRect StretchPixels(const CSurface32* src, CSurface32* dst, const VRect* srcImageRect, const VRect* dstImageRect,
                    const VRect* srcRect, const VRect* dstRect) {
    if (!src || !dst || !src->IsCreated() || !dst->IsCreated()) return {};
    const int64_t SW = src->Width(), SH = src->Height(), DW = dst->Width(), DH = dst->Height();
    Rect64 S = Choose(srcRect, srcImageRect, *src);
    Rect64 D = Choose(dstRect, dstImageRect, *dst);
    Normalise(S);
    Normalise(D);
    const int64_t sw = S.Width(), sh = S.Height(), dw = D.Width(), dh = D.Height();
    // Must come before the cuts, which divide by these sizes.
    if (Outside(S, SW, SH) || Outside(D, DW, DH) || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return {};
    // First the source is cut and the destination follows, then the reverse. The second call sees
    // the edges already moved by the first.
    CutInProportion(S, D, SW, SH, sw, sh, dw, dh);
    CutInProportion(D, S, DW, DH, dw, dh, sw, sh);
    // Rounding in the cuts can leave a rectangle empty, and the samplers rely on both lying inside
    // their planes.
    if (S.Width() <= 0 || S.Height() <= 0 || D.Width() <= 0 || D.Height() <= 0 || !Inside(S, SW, SH) ||
        !Inside(D, DW, DH))
        return {};
    // One direction short of halving is enough for bilinear: 100 x 100 into 50 x 60 takes it, into
    // 50 x 50 is averaged.
    if (S.Width() < 2 * D.Width() || S.Height() < 2 * D.Height()) Bilinear(*src, *dst, S, D);
    else AreaAverage(*src, *dst, S, D);
    return VRect{static_cast<int>(D.left), static_cast<int>(D.top), static_cast<int>(D.right),
                 static_cast<int>(D.bottom)};
}

void SetPlanePixel(CSurface32* plane, const VRect* imageRect, int x, int y, uint32_t pixel) {
    if (!plane) return;
    // Summed in 64 bits, so a large x plus the corner cannot wrap round into a valid column.
    const int64_t px = int64_t{x} + (imageRect ? imageRect->left : 0);
    const int64_t py = int64_t{y} + (imageRect ? imageRect->top : 0);
    if (px >= 0 && py >= 0 && px < plane->Width() && py < plane->Height())
        plane->SetPixel(static_cast<int>(px), static_cast<int>(py), pixel);
}

uint32_t GetPlanePixel(const CSurface32* plane, const VRect* imageRect, int x, int y) {
    if (!plane) return 0;
    const int64_t px = int64_t{x} + (imageRect ? imageRect->left : 0);
    const int64_t py = int64_t{y} + (imageRect ? imageRect->top : 0);
    if (px < 0 || py < 0 || px >= plane->Width() || py >= plane->Height()) return 0;
    return plane->GetPixel(static_cast<int>(px), static_cast<int>(py));
}

void FillPlaneRect(CSurface32* plane, const VRect* imageRect, const VRect& rect, uint32_t pixel) {
    if (!plane || !plane->IsCreated()) return;
    const int64_t ox = imageRect ? imageRect->left : 0, oy = imageRect ? imageRect->top : 0;
    // A rectangle wholly off the plane collapses to zero width or height: columns -20..-5 become
    // 0..0.
    auto clamp = [](int64_t v, int64_t hi) { return static_cast<int>(std::clamp<int64_t>(v, 0, hi)); };
    const VRect r{clamp(rect.left + ox, plane->Width()), clamp(rect.top + oy, plane->Height()),
                  clamp(rect.right + ox, plane->Width()), clamp(rect.bottom + oy, plane->Height())};
    plane->Fill(pixel, r);
}

void CopyPlaneToPlane(const CSurface32& src, const VRect* srcImageRect, const VRect* rect, CSurface32& dst,
                      const VRect* dstImageRect, int x, int y) {
    VRect r = rect ? *rect : src.Rect();
    if (srcImageRect) r = r.Offset(srcImageRect->left, srcImageRect->top);
    if (dstImageRect) x += dstImageRect->left, y += dstImageRect->top;
    BltCopy(dst, x, y, src, {.source = &r});
}

// Works in place, because each square is read completely before it is filled and squares do not
// overlap. A plane 10 wide with block 4 gives columns 0..4, 4..8 and 8..10.
void AverageSquares(CSurface32& plane, int block) {
    if (block < 2 || !plane.IsCreated()) return;
    for (int y = 0; y < plane.Height(); y += block) {
        const int y1 = std::min(y + block, plane.Height());
        for (int x = 0; x < plane.Width(); x += block) {
            const int x1 = std::min(x + block, plane.Width());
            plane.Fill(Average(plane, x, y, x1, y1), VRect{x, y, x1, y1});
        }
    }
}

// Averaging follows the scaling, so block is measured in thumbnail pixels, not screen pixels.
void MakeMosaicPlane(const CSurface32& screen, CSurface32& plane, int block) {
    StretchPixels(&screen, &plane, nullptr, nullptr, nullptr, nullptr);
    AverageSquares(plane, block);
}

bool BuildDerivedPlane(CSurface32& plane, const CSurface32* source, const VRect* sourceRect, const CSurface32* mask,
                       const VRect* maskRect, bool moveMask, int dx, int dy) {
    if (!source || !mask || !source->IsCreated() || !mask->IsCreated() || !source->HasAlpha() || !mask->HasAlpha())
        return false;
    // The plane is cleared before the source is copied in, so sharing it with an input would erase
    // that input.
    if (&plane == source || &plane == mask) return false;
    const VRect sr = sourceRect ? *sourceRect : source->Rect();
    const VRect mr = maskRect ? *maskRect : mask->Rect();
    if (sr.IsEmpty() || mr.IsEmpty()) return false;
    if (!plane.IsCreated() || plane.Width() != sr.Width() || plane.Height() != sr.Height())
        if (!plane.Create(sr.Width(), sr.Height())) return false;
    // The mask's rectangle on a surface of its own, so it can be placed whole.
    CSurface32 maskPart(mr.Width(), mr.Height());
    BltCopy(maskPart, 0, 0, *mask, {.source = &mr});
    maskPart.SetHasAlpha(true);

    // Only one of the two pictures is shifted. With moveMask false and dx = 10, the source starts
    // at column 10 and columns 0..9 stay cleared.
    const int sx = moveMask ? 0 : dx, sy = moveMask ? 0 : dy;
    const int mx = moveMask ? dx : 0, my = moveMask ? dy : 0;
    // Cleared first: a moved source leaves nothing of the last picture behind.
    plane.Clear();
    BltCopy(plane, sx, sy, *source, {.source = &sr});
    // For a cell's plane this flag makes ZCell::_under_DrawPlane choose the alpha blits and ignore
    // the cell's mode.
    plane.SetHasAlpha(true);
    // Runs last, since it needs the source pixels in place, and covers the whole plane, not just
    // the part under the mask.
    ZTextDraw::CombineAlpha(plane, maskPart, mx, my, plane.Rect());
    return true;
}
