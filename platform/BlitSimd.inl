// Vector row kernels written once over a small vector type V (SSE2 or AVX2,
// see BlitSse2.cpp and BlitAvx2.cpp). Each kernel runs V::N pixels a step and
// hands the tail to the scalar reference, whose arithmetic it repeats.
//
// V provides: T, N, Load, Store, Set1, Set16, Zero, And, Or, Xor, AndNot
// (~a & b), CmpEq32, Sub32, Mul16 (low half), MulHi16 (signed high half),
// Add16, AddSat16, Sub16, Shr8 (16-bit lanes), Shl16By7, Shl16By8, Shr32By24,
// Shl32By1, Shl32By16, AddSat8, SubSat8, All (every byte of a mask set),
// AllZero (no bit set), AllSet (every bit of the mask set in a).
// Included inside an anonymous namespace; the includer defines V.
//
// The colour arithmetic runs on pixels split into two vectors of 16-bit
// lanes: "rb" holds bytes 0 and 2 (blue, red), "ga" bytes 1 and 3 (green,
// alpha), so no unpacking is needed and every lane stays within 0..255.

struct Kernels {
    using T = typename V::T;
    static constexpr int N = V::N;

    static T Rgb() { return V::Set1(0x00FFFFFFu); }
    static T AMask() { return V::Set1(0xFF000000u); }

    // Where the source's low 24 bits equal the key: d, else r.
    static T KeySelect(T s, T d, T r, T key) {
        const T eq = V::CmpEq32(V::And(s, Rgb()), key);
        return V::Or(V::And(eq, d), V::AndNot(eq, r));
    }

    // min(255, (s*fs + d*fd) >> 8) in 16-bit lanes.
    static T Blend16(T s16, T d16, T fs16, T fd16) {
        return V::Shr8(V::AddSat16(V::Mul16(s16, fs16), V::Mul16(d16, fd16)));
    }

    // d + floor((t - d) * w / 256) = (t*w + d*(256 - w)) >> 8, with w2 = 2w:
    // (t - d) * 128 and 2w both fit signed 16 bits and their product's high
    // half is exactly the floor.
    static T Alpha16(T t16, T d16, T w2) {
        return V::Add16(d16, V::MulHi16(V::Shl16By7(V::Sub16(t16, d16)), w2));
    }

    static T LowBytes() { return V::Set1(0x00FF00FFu); }
    static T Join(T rb, T ga) { return V::Or(rb, V::Shl16By8(ga)); }

    // Colour of r, alpha of d.
    static T KeepAlpha(T r, T d) { return V::Or(V::And(r, Rgb()), V::And(d, AMask())); }

    // Factors split like the pixels (the alpha lane's factor is 0).
    struct Factors2 {
        T rb, ga;
        explicit Factors2(uint32_t f) : rb(V::And(V::Set1(f), LowBytes())), ga(V::Shr8(V::Set1(f))) {}
    };

    static T BlendPix(T s, T d, const Factors2& fs, const Factors2& fd) {
        const T m = LowBytes();
        const T rb = Blend16(V::And(s, m), V::And(d, m), fs.rb, fd.rb);
        const T ga = Blend16(V::Shr8(s), V::Shr8(d), fs.ga, fd.ga);
        return KeepAlpha(Join(rb, ga), d);
    }

    template <bool Keyed>
    static void Blend(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
        const Factors2 fs(a.factorS), fd(a.factorD);
        const T key = V::Set1(a.key);
        int i = 0;
        for (; i + N <= n; i += N) {
            const T sv = V::Load(s + i), dv = V::Load(d + i);
            T r = BlendPix(sv, dv, fs, fd);
            if constexpr (Keyed) r = KeySelect(sv, dv, r, key);
            V::Store(d + i, r);
        }
        if constexpr (Keyed) bltscalar::KeyBlend(d + i, s + i, n - i, a);
        else bltscalar::Blend(d + i, s + i, n - i, a);
    }

    static void KeyCopy(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
        const T key = V::Set1(a.key);
        int i = 0;
        for (; i + N <= n; i += N) {
            const T sv = V::Load(s + i);
            V::Store(d + i, KeySelect(sv, V::Load(d + i), sv, key));
        }
        bltscalar::KeyCopy(d + i, s + i, n - i, a);
    }

    template <bool Keyed, bool Subtract>
    static void AddSub(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
        const T key = V::Set1(a.key);
        int i = 0;
        for (; i + N <= n; i += N) {
            const T sv = V::Load(s + i), dv = V::Load(d + i);
            const T sc = V::And(sv, Rgb());  // alpha 0: the destination's alpha stays
            T r = Subtract ? V::SubSat8(dv, sc) : V::AddSat8(dv, sc);
            if constexpr (Keyed) r = KeySelect(sv, dv, r, key);
            V::Store(d + i, r);
        }
        if constexpr (Subtract) {
            if constexpr (Keyed) bltscalar::KeySub(d + i, s + i, n - i, a);
            else bltscalar::Sub(d + i, s + i, n - i, a);
        } else {
            if constexpr (Keyed) bltscalar::KeyAdd(d + i, s + i, n - i, a);
            else bltscalar::Add(d + i, s + i, n - i, a);
        }
    }

    template <bool Factors>
    static void Alpha(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
        const Factors2 fs(a.factorS), fd(a.factorD);
        const T am = AMask(), m = LowBytes(), c255 = V::Set1(255);
        int i = 0;
        for (; i + N <= n; i += N) {
            const T sv = V::Load(s + i);
            const T sa = V::And(sv, am);
            if (V::AllZero(sa)) continue;  // all transparent
            const T dv = V::Load(d + i);
            if (!Factors && V::AllSet(sa, am)) {  // all opaque
                V::Store(d + i, KeepAlpha(sv, dv));
                continue;
            }
            // 2w, alpha 255 counting as 256: in the green lane of ga only (a
            // weight of 0 in the alpha lane keeps the destination's alpha),
            // in both lanes of rb.
            T w = V::Shr32By24(sv);
            w = V::Shl32By1(V::Sub32(w, V::CmpEq32(w, c255)));
            const T wrb = V::Or(w, V::Shl32By16(w));
            const T drb = V::And(dv, m), dga = V::Shr8(dv);
            T trb = V::And(sv, m), tga = V::Shr8(sv);
            if constexpr (Factors) {
                trb = Blend16(trb, drb, fs.rb, fd.rb);
                tga = Blend16(tga, dga, fs.ga, fd.ga);
            }
            V::Store(d + i, Join(Alpha16(trb, drb, wrb), Alpha16(tga, dga, w)));
        }
        if constexpr (Factors) bltscalar::AlphaFactors(d + i, s + i, n - i, a);
        else bltscalar::Alpha(d + i, s + i, n - i, a);
    }

    template <bool Subtract>
    static void ColorSpan(uint32_t* d, int n, uint32_t rgb) {
        const T c = V::Set1(rgb & 0x00FFFFFFu);
        int i = 0;
        for (; i + N <= n; i += N) {
            const T dv = V::Load(d + i);
            V::Store(d + i, Subtract ? V::SubSat8(dv, c) : V::AddSat8(dv, c));
        }
        if constexpr (Subtract) bltscalar::SubColor(d + i, n - i, rgb);
        else bltscalar::AddColor(d + i, n - i, rgb);
    }

    static void Invert(uint32_t* d, int n, uint32_t) {
        const T m = Rgb();
        int i = 0;
        for (; i + N <= n; i += N) V::Store(d + i, V::Xor(V::Load(d + i), m));
        bltscalar::Invert(d + i, n - i, 0);
    }

    static BltKernelTable Table(const char* name) {
        return BltKernelTable{name,
                              {bltscalar::Copy, KeyCopy, Blend<false>, Blend<true>, AddSub<false, false>,
                               AddSub<true, false>, AddSub<false, true>, AddSub<true, true>, Alpha<false>,
                               Alpha<true>},
                              ColorSpan<false>,
                              ColorSpan<true>,
                              Invert};
    }
};
