// The reference row kernels: one pixel at a time, exactly the arithmetic
// written in Blit.h.
#include <cstring>

#include "platform/BlitKernels.h"

namespace {

constexpr uint32_t kRgb = 0x00FFFFFFu;
constexpr uint32_t kA = 0xFF000000u;

inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

// Each channel is (s * fs + d * fd) >> 8, and the destination keeps its top byte. With s = 200, d
// = 100 and both factors 128 the result is 38400 >> 8 = 150. A factor of 255 is slightly less than
// one: 255 * 255 >> 8 is 254. Two full products reach 508, hence the clamp.
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t fd, uint32_t fs) {
    uint32_t r = d & kA;
    for (int sh = 0; sh < 24; sh += 8) {
        uint32_t c = (Ch(s, sh) * Ch(fs, sh) + Ch(d, sh) * Ch(fd, sh)) >> 8;
        r |= (c > 255 ? 255u : c) << sh;
    }
    return r;
}

inline uint32_t AddPixel(uint32_t d, uint32_t s) {
    uint32_t r = d & kA;
    for (int sh = 0; sh < 24; sh += 8) {
        uint32_t c = Ch(d, sh) + Ch(s, sh);
        r |= (c > 255 ? 255u : c) << sh;
    }
    return r;
}

inline uint32_t SubPixel(uint32_t d, uint32_t s) {
    uint32_t r = d & kA;
    for (int sh = 0; sh < 24; sh += 8) {
        uint32_t dc = Ch(d, sh), sc = Ch(s, sh);
        // Compared before subtracting because the values are unsigned: 50 - 80 would wrap to a
        // huge number and spill into the other channels.
        r |= (dc > sc ? dc - sc : 0u) << sh;
    }
    return r;
}

// Colour bytes of t over d weighted by the alpha byte of a.
inline uint32_t AlphaPixel(uint32_t d, uint32_t t, uint32_t a) {
    // Raising 255 to 256 makes an opaque pixel replace the colour exactly; with 255, t = 200 over
    // d = 0 would give 199. An alpha of 0 leaves d as it was. The two weights sum to 256, so no
    // clamp is needed.
    const uint32_t w = a + (a == 255 ? 1u : 0u);
    uint32_t r = d & kA;
    for (int sh = 0; sh < 24; sh += 8) r |= ((Ch(t, sh) * w + Ch(d, sh) * (256 - w)) >> 8) << sh;
    return r;
}

}  // namespace

namespace bltscalar {

void Copy(uint32_t* d, const uint32_t* s, int n, const BltRowArgs&) {
    // A negative n would turn into an enormous size_t, so it is stopped here; the loops of the
    // other kernels simply do not run.
    if (n > 0) std::memcpy(d, s, static_cast<size_t>(n) * 4);
}

// The source's top byte is masked off before the comparison but the key's is not, so a key with
// high bits set matches no pixel. A pixel that differs from the key is copied whole, top byte
// included.
void KeyCopy(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
    for (int i = 0; i < n; ++i)
        if ((s[i] & kRgb) != a.key) d[i] = s[i];
}

void Blend(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
    for (int i = 0; i < n; ++i) d[i] = BlendPixel(d[i], s[i], a.factorD, a.factorS);
}

void KeyBlend(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
    for (int i = 0; i < n; ++i)
        if ((s[i] & kRgb) != a.key) d[i] = BlendPixel(d[i], s[i], a.factorD, a.factorS);
}

void Add(uint32_t* d, const uint32_t* s, int n, const BltRowArgs&) {
    for (int i = 0; i < n; ++i) d[i] = AddPixel(d[i], s[i]);
}

void KeyAdd(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
    for (int i = 0; i < n; ++i)
        if ((s[i] & kRgb) != a.key) d[i] = AddPixel(d[i], s[i]);
}

void Sub(uint32_t* d, const uint32_t* s, int n, const BltRowArgs&) {
    for (int i = 0; i < n; ++i) d[i] = SubPixel(d[i], s[i]);
}

void KeySub(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
    for (int i = 0; i < n; ++i)
        if ((s[i] & kRgb) != a.key) d[i] = SubPixel(d[i], s[i]);
}

void Alpha(uint32_t* d, const uint32_t* s, int n, const BltRowArgs&) {
    for (int i = 0; i < n; ++i) d[i] = AlphaPixel(d[i], s[i], s[i] >> 24);
}

// The factor blend and the alpha mix both read the old d[i]. With s = 200, d = 100, factors of 128
// and alpha 128, the blend gives 150 and the mix (150 * 128 + 100 * 128) >> 8 = 125.
void AlphaFactors(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
    for (int i = 0; i < n; ++i)
        d[i] = AlphaPixel(d[i], BlendPixel(d[i], s[i], a.factorD, a.factorS), s[i] >> 24);
}

void AddColor(uint32_t* d, int n, uint32_t rgb) {
    for (int i = 0; i < n; ++i) d[i] = AddPixel(d[i], rgb);
}

void SubColor(uint32_t* d, int n, uint32_t rgb) {
    for (int i = 0; i < n; ++i) d[i] = SubPixel(d[i], rgb);
}

// The colour is ignored; the parameter is there to fit BltSpanFn. Running it twice restores the
// row.
void Invert(uint32_t* d, int n, uint32_t) {
    for (int i = 0; i < n; ++i) d[i] ^= kRgb;
}

}  // namespace bltscalar

const BltKernelTable& BltKernelsScalar() {
    using namespace bltscalar;
    // The row kernels are filled in by position, so reordering them changes which one an operation
    // index selects.
    static const BltKernelTable table{
        "scalar",
        {Copy, KeyCopy, Blend, KeyBlend, Add, KeyAdd, Sub, KeySub, Alpha, AlphaFactors},
        AddColor,
        SubColor,
        Invert};
    return table;
}
