// The blit driver: clipping, stretching and the choice of row kernels.
#include "platform/Blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/BlitKernels.h"

namespace {

// The alpha blits are not in this list, so BltImpl leaves them as they are when the source has no
// colour key.
bool IsKeyed(BltOp op) {
    return op == BltOp::KeyCopy || op == BltOp::KeyBlend || op == BltOp::KeyAdd || op == BltOp::KeySub;
}

// The keyed form with a source that has no key: nothing is skipped.
BltOp Unkeyed(BltOp op) {
    // Without this swap a keyed kernel would still compare pixels with whatever ColorKey() returns
    // for a source that has no key.
    switch (op) {
        case BltOp::KeyCopy: return BltOp::Copy;
        case BltOp::KeyBlend: return BltOp::Blend;
        case BltOp::KeyAdd: return BltOp::Add;
        case BltOp::KeySub: return BltOp::Sub;
        default: return op;
    }
}

// Works on its own copy of the rectangle. Edges 30 .. 10 become 10 .. 30, so reversed corners
// select the same area and never mirror the picture.
VRect Normalised(VRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// Destination column X of the stretched rectangle starting at base with
// size dstSize takes source column srcStart + (X - base) * srcSize / dstSize.
int MapStretch(int offset, int srcStart, int srcSize, int dstSize) {
    // The product is taken in 64 bits because offset * srcSize can pass the int range. Callers
    // keep offset in 0 .. dstSize - 1, so the result stays inside the source: offset 3, start 10,
    // size 4 stretched to 8 gives 10 + 12 / 8 = 11.
    return srcStart + static_cast<int>(static_cast<int64_t>(offset) * srcSize / dstSize);
}

// All blits but BltQuad end here. The source is cut first, which may move d; then c, the visible
// part of d, is found; then one of three paths runs the row kernel: unscaled from a copy, unscaled
// directly, or stretched.
void BltImpl(CSurface32& dst, int x, int y, const CSurface32& src, BltOp op, const BltOptions& opt) {
    if (!dst.IsCreated() || !src.IsCreated()) return;
    VRect s = opt.source ? Normalised(*opt.source) : src.Rect();
    if (s.IsEmpty()) return;
    // This must come before the kernel is chosen. It also lets a keyed copy without a key reach
    // the whole-block copy below.
    if (IsKeyed(op) && !src.HasColorKey()) op = Unkeyed(op);

    // One given size is enough to stretch; the other then keeps the source's. A 50 x 30 source
    // with width 200 and height -1 is drawn 200 x 30.
    const bool stretch = opt.width >= 0 || opt.height >= 0;
    int dw = stretch ? (opt.width >= 0 ? opt.width : s.Width()) : s.Width();
    int dh = stretch ? (opt.height >= 0 ? opt.height : s.Height()) : s.Height();
    if (dw <= 0 || dh <= 0) return;
    VRect d{x, y, x + dw, y + dh};

    // Cut the source rectangle to the source surface, moving the destination
    // edges with it (in proportion when stretching).
    const VRect sr = src.Rect();
    if (!s.Intersect(sr).IsEmpty()) {
        // Sizes from before the cut, so all four edges move at the same scale. A source 40 wide
        // drawn 80 wide with left = -10 moves d.left by 10 * 80 / 40 = 20. Unstretched, the ratio
        // is 1 and the cut is exact, which keeps the unscaled path open.
        const int64_t sw = s.Width(), sh = s.Height();
        if (s.left < 0) d.left += static_cast<int>(-int64_t{s.left} * dw / sw), s.left = 0;
        if (s.top < 0) d.top += static_cast<int>(-int64_t{s.top} * dh / sh), s.top = 0;
        if (s.right > sr.right) d.right -= static_cast<int>((int64_t{s.right} - sr.right) * dw / sw), s.right = sr.right;
        if (s.bottom > sr.bottom) d.bottom -= static_cast<int>((int64_t{s.bottom} - sr.bottom) * dh / sh), s.bottom = sr.bottom;
    } else {
        return;
    }
    dw = d.Width();
    dh = d.Height();
    if (dw <= 0 || dh <= 0) return;

    // Only c is clipped. Source positions are still counted from d, so a clip chooses which pixels
    // are drawn but not where they are taken from.
    VRect c = d.Intersect(dst.Rect());
    if (opt.clip) c = c.Intersect(Normalised(*opt.clip));
    if (c.IsEmpty()) return;

    const BltKernelTable& k = BltKernelsBest();
    const BltRowFn fn = k.row[static_cast<int>(op)];
    const BltRowArgs args{src.ColorKey(), opt.factorD & 0x00FFFFFFu, opt.factorS & 0x00FFFFFFu};
    const int n = c.Width();

    if (dw == s.Width() && dh == s.Height()) {
        const int sx = s.left + (c.left - d.left);
        const int sy = s.top + (c.top - d.top);
        if (&src == &dst) {
            // Same surface: go through a copy of the source rows.
            std::vector<uint32_t> tmp(static_cast<size_t>(n) * c.Height());
            for (int j = 0; j < c.Height(); ++j)
                std::memcpy(&tmp[static_cast<size_t>(j) * n], src.Row(sy + j) + sx, static_cast<size_t>(n) * 4);
            for (int j = 0; j < c.Height(); ++j)
                fn(dst.Row(c.top + j) + c.left, &tmp[static_cast<size_t>(j) * n], n, args);
            return;
        }
        // With n equal to both widths, sx and c.left are both 0. The single copy also needs the
        // rows of a surface to lie back to back without padding.
        if (op == BltOp::Copy && n == dst.Width() && n == src.Width()) {
            // Whole rows on both sides are one block: one copy of it.
            std::memcpy(dst.Row(c.top), src.Row(sy), static_cast<size_t>(n) * c.Height() * 4);
            return;
        }
        for (int j = 0; j < c.Height(); ++j) fn(dst.Row(c.top + j) + c.left, src.Row(sy + j) + sx, n, args);
        return;
    }

    // Stretched: gather each source row through the column map, then run the
    // kernel on the gathered row. Rows are gathered before anything of the
    // destination is written, so the same surface is safe as well.
    std::vector<int> cols(n);
    // The column map is the same for every row, so the divisions are done once. Source columns 0
    // .. 2 stretched to 6 give 0 0 1 1 2 2.
    for (int i = 0; i < n; ++i) cols[i] = MapStretch(c.left + i - d.left, s.left, s.Width(), dw);
    const int rows = c.Height();
    std::vector<uint32_t> gathered;
    const bool whole = &src == &dst;
    // On the same surface every row gets its own slot and the kernel waits until all are filled;
    // otherwise one row buffer is reused.
    if (whole) gathered.resize(static_cast<size_t>(n) * rows);
    else gathered.resize(n);
    // No source row is -1 after the cut, so the first row is always gathered.
    int lastSy = -1;
    for (int j = 0; j < rows; ++j) {
        const int sy = MapStretch(c.top + j - d.top, s.top, s.Height(), dh);
        uint32_t* g = whole ? &gathered[static_cast<size_t>(j) * n] : gathered.data();
        // When enlarging, neighbouring destination rows often share a source row, and the gathered
        // one is used again. With a slot per row each slot has to be filled, repeated or not.
        if (whole || sy != lastSy) {
            const uint32_t* srow = src.Row(sy);
            for (int i = 0; i < n; ++i) g[i] = srow[cols[i]];
            lastSy = sy;
        }
        if (!whole) fn(dst.Row(c.top + j) + c.left, g, n, args);
    }
    if (whole)
        for (int j = 0; j < rows; ++j)
            fn(dst.Row(c.top + j) + c.left, &gathered[static_cast<size_t>(j) * n], n, args);
}

template <class Fn>
void ForRows(CSurface32& dst, const VRect& rect, Fn fn) {
    const VRect r = Normalised(rect).Intersect(dst.Rect());
    for (int y = r.top; y < r.bottom; ++y) fn(dst.Row(y) + r.left, r.Width());
}

}  // namespace

void Blt(CSurface32& dst, int x, int y, const CSurface32& src, BltOp op, const BltOptions& opt) {
    BltImpl(dst, x, y, src, op, opt);
}

void BltBlend(CSurface32& dst, int x, int y, const CSurface32& src, uint32_t factorD, uint32_t factorS,
              BltOptions opt) {
    // opt is a copy, so the caller's options keep their own factors.
    opt.factorD = factorD;
    opt.factorS = factorS;
    BltImpl(dst, x, y, src, BltOp::Blend, opt);
}

void BltKeyBlend(CSurface32& dst, int x, int y, const CSurface32& src, uint32_t factorD, uint32_t factorS,
                 BltOptions opt) {
    opt.factorD = factorD;
    opt.factorS = factorS;
    BltImpl(dst, x, y, src, BltOp::KeyBlend, opt);
}

void BltAlphaFactors(CSurface32& dst, int x, int y, const CSurface32& src, uint32_t factorD,
                     uint32_t factorS, BltOptions opt) {
    opt.factorD = factorD;
    opt.factorS = factorS;
    BltImpl(dst, x, y, src, BltOp::AlphaFactors, opt);
}

void BltKind(CSurface32& dst, int x, int y, const CSurface32& src, int kind, int alpha,
             const BltOptions& opt) {
    switch (kind) {
        case 0: BltImpl(dst, x, y, src, BltOp::Copy, opt); break;
        case 1: BltImpl(dst, x, y, src, BltOp::KeyCopy, opt); break;
        case 2: {
            // Multiplying by 0x010101 puts the same byte in all three channels: alpha 64 gives the
            // factors 0xBFBFBF for the destination and 0x404040 for the source.
            const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
            BltBlend(dst, x, y, src, (255 - a) * 0x010101u, a * 0x010101u, opt);
            break;
        }
        case 3:
            BltImpl(dst, x, y, src, src.HasAlpha() ? BltOp::Alpha : BltOp::KeyCopy, opt);
            break;
        default: break;
    }
}

namespace {

// Zero when the two vectors are parallel; InverseBilinear uses this to eliminate u.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// (u, v) in the unit square with p = a + e u + f v + g u v, or false.
bool InverseBilinear(double px, double py, const double a[2], const double e[2], const double f[2],
                     const double g[2], double& u, double& v) {
    // With h = p - a, the map reads h - f v = u (e + g v). Both sides are parallel, so their cross
    // product is zero, which leaves k2 v^2 + k1 v + k0 = 0 in v alone.
    const double hx = px - a[0], hy = py - a[1];
    const double k2 = Cross(g[0], g[1], f[0], f[1]);
    const double k1 = Cross(e[0], e[1], f[0], f[1]) + Cross(hx, hy, g[0], g[1]);
    const double k0 = Cross(hx, hy, e[0], e[1]);
    // Finds u for a known v from the axis with the larger divisor, so a horizontal or vertical
    // edge does not lead to a division by zero.
    auto uFor = [&](double vv, double& uu) {
        const double dx = e[0] + g[0] * vv, dy = e[1] + g[1] * vv;
        if (std::fabs(dx) >= std::fabs(dy)) {
            if (std::fabs(dx) < 1e-12) return false;
            uu = (hx - f[0] * vv) / dx;
        } else {
            uu = (hy - f[1] * vv) / dy;
        }
        return true;
    };
    // Half-open, so a centre at exactly 1 is outside.
    auto inside = [](double t) { return t >= 0.0 && t < 1.0; };
    // For a parallelogram g is zero and the equation is linear; the quadratic formula would divide
    // by k2. If k1 vanishes too, no single v can be found, as with a shape without area.
    if (std::fabs(k2) < 1e-9) {
        if (std::fabs(k1) < 1e-12) return false;
        v = -k0 / k1;
        return inside(v) && uFor(v, u) && inside(u);
    }
    double w = k1 * k1 - 4.0 * k0 * k2;
    if (w < 0.0) return false;
    w = std::sqrt(w);
    // A crossed or folded shape can have two solutions; the first root that lies in the unit
    // square is taken.
    for (double vv : {(-k1 - w) / (2.0 * k2), (-k1 + w) / (2.0 * k2)}) {
        double uu;
        if (inside(vv) && uFor(vv, uu) && inside(uu)) {
            u = uu;
            v = vv;
            return true;
        }
    }
    return false;
}

}  // namespace

void BltQuad(CSurface32& dst, const CSurface32& src, const VRect* source, const VPoint corners[4],
             const VRect* clip) {
    if (!dst.IsCreated() || !src.IsCreated()) return;
    // Unlike in BltImpl, the corners do not move when the source is cut: what remains of it is
    // spread over the whole quadrilateral.
    const VRect s = (source ? Normalised(*source) : src.Rect()).Intersect(src.Rect());
    if (s.IsEmpty()) return;
    // Around the quadrilateral: top-left, top-right, bottom-right, bottom-left.
    const VPoint& tl = corners[0];
    const VPoint& tr = corners[1];
    // The array runs row by row, so index 2 is bottom-left and index 3 bottom-right.
    const VPoint& bl = corners[2];
    const VPoint& br = corners[3];
    const double a[2] = {double(tl.x), double(tl.y)};
    const double e[2] = {double(tr.x) - tl.x, double(tr.y) - tl.y};
    const double f[2] = {double(bl.x) - tl.x, double(bl.y) - tl.y};
    // How far the shape is from a parallelogram. Corners (0,0), (10,0), (0,10) and (12,12) give g
    // = (2,2), and a + e + f + g is the bottom-right corner again.
    const double g[2] = {double(tl.x) - tr.x + br.x - bl.x, double(tl.y) - tr.y + br.y - bl.y};
    VRect box{std::min({tl.x, tr.x, bl.x, br.x}), std::min({tl.y, tr.y, bl.y, br.y}),
              std::max({tl.x, tr.x, bl.x, br.x}), std::max({tl.y, tr.y, bl.y, br.y})};
    box = box.Intersect(dst.Rect());
    if (clip) box = box.Intersect(Normalised(*clip));
    for (int y = box.top; y < box.bottom; ++y) {
        uint32_t* row = dst.Row(y);
        for (int x = box.left; x < box.right; ++x) {
            double u, v;
            if (!InverseBilinear(x + 0.5, y + 0.5, a, e, f, g, u, v)) continue;
            // u is below 1, but the product can round up to the full width; the min keeps the
            // column inside the source.
            const int sx = std::min(s.left + static_cast<int>(u * s.Width()), s.right - 1);
            const int sy = std::min(s.top + static_cast<int>(v * s.Height()), s.bottom - 1);
            row[x] = src.Row(sy)[sx];
        }
    }
}

void FillRect(CSurface32& dst, uint32_t pixel, const VRect& rect) {
    dst.Fill(pixel, Normalised(rect));
}

void AddColorRect(CSurface32& dst, uint32_t rgb, const VRect& rect) {
    const BltSpanFn fn = BltKernelsBest().addColor;
    ForRows(dst, rect, [&](uint32_t* row, int n) { fn(row, n, rgb & 0x00FFFFFFu); });
}

void SubColorRect(CSurface32& dst, uint32_t rgb, const VRect& rect) {
    const BltSpanFn fn = BltKernelsBest().subColor;
    ForRows(dst, rect, [&](uint32_t* row, int n) { fn(row, n, rgb & 0x00FFFFFFu); });
}

void InvertRect(CSurface32& dst, const VRect& rect) {
    const BltSpanFn fn = BltKernelsBest().invert;
    ForRows(dst, rect, [&](uint32_t* row, int n) { fn(row, n, 0); });
}

void MosaicRect(CSurface32& dst, int block, const VRect& rect, const VRect* clip) {
    // This also keeps a block of 0 away from the divisions below.
    if (block < 2 || !dst.IsCreated()) return;
    const VRect grid = Normalised(rect);
    VRect area = grid.Intersect(dst.Rect());
    if (clip) area = area.Intersect(Normalised(*clip));
    if (area.IsEmpty()) return;
    // First square that meets the area, counted from the grid's corner.
    const int64_t bx0 = (int64_t{area.left} - grid.left) / block;
    const int64_t by0 = (int64_t{area.top} - grid.top) / block;
    for (int64_t by = by0;; ++by) {
        const int64_t top64 = grid.top + by * block;
        if (top64 >= area.bottom) break;
        const int top = static_cast<int>(top64);
        const int y0 = std::max(top, area.top), y1 = static_cast<int>(std::min<int64_t>(top64 + block, area.bottom));
        for (int64_t bx = bx0;; ++bx) {
            const int64_t left64 = grid.left + bx * block;
            if (left64 >= area.right) break;
            const int left = static_cast<int>(left64);
            const int x0 = std::max(left, area.left), x1 = static_cast<int>(std::min<int64_t>(left64 + block, area.right));
            // The square's top-left pixel (the first one inside the surface).
            const uint32_t v = dst.Row(std::max(top, 0))[std::max(left, 0)];
            for (int yy = y0; yy < y1; ++yy) std::fill(dst.Row(yy) + x0, dst.Row(yy) + x1, v);
        }
    }
}

void RuleAlpha(CSurface32& target, const CSurface32& rule, int low, int high, int alphaLow, int alphaHigh) {
    if (!target.IsCreated() || !rule.IsCreated()) return;
    uint32_t lut[256];
    for (int g = 0; g < 256; ++g) {
        int a;
        // Testing low first means the ramp is reached only when low < g < high, so its divisor is
        // positive even if low and high are equal or swapped. With low 64, high 128 and alpha 255
        // to 0, g = 96 gives 255 - 127 = 128.
        if (g <= low) a = alphaLow;
        else if (g >= high) a = alphaHigh;
        else a = alphaLow + static_cast<int>(int64_t{alphaHigh - alphaLow} * (g - low) / (int64_t{high} - low));
        // Clamped after the ramp, so alphas outside 0..255 keep their slope and level off at the
        // limits. The shift puts the value where the loop below can OR it in.
        lut[g] = static_cast<uint32_t>(std::clamp(a, 0, 255)) << 24;
    }
    const int w = std::min(target.Width(), rule.Width());
    const int h = std::min(target.Height(), rule.Height());
    for (int y = 0; y < h; ++y) {
        uint32_t* t = target.Row(y);
        const uint32_t* r = rule.Row(y);
        for (int x = 0; x < w; ++x) t[x] = (t[x] & 0x00FFFFFFu) | lut[r[x] & 0xFFu];
    }
}
