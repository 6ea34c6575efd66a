/*
 * Draws a source picture over a destination at a given phase, in 72 ways that a table offers under
 * the numbers 1 to 72. Each entry handles the empty and the finished phase itself, then packs its
 * arguments into a Painter and lets DrawMode pick the family of effects. A frame is worked out
 * from its phase alone, without state from the frame before, except for the random numbers: some
 * modes draw fresh ones on each call, others read a table that is built once. Pixels an effect
 * does not draw keep what the destination held.
 */
#include "layer/TransEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/Blit.h"
#include "platform/CRand.h"
#include "platform/CosTable.h"

namespace {

// The callers count 512 steps to a turn and a scale of 65536: Cos(a - 128) serves as the sine of
// a, and products are shifted down by 16.
int Cos(int i) { return vld::CosTable(i); }
int Rand() { return vld::CRand(); }

// Dither orders: A spirals in from the corner, B out from the centre.
constexpr int kDitherA[4][4] = {{0, 1, 2, 3}, {11, 12, 13, 4}, {10, 15, 14, 5}, {9, 8, 7, 6}};
constexpr int kDitherB[4][4] = {{6, 7, 8, 9}, {5, 0, 1, 10}, {4, 3, 2, 11}, {15, 14, 13, 12}};

// One call's drawing: pieces of the source at their own place (or a given
// one) shifted by (x, y), in the blit kind, cut to the source and the clip.
struct Painter {
    // The surfaces and the clip are borrowed from the caller, so a Painter must not outlive the
    // call that made it.
    CSurface32& dst;
    const CSurface32& src;
    int x, y, kind, alpha;
    const VRect* clip;
    int w, h;

    // The source rectangle (l, t, r, b) drawn with its top-left at (dx, dy).
    void At(int l, int t, int r, int b, int dx, int dy) const {
        // Empty and reversed rectangles end here, so the effects can pass computed edges without
        // checking them, such as a bar that has not begun to grow.
        if (r <= l || b <= t) return;
        const VRect part{l, t, r, b};
        BltOptions opt;
        opt.source = &part;
        opt.clip = clip;
        BltKind(dst, x + dx, y + dy, src, kind, alpha, opt);
    }
    void Piece(int l, int t, int r, int b) const { At(l, t, r, b, l, t); }
    // The source rectangle stretched to (dw, dh) at (dx, dy); (dx, dy) are
    // already destination coordinates.
    void Stretched(int l, int t, int r, int b, int dx, int dy, int dw, int dh) const {
        if (r <= l || b <= t || dw <= 0 || dh <= 0) return;
        const VRect part{l, t, r, b};
        BltOptions opt;
        opt.source = &part;
        opt.clip = clip;
        opt.width = dw;
        opt.height = dh;
        BltKind(dst, dx, dy, src, kind, alpha, opt);
    }
    void Whole() const {
        BltOptions opt;
        opt.clip = clip;
        BltKind(dst, x, y, src, kind, alpha, opt);
    }
    // Calls f(cx, cy, cw, ch) for every cell of cellW x cellH, rows of cells
    // from the top, cells from the left, the last ones cut to the picture.
    template <class F>
    void Cells(int cellW, int cellH, F&& f) const {
        // A width of 10 in cells of 4 gives widths 4, 4 and 2. The order of the visits also fixes
        // which random number each cell gets in the modes that call Rand.
        for (int cy = 0; cy < h; cy += cellH)
            for (int cx = 0; cx < w; cx += cellW) f(cx, cy, std::min(cellW, w - cx), std::min(cellH, h - cy));
    }
};

int IntSqrt(double v) { return v <= 0 ? 0 : static_cast<int>(std::sqrt(v)); }

// The chord of a disc of diameter c at a distance dy from its centre row:
// 2 x sqrt(c x c / 4 - dy x dy), or -1 outside the disc.
int Chord(int c, int dy) {
    // For c = 10 and dy = 3 this is 25 - 9 = 16, a chord of 8; dy = 6 gives a negative value and
    // so -1. The squares are taken in 64 bits to keep large diameters from overflowing.
    const int64_t v = int64_t{c} * c / 4 - int64_t{dy} * dy;
    if (v < 0) return -1;
    return static_cast<int>(2.0 * std::sqrt(static_cast<double>(v)));
}

// Draws each row shifted sideways along a wave whose height shrinks with 255 - p, so at phase 255
// the rows stand in place. Modes 1 and 2 swing up to twice that value, half a turn apart; modes 3
// and 4 swing half as far but complete a wave every 64 rows.
void RowWave(const Painter& pt, int p, int mode) {
    for (int row = 0; row < pt.h; ++row) {
        int shift = 0;
        switch (mode) {
            case 1: shift = Cos(row) * (255 - p) * 2 >> 16; break;
            case 2: shift = Cos(row + 256) * (255 - p) * 2 >> 16; break;
            case 3: shift = Cos((row & 63) * 8) * (255 - p) >> 16; break;
            default: shift = Cos(8 * row - 256) * (255 - p) >> 16; break;
        }
        pt.At(0, row, pt.w, row + 1, shift, row);
    }
}

void Disc(const Painter& pt, int p, int mode) {
    const int w = pt.w, h = pt.h;
    // A chord of length l centred on the middle column (from 0 when wider).
    auto centred = [&](int row, int l) {
        if (l < 0) return;
        // A chord wider than the picture starts at column 0 and its excess is cut by the blit.
        const int x0 = l > w ? 0 : w / 2 - l / 2;
        pt.Piece(x0, row, x0 + l, row + 1);
    };
    if (mode == 9) {
        // The sum of the sides is never less than the diagonal, so the disc covers the corners
        // before the last phase: at 640 x 480 the diameter reaches the diagonal of 800 at phase
        // 183.
        const int c = p * (w + h) >> 8;
        for (int row = std::max(0, h / 2 - c / 2); row <= h / 2 + c / 2 && row < h; ++row)
            centred(row, Chord(c, row - h / 2));
        return;
    }
    if (mode == 5 || mode == 6) {
        // The centre lies in the middle of the top or bottom edge. The full diameter is twice the
        // distance to a far corner, so the growing half disc reaches it as the phase nears 256.
        const int c = p * static_cast<int>(2.0 * std::sqrt(double(h * h + w * w / 4))) >> 8;
        for (int i = 0; i < c / 2 && i < h; ++i) centred(mode == 5 ? i : h - 1 - i, Chord(c, i));
        return;
    }
    const int c = p * static_cast<int>(2.0 * std::sqrt(double(w * w + h * h / 4))) >> 8;
    for (int row = std::max(0, h / 2 - c / 2); row <= h / 2 + c / 2 && row < h; ++row) {
        const int64_t dy = row - h / 2, v = int64_t{c} * c / 4 - dy * dy;
        if (v < 0) continue;
        // With the centre on the left or right edge only half of the chord lies in the picture,
        // hence no doubling here.
        const int l = static_cast<int>(std::sqrt(static_cast<double>(v)));
        if (mode == 7) pt.Piece(0, row, l, row + 1);
        else pt.Piece(w - l, row, w, row + 1);
    }
}

void RandomCells(const Painter& pt, int p, int mode) {
    const int w = pt.w, h = pt.h;
    if (mode == 10) {
        // Phase 156 gives a span of 100 and shifts of -50 to 49. The phase is at most 255 here, so
        // the span is at least 1 and the remainder is defined.
        const int span = 256 - p;
        for (int row = 0; row < h; ++row) pt.At(0, row, w, row + 1, Rand() % span - (span >> 1), row);
        return;
    }
    if (mode == 11) {
        // Cells are fetched from up to j - 1 pixels further right and down. Both this reach and
        // the chance of a displaced cell fall as the phase grows; at 255 no cell is displaced.
        const int j = p < 128 ? 10 : p < 200 ? 6 : p < 230 ? 4 : 2;
        pt.Cells(4, 2, [&](int cx, int cy, int cw, int ch) {
            int mx = 0, my = 0;
            if ((Rand() & 255) > p) {
                mx = Rand() % j;
                my = Rand() % j;
                // An offset that would read beyond the picture is dropped, so the cell is still
                // drawn in full.
                if (cx + mx + cw > w) mx = 0;
                if (cy + my + ch > h) my = 0;
            }
            pt.At(cx + mx, cy + my, cx + mx + cw, cy + my + ch, cx, cy);
        });
        return;
    }
    if (mode == 26) {
        // Distances from the centre are doubled to avoid halves. With a reach of 560, cells up to
        // a doubled distance of 305 are sure to show, those beyond 560 cannot, and between them
        // the random number decides, which gives the disc a ragged rim.
        const int reach = p * (w + h) >> 8;
        pt.Cells(2, 2, [&](int cx, int cy, int cw, int ch) {
            const double dx = 2.0 * cx - w, dy = 2.0 * cy - h;
            if (reach - std::sqrt(dx * dx + dy * dy) >= (Rand() & 255)) pt.Piece(cx, cy, cx + cw, cy + ch);
        });
        return;
    }
    pt.Cells(4, 2, [&](int cx, int cy, int cw, int ch) {
        int t = p;
        switch (mode) {
            // The threshold is a ramp across the picture that moves up with the phase. At phase
            // 128 it runs from 0 to about 255, so one side is nearly empty and the other nearly
            // full. Mode 13 fills from the top, 14 from the bottom, 15 from the left and 16 from
            // the right.
            case 13: t = ((h - cy - 1) * 256) / h + 2 * p - 256; break;
            case 14: t = (cy * 256) / h + 2 * p - 256; break;
            case 15: t = ((w - cx - 1) * 256) / w + 2 * p - 256; break;
            case 16: t = (cx * 256) / w + 2 * p - 256; break;
            default: break;  // 12: the phase itself
        }
        if ((Rand() & 255) <= t) pt.Piece(cx, cy, cx + cw, cy + ch);
    });
}

void Rectangles(const Painter& pt, int p, int mode) {
    const int w = pt.w, h = pt.h;
    if (mode >= 29) {
        const int cell = mode == 29 ? 4 : mode == 30 ? 8 : 16;
        // The squares stop one pixel short of their cells (3 of 4, 7 of 8, 15 of 16), so the last
        // gaps close only when Effect draws the whole picture at phase 256.
        const int side = p >> (mode == 29 ? 6 : mode == 30 ? 5 : 4);
        if (side <= 0) return;
        pt.Cells(cell, cell, [&](int cx, int cy, int, int) { pt.Piece(cx, cy, cx + side, cy + side); });
        return;
    }
    // The square is measured on the longer side, so it fills the picture in both directions; at
    // 640 x 480 and phase 224 it is 560 wide and its height is cut to 480.
    const int s = p * std::max(w, h) >> 8;
    switch (mode) {
        case 17: {
            const int x0 = std::max(0, w / 2 - s / 2), y0 = std::max(0, h / 2 - s / 2);
            pt.Piece(x0, y0, x0 + s, y0 + s);
            break;
        }
        case 18: pt.Piece(0, 0, s, s); break;
        case 19: pt.Piece(w - s, 0, w, s); break;
        case 20: pt.Piece(0, h - s, s, h); break;
        default: pt.Piece(w - s, h - s, w, h); break;
    }
}

void Interlace(const Painter& pt, int p, int mode) {
    const int w = pt.w, h = pt.h;
    const bool rows = mode == 22 || mode == 24;
    const int n = rows ? h : w;     // lines
    const int len = rows ? w : h;   // their length
    // The part a..b of line i.
    auto line = [&](int i, int a, int b) {
        if (rows) pt.Piece(a, i, b, i + 1);
        else pt.Piece(i, a, i + 1, b);
    };
    if (mode == 22 || mode == 23) {
        const int e = p * len >> 8;
        for (int i = 0; i < n; ++i) {
            // Even lines grow from their start and odd ones from their end, so the two halves
            // slide into each other.
            if ((i & 1) == 0) line(i, 0, e);
            else line(i, len - e - 1, len);
        }
        return;
    }
    // The even lines run at double speed and are complete at phase 128; the odd ones start after
    // that. For lines of 640, phase 192 gives e2 = 320, half of each odd line.
    const int e = p * len >> 7;
    const int e2 = p > 128 ? (p - 128) * len >> 7 : 0;
    for (int i = 0; i < n; ++i) {
        switch (i & 3) {
            case 0: line(i, 0, e); break;
            case 2: line(i, len - e - 1, len); break;
            case 1: if (p > 128) line(i, 0, e2); break;
            default: if (p > 128) line(i, len - e2 - 1, len); break;
        }
    }
}

void Roll(const Painter& pt, int p, int mode) {
    const int w = pt.w, h = pt.h;
    const int e = p * h >> 8;
    // Six rows ahead of the revealed part are thrown alternately left and right, further the more
    // they lead: a width of 640 gives -71, 71, -142, 142, -213, 213. Rows past the picture's edge
    // are cut by the blit.
    const int shifts[6] = {-(w / 9), w / 9, -(2 * w / 9), 2 * w / 9, -(w / 3), w / 3};
    if (mode == 27) {
        pt.Piece(0, 0, w, e);
        for (int i = 0; i < 6; ++i) pt.At(0, e + i, w, e + i + 1, shifts[i], e + i);
    } else {
        pt.Piece(0, h - e, w, h);
        for (int i = 0; i < 6; ++i) {
            const int row = h - e - 1 - i;
            pt.At(0, row, w, row + 1, shifts[i], row);
        }
    }
}

void Blinds(const Painter& pt, int p, int mode) {
    const int w = pt.w, h = pt.h;
    switch (mode) {
        case 32: {  // columns with (x and 7) <= k: the first k + 1 of each slat
            // k runs from 0 to 7, so one column of each slat shows from phase 1 and the slats are
            // closed from phase 224 on.
            const int k = p >> 5;
            for (int s = 0; s < w; s += 8) pt.Piece(s, 0, s + k + 1, h);
            break;
        }
        case 33: {  // 7 - (x and 7) <= k: the last k + 1
            const int k = p >> 5;
            for (int s = 0; s < w; s += 8) pt.Piece(s + 7 - k, 0, s + 8, h);
            break;
        }
        case 34: {
            const int k = p >> 4;
            for (int s = 0; s < w; s += 16) pt.Piece(s, 0, s + k + 1, h);
            break;
        }
        case 35: {  // rows with 15 - (y and 15) <= k: the bottom k + 1 of each slat
            const int k = p >> 4;
            for (int s = 0; s < h; s += 16) pt.Piece(0, s + 15 - k, w, s + 16);
            break;
        }
        default: {  // 36, 37: diagonal
            // Each row's bars start one pixel further left than the row above, going back to 0
            // after offset rows.
            const int width = mode == 36 ? p >> 5 : p >> 4;
            const int period = mode == 36 ? 8 : 16;
            const int offset = mode == 36 ? 7 : 15;
            if (width <= 0) break;
            for (int row = 0; row < h; ++row)
                for (int a = -(row % offset); a < w; a += period)
                    pt.Piece(std::max(a, 0), row, std::min(a + width, w), row + 1);
            break;
        }
    }
}

void Dither(const Painter& pt, int p, int mode) {
    // A cell shows once its order number is at most k. The 16 numbers of a pattern are all
    // different, so each 16 phases add one cell in 16: phase 100 gives k = 6 and 7 cells of each 4
    // x 4 group.
    const int k = p >> 4;
    const auto& m = (mode & 1) == 0 ? kDitherA : kDitherB;
    // Each cell size has two modes, the even one with pattern A and the odd one with B: mode 43
    // uses B with cells of 4.
    const int shift = (mode - 38) / 2;  // cells of 1, 2, 4, 8
    const int cell = 1 << shift;
    // Neighbouring cells of a row that show are drawn as one piece.
    for (int cy = 0; cy < pt.h; cy += cell) {
        const int ch = std::min(cell, pt.h - cy);
        const int* order = m[(cy >> shift) & 3];
        int run = -1;
        for (int cx = 0; cx < pt.w; cx += cell) {
            const bool shows = order[(cx >> shift) & 3] <= k;
            if (shows && run < 0) run = cx;
            if (!shows && run >= 0) {
                pt.Piece(run, cy, cx, cy + ch);
                run = -1;
            }
        }
        // A run still open at the right edge has no hidden cell to end it and must be drawn here.
        if (run >= 0) pt.Piece(run, cy, pt.w, cy + ch);
    }
}

void CrossFade(const Painter& pt, int p) {
    BltOptions opt;
    opt.clip = pt.clip;
    int weight = p;
    switch (pt.kind) {
        case 0:
            // The two weights add up to 255, and the multiplication copies a weight into all three
            // colour channels: phase 64 gives 0xBFBFBF for the destination and 0x404040 for the
            // source.
            BltBlend(pt.dst, pt.x, pt.y, pt.src, (255 - weight) * 0x010101u, weight * 0x010101u, opt);
            break;
        case 1:
            BltKeyBlend(pt.dst, pt.x, pt.y, pt.src, (255 - weight) * 0x010101u, weight * 0x010101u, opt);
            break;
        case 2:
            // The constant alpha scales the fade's own weight.
            weight = weight * std::clamp(pt.alpha, 0, 255) / 255;
            BltBlend(pt.dst, pt.x, pt.y, pt.src, (255 - weight) * 0x010101u, weight * 0x010101u, opt);
            break;
        case 3:
            if (pt.src.HasAlpha())
                BltAlphaFactors(pt.dst, pt.x, pt.y, pt.src, (255 - weight) * 0x010101u, weight * 0x010101u, opt);
            else
                BltKeyBlend(pt.dst, pt.x, pt.y, pt.src, (255 - weight) * 0x010101u, weight * 0x010101u, opt);
            break;
        default: break;
    }
}

void Scatter(const Painter& pt, int p, int mode) {
    const uint8_t* R = TransRandomTable();
    const int w = pt.w, h = pt.h;
    // L is the largest travel, falling from about w + h towards 0: with w + h = 1120 it is 5 at
    // phase 255. The angle a falls from 510 to 2, almost a full turn, so the cells come to rest
    // near their own places.
    const int L = (w + h) - (p * (w + h) >> 8);
    const int a = 2 * (256 - p);
    switch (mode) {
        case 47:
            pt.Cells(4, 2, [&](int cx, int cy, int cw, int ch) {
                // The table's bytes are not negative, so these cells come in from the right and
                // from below.
                pt.At(cx, cy, cx + cw, cy + ch, cx + (L * R[(cx + cy) & 255] >> 8),
                      cy + (L * R[(cx + cy + 1) & 255] >> 8));
            });
            break;
        case 48:
        case 49:
        case 50: {
            const int cellH = 2, cellW = mode == 49 ? 2 : 4;
            pt.Cells(cellW, cellH, [&](int cx, int cy, int cw, int ch) {
                const int m = cy / cellH;
                const int gx = cx - w / 2, gy = cy - h / 2;
                const int len = IntSqrt(double(gx) * gx + double(gy) * gy);
                // The direction from the centre as a vector of length 256; the centre cell has
                // length 0 and stays put instead of dividing by it.
                const int ux = len ? gx * 256 / len : 0, uy = len ? gy * 256 / len : 0;
                // Each axis takes its own random share of L. With ux = 256, a byte of 128 and L =
                // 560 the cell lies 280 pixels out.
                int64_t ox = int64_t{R[(cx + 26 * m) & 255]} * ux * L >> 16;
                int64_t oy = int64_t{uy} * R[(cx + 1 + 38 * m) & 255] * L >> 16;
                if (mode == 50) {
                    // The added cosine factors make the cells swing through the centre lines on
                    // their way in.
                    ox = ox * Cos(-2 * p) >> 16;
                    oy = oy * Cos(-2 * p - 128) >> 16;
                }
                pt.At(cx, cy, cx + cw, cy + ch, cx + static_cast<int>(ox), cy + static_cast<int>(oy));
            });
            break;
        }
        case 51:
            pt.Cells(4, 2, [&](int cx, int cy, int cw, int ch) {
                int64_t gx = cx - w / 2, gy = cy - h / 2;
                const int g = IntSqrt(double(gx) * gx + double(gy) * gy);
                if (g == 0) {
                    gx = gy = 0;  // the centre cell has no direction
                } else {
                    gx = (Cos(a - 128) * gx * 256 >> 16) / g;
                    gy = (Cos(a) * gy * 256 >> 16) / g;
                }
                pt.At(cx, cy, cx + cw, cy + ch, cx + static_cast<int>(gx * L >> 8),
                      cy + static_cast<int>(gy * L >> 8));
            });
            break;
        case 52: {
            const int a16 = static_cast<int16_t>(a);
            pt.Cells(4, 2, [&](int cx, int cy, int cw, int ch) {
                // The divisor is 65536 x 256, which removes the cosine's scale and reads L in
                // units of 256, so the offset grows with the distance from the centre.
                const int64_t ox = int64_t{L} * Cos(a16 >> 2) * (cx - w / 2) / 16777216;
                const int64_t oy = int64_t{L} * Cos(a16 - 128) * (cy - h / 2) / 16777216;
                pt.At(cx, cy, cx + cw, cy + ch, cx + static_cast<int>(ox), cy + static_cast<int>(oy));
            });
            break;
        }
        case 53:
        case 54:
        case 55: {
            const int cell = mode == 53 ? 2 : mode == 54 ? 4 : 8;
            // The cells travel on a circle round the centre but are not turned themselves. At
            // phase 128 the angle is half a turn, so a cell 100 pixels right of the centre is
            // drawn 100 pixels left of it.
            const int c = Cos(a), s = Cos(a - 128);
            pt.Cells(cell, cell, [&](int cx, int cy, int cw, int ch) {
                const int t = cx - w / 2, r = cy - h / 2;
                pt.At(cx, cy, cx + cw, cy + ch, w / 2 + (t * c >> 16) - (s * r >> 16),
                      h / 2 + (r * c >> 16) + (t * s >> 16));
            });
            break;
        }
        case 58:
            pt.Cells(4, 4, [&](int cx, int cy, int cw, int ch) {
                // The divisor grows with the phase: offsets span -128 to 127 at phase 1, -4 to 3
                // at phase 62 and -1 to 0 at phase 255. It starts at 1, so it is never zero.
                const int i = cx / 4, j = cy / 4, d = (p >> 1) + 1;
                pt.At(cx, cy, cx + cw, cy + ch, cx + (R[(13 * j + i) & 255] - 128) / d,
                      cy + (R[(i + 19 * j) & 255] - 128) / d);
            });
            break;
        default:  // 59
            pt.Cells(4, 4, [&](int cx, int cy, int cw, int ch) {
                // The sideways offset is centred on 0 and the vertical one is not, so at phase 1
                // the cells lie within -16 to 15 across and 0 to 31 below.
                const int i = cx / 4, j = cy / 4, f = 256 - p;
                pt.At(cx, cy, cx + cw, cy + ch, cx + ((f * (R[(13 * j + i) & 255] - 128)) >> 11),
                      cy + ((f * R[(i + 19 * j) & 255]) >> 11));
            });
            break;
    }
}

void FallingBlocks(const Painter& pt, int p, int mode) {
    const uint8_t* R = TransRandomTable();
    const int size = mode == 56 ? 8 : 16;
    int r = 0;
    for (int by = 0; by < pt.h; by += size, ++r) {
        for (int bx = 0; bx < pt.w; bx += size) {
            int l;
            // The random half byte gives each block its own start: in mode 56 a block with 127
            // begins at phase 17, one with 0 at phase 144. Until then l is not positive and
            // nothing is drawn.
            if (mode == 56) l = ((p + R[((bx >> 3) + 104 * r) & 255] / 2) >> 4) - 8;
            else l = ((p + R[((bx >> 3) + 208 * r) & 255] / 2) >> 3) - 16;
            if (l <= 0) continue;
            l = std::min(l, size);  // landed
            // The top l rows of the block are drawn at the bottom of its cell; with size 8 and l =
            // 3 they start 5 rows down. At full size the block stands in place.
            pt.At(bx, by, bx + size, by + l, bx, by + size - l);
        }
    }
}

void Slats(const Painter& pt, int p, int mode) {
    const int w = pt.w, h = pt.h;
    const bool columns = mode <= 63;
    const bool fromStart = (mode & 1) == 0;
    const int c = (mode == 60 || mode == 61 || mode == 64 || mode == 65) ? 16 : 8;
    const int len = columns ? w : h;
    const int n = (len + c + 1) / c;
    // Each slat starts one step after the one before and grows by a pixel per step. For 640
    // columns in slats of 16, n is 41 and phase 128 gives F = 28: slat 0 is full, slat 20 is 8
    // wide and slats from 28 on have not begun.
    const int F = p * (c + n) / 256;
    for (int i = 0; i < n && i < F; ++i) {
        const int grown = std::min(c, F - i);
        int a, b;
        if (fromStart) {
            a = i * c;
            b = std::min(a + grown, len);
        } else {
            b = len - i * c;
            a = b - grown;
        }
        if (columns) pt.Piece(a, 0, b, h);
        else pt.Piece(0, a, w, b);
    }
}

void StretchWipe(const Painter& pt, int p, int mode) {
    const int w = pt.w, h = pt.h, x = pt.x, y = pt.y;
    switch (mode) {
        case 68: {
            // At a width of 640 and phase 64, columns 480 to 639 stand in place and column 479 is
            // stretched over the 480 columns to their left. Stretched does not add the picture's
            // position, so x and y are passed here.
            const int e = p * w / 256;
            pt.Piece(w - e, 0, w, h);
            pt.Stretched(w - e - 1, 0, w - e, h, x, y, w - e, h);
            break;
        }
        case 69: {
            const int e = p * w / 256;
            pt.Piece(0, 0, e, h);
            pt.Stretched(e, 0, e + 1, h, x + e, y, w - e - x, h);
            break;
        }
        case 70: {
            const int e = p * h / 256;
            pt.Piece(0, h - e, w, h);
            pt.Stretched(0, h - e - 1, w, h - e, x, y, w, h - e);
            break;
        }
        default: {
            const int e = p * h / 256;
            pt.Piece(0, 0, w, e);
            pt.Stretched(0, e, w, e + 1, x, y + e, w, h - e - y);
            break;
        }
    }
}

void Mosaic(const Painter& pt, int p) {
    int n;
    if (p >= 128) {
        // The new picture must be drawn before the mosaic is applied to the destination. Up to
        // phase 127 the blocks grow to 64 over the old content, then the pictures change at that
        // coarsest size and the blocks shrink back to 1 at phase 255.
        pt.Whole();
        n = ((255 - p) >> 1) + 1;
    } else {
        n = (p >> 1) + 1;
    }
    MosaicRect(pt.dst, n, {pt.x, pt.y, pt.x + pt.w, pt.y + pt.h}, pt.clip);
}

void DrawMode(const Painter& pt, int p, int mode) {
    // The order of the tests matters: 26, 29 to 31, 56 and 57 are picked out before the wider
    // ranges that would otherwise take them.
    if (mode <= 4) RowWave(pt, p, mode);
    else if (mode <= 9) Disc(pt, p, mode);
    else if (mode <= 16 || mode == 26) RandomCells(pt, p, mode);
    else if (mode <= 21 || (mode >= 29 && mode <= 31)) Rectangles(pt, p, mode);
    else if (mode <= 25) Interlace(pt, p, mode);
    else if (mode <= 28) Roll(pt, p, mode);
    else if (mode <= 37) Blinds(pt, p, mode);
    else if (mode <= 45) Dither(pt, p, mode);
    else if (mode == 46) CrossFade(pt, p);
    else if (mode == 56 || mode == 57) FallingBlocks(pt, p, mode);
    else if (mode <= 59) Scatter(pt, p, mode);
    else if (mode <= 67) Slats(pt, p, mode);
    else if (mode <= 71) StretchWipe(pt, p, mode);
    else Mosaic(pt, p);
}

template <int Mode>
int Effect(CSurface32& dst, const CSurface32& src, int x, int y, int phase, int kind, int alpha, const VRect* clip) {
    // The scattering modes' first call builds the shared table (and so
    // restarts the runtime generator), whatever its phase.
    if constexpr (Mode >= 47 && Mode <= 59) TransRandomTable();
    // Together with the test for 256 below, this leaves the effects only phases 1 to 255, which
    // their divisors and remainders rely on.
    if (phase <= 0 || !src.IsCreated() || !dst.IsCreated()) return 0;
    const Painter pt{dst, src, x, y, kind, alpha, clip, src.Width(), src.Height()};
    if (phase >= 256) {
        pt.Whole();
        return 0;
    }
    DrawMode(pt, phase, Mode);
    return 0;
}

template <size_t... I>
void Fill(ZTransitionTable& table, std::index_sequence<I...>) {
    ((table[I + 1] = &Effect<static_cast<int>(I + 1)>), ...);
}

}  // namespace

// The fixed seed gives the same bytes on each run, and building the table once keeps a cell on the
// same path from one phase to the next.
const uint8_t* TransRandomTable() {
    static uint8_t table[256];
    static bool built = false;
    if (!built) {
        vld::CSrand(0);
        for (uint8_t& b : table) b = static_cast<uint8_t>(vld::CRand() & 0xFF);
        built = true;
    }
    return table;
}

void RegisterTransitions(ZTransitionTable& table) {
    // Entry 0 and any beyond 72 stay null, since Fill writes only entries 1 to 72.
    table.fill(nullptr);
    Fill(table, std::make_index_sequence<72>{});
}
