// Row kernels behind platform/Blit.h: one table per instruction set, all
// giving the same bits (the scalar table is the reference the others are
// tested against). Engine code uses Blit.h; this is for the blit driver,
// the tests and the benchmark.
#pragma once
#include <cstdint>

#include "platform/Blit.h"

struct BltRowArgs {
    uint32_t key = 0;      // low 24 bits; only read by the keyed kernels
    uint32_t factorD = 0;  // 0x00RRGGBB
    uint32_t factorS = 0;
};

// d[0..n) op= s[0..n). The rows may not overlap (the driver sees to it).
using BltRowFn = void (*)(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& args);
// d[0..n) op= the constant colour (add / subtract) or XOR 0xFFFFFF (invert).
using BltSpanFn = void (*)(uint32_t* d, int n, uint32_t rgb);

struct BltKernelTable {
    const char* name;
    BltRowFn row[kBltOpCount];
    BltSpanFn addColor;
    BltSpanFn subColor;
    BltSpanFn invert;
};

const BltKernelTable& BltKernelsScalar();
const BltKernelTable& BltKernelsSse2();
// Null when the processor has no AVX2.
const BltKernelTable* BltKernelsAvx2();
// The table Blt uses: AVX2 when the processor has it, else SSE2.
const BltKernelTable& BltKernelsBest();

// Scalar row kernels, also used for the tails of the vector loops.
namespace bltscalar {
void Copy(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void KeyCopy(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void Blend(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void KeyBlend(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void Add(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void KeyAdd(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void Sub(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void KeySub(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void Alpha(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void AlphaFactors(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a);
void AddColor(uint32_t* d, int n, uint32_t rgb);
void SubColor(uint32_t* d, int n, uint32_t rgb);
void Invert(uint32_t* d, int n, uint32_t rgb);
}  // namespace bltscalar
