// Vector row kernels written once over a small vector type V (SSE2 or AVX2,
// see BlitSse2.cpp and BlitAvx2.cpp). Each kernel runs V::N pixels a step and
// hands the tail to the scalar reference, whose arithmetic it repeats.
//
// V provides: T, N, Load, Store, Set1, And, Or, AndNot (~a & b), CmpEq32,
// Lo16 / Hi16 (bytes to 16-bit lanes), Pack16, Mul16, Add16, AddSat16,
// Sub16, Shr8, CmpEq16, AlphaLanes16 (each pixel's alpha word into its four
// words), AddSat8, SubSat8, All (every byte of a mask set).
// Included inside an anonymous namespace; the includer defines V.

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

    // (t*w + d*(256 - w)) >> 8 with w from the alpha lane of a16.
    static T Alpha16(T t16, T d16, T a16) {
        T w = V::AlphaLanes16(a16);
        w = V::Sub16(w, V::CmpEq16(w, V::Set16(255)));  // 255 -> 256
        return V::Shr8(V::Add16(V::Mul16(t16, w), V::Mul16(d16, V::Sub16(V::Set16(256), w))));
    }

    // Colour of r, alpha of d.
    static T KeepAlpha(T r, T d) { return V::Or(V::And(r, Rgb()), V::And(d, AMask())); }

    static T BlendPix(T s, T d, T fs16, T fd16) {
        const T lo = Blend16(V::Lo16(s), V::Lo16(d), fs16, fd16);
        const T hi = Blend16(V::Hi16(s), V::Hi16(d), fs16, fd16);
        return KeepAlpha(V::Pack16(lo, hi), d);
    }

    template <bool Keyed>
    static void Blend(uint32_t* d, const uint32_t* s, int n, const BltRowArgs& a) {
        const T fs16 = V::Lo16(V::Set1(a.factorS)), fd16 = V::Lo16(V::Set1(a.factorD));
        const T key = V::Set1(a.key);
        int i = 0;
        for (; i + N <= n; i += N) {
            const T sv = V::Load(s + i), dv = V::Load(d + i);
            T r = BlendPix(sv, dv, fs16, fd16);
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
        const T fs16 = V::Lo16(V::Set1(a.factorS)), fd16 = V::Lo16(V::Set1(a.factorD));
        const T zero = V::Zero(), am = AMask();
        int i = 0;
        for (; i + N <= n; i += N) {
            const T sv = V::Load(s + i);
            const T sa = V::And(sv, am);
            if (V::All(V::CmpEq32(sa, zero))) continue;  // all transparent
            const T dv = V::Load(d + i);
            if (!Factors && V::All(V::CmpEq32(sa, am))) {  // all opaque
                V::Store(d + i, KeepAlpha(sv, dv));
                continue;
            }
            const T s16l = V::Lo16(sv), s16h = V::Hi16(sv);
            const T d16l = V::Lo16(dv), d16h = V::Hi16(dv);
            T tl = s16l, th = s16h;
            if constexpr (Factors) {
                tl = Blend16(s16l, d16l, fs16, fd16);
                th = Blend16(s16h, d16h, fs16, fd16);
            }
            const T lo = Alpha16(tl, d16l, s16l);
            const T hi = Alpha16(th, d16h, s16h);
            V::Store(d + i, KeepAlpha(V::Pack16(lo, hi), dv));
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
