// SSE2 row kernels (the x86-64 baseline) and the run-time choice of table.
#include <emmintrin.h>

#include "platform/BlitKernels.h"

namespace {

struct V {
    using T = __m128i;
    static constexpr int N = 4;
    static T Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static T Set1(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    static T Set16(int x) { return _mm_set1_epi16(static_cast<short>(x)); }
    static T Zero() { return _mm_setzero_si128(); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
    static T CmpEq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    static T CmpEq16(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T Lo16(T a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
    static T Hi16(T a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
    static T Pack16(T lo, T hi) { return _mm_packus_epi16(lo, hi); }
    static T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T AddSat16(T a, T b) { return _mm_adds_epu16(a, b); }
    static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Shr8(T a) { return _mm_srli_epi16(a, 8); }
    static T AlphaLanes16(T a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    static T AddSat8(T a, T b) { return _mm_adds_epu8(a, b); }
    static T SubSat8(T a, T b) { return _mm_subs_epu8(a, b); }
    static bool All(T m) { return _mm_movemask_epi8(m) == 0xFFFF; }
};

#include "platform/BlitSimd.inl"

}  // namespace

const BltKernelTable& BltKernelsSse2() {
    static const BltKernelTable table = Kernels::Table("sse2");
    return table;
}

const BltKernelTable& BltKernelsBest() {
    static const BltKernelTable* best = BltKernelsAvx2() ? BltKernelsAvx2() : &BltKernelsSse2();
    return *best;
}
