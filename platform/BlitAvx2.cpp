// AVX2 row kernels, chosen at run time when the processor has AVX2.
#include <immintrin.h>

#include "platform/BlitKernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

// Works on eight 32-bit pixels at a time. The SSE2 file declares a V with the same member names
// and four pixels, and the anonymous namespaces keep the two apart when the program is linked.
struct V {
    using T = __m256i;
    static constexpr int N = 8;
    // The unaligned form, because a row may start at any pixel address.
    static T Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static T Set1(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static T Set16(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    static T Zero() { return _mm256_setzero_si256(); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    // The first operand is the one complemented: the result is ~a & b, so swapping the arguments
    // changes it.
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
    static T CmpEq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
    static T Mul16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
    // Stops at 65535 where Add16 wraps. Two products of 255 * 255 sum to 130050: this gives 65535,
    // and Shr8 then yields 255, while a wrapped sum of 64514 would yield 252.
    static T AddSat16(T a, T b) { return _mm256_adds_epu16(a, b); }
    static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Shr8(T a) { return _mm256_srli_epi16(a, 8); }
    static T AddSat8(T a, T b) { return _mm256_adds_epu8(a, b); }
    static T SubSat8(T a, T b) { return _mm256_subs_epu8(a, b); }
    static T Sub32(T a, T b) { return _mm256_sub_epi32(a, b); }
    // Lanes count as signed here: 255 shifted left by 7 is 32640 and stays positive, but shifted
    // by 8 it reads as -256.
    static T MulHi16(T a, T b) { return _mm256_mulhi_epi16(a, b); }
    static T Shl16By7(T a) { return _mm256_slli_epi16(a, 7); }
    static T Shl16By8(T a) { return _mm256_slli_epi16(a, 8); }
    static T Shr32By24(T a) { return _mm256_srli_epi32(a, 24); }
    static T Shl32By1(T a) { return _mm256_slli_epi32(a, 1); }
    static T Shl32By16(T a) { return _mm256_slli_epi32(a, 16); }
    // One mask bit per byte, 32 in all, so a full mask is the int -1.
    static bool All(T m) { return _mm256_movemask_epi8(m) == -1; }
    static bool AllZero(T a) { return _mm256_testz_si256(a, a) != 0; }
    // testc reports whether ~a & mask is zero, that is, whether a has every bit that mask has.
    static bool AllSet(T a, T mask) { return _mm256_testc_si256(a, mask) != 0; }
};

#include "platform/BlitSimd.inl"

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// The processor check has to come before the table is built. This function stands after the target
// pop, so it is itself compiled without AVX2 and can run on any processor the program supports.
const BltKernelTable* BltKernelsAvx2() {
    if (!__builtin_cpu_supports("avx2")) return nullptr;
    static const BltKernelTable table = Kernels::Table("avx2");
    return &table;
}
