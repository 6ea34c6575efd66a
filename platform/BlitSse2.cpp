// SSE2 row kernels (the x86-64 baseline) and the run-time choice of table.
#include <emmintrin.h>

#include "platform/BlitKernels.h"

namespace {

// The four-pixel counterpart of the AVX2 V. Member names and meanings have to stay in step, since
// both files include the same BlitSimd.inl.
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
    static T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T AddSat16(T a, T b) { return _mm_adds_epu16(a, b); }
    static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Shr8(T a) { return _mm_srli_epi16(a, 8); }
    static T AddSat8(T a, T b) { return _mm_adds_epu8(a, b); }
    // Stops at zero per byte, so 50 - 80 gives 0, as in the scalar SubPixel.
    static T SubSat8(T a, T b) { return _mm_subs_epu8(a, b); }
    static T Sub32(T a, T b) { return _mm_sub_epi32(a, b); }
    static T MulHi16(T a, T b) { return _mm_mulhi_epi16(a, b); }
    static T Shl16By7(T a) { return _mm_slli_epi16(a, 7); }
    static T Shl16By8(T a) { return _mm_slli_epi16(a, 8); }
    static T Shr32By24(T a) { return _mm_srli_epi32(a, 24); }
    static T Shl32By1(T a) { return _mm_slli_epi32(a, 1); }
    static T Shl32By16(T a) { return _mm_slli_epi32(a, 16); }
    // Reads only the top bit of each of the 16 bytes, so m should be a comparison result, whose
    // lanes are all ones or all zeros.
    static bool All(T m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    // SSE2 has no whole-register test instruction, so each lane is compared with zero and the
    // results are gathered by All.
    static bool AllZero(T a) { return All(_mm_cmpeq_epi32(a, _mm_setzero_si128())); }
    // Comparing with mask, not with zero, demands every mask bit: for mask 0xFF000000 a lane with
    // top byte 0xFE fails.
    static bool AllSet(T a, T mask) { return All(_mm_cmpeq_epi32(_mm_and_si128(a, mask), mask)); }
};

#include "platform/BlitSimd.inl"

}  // namespace

const BltKernelTable& BltKernelsSse2() {
    static const BltKernelTable table = Kernels::Table("sse2");
    return table;
}

const BltKernelTable& BltKernelsBest() {
    // Chosen once, on the first call. Asking for the AVX2 table twice costs little, as both calls
    // return the address of the same static table.
    static const BltKernelTable* best = BltKernelsAvx2() ? BltKernelsAvx2() : &BltKernelsSse2();
    return *best;
}
