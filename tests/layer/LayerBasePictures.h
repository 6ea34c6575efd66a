// Tiny picture files written by the tests that show pictures on layers.
#pragma once
#include <cstdint>
#include <string>

namespace layertest {

inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit bottom-up BMP; pixel (x, y) = f(x, y) as 0x00RRGGBB.
template <typename F>
std::string Bmp(int w, int h, F f) {
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string s = "BM";
    Put32(s, static_cast<uint32_t>(54 + stride * h));
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    Put32(s, static_cast<uint32_t>(h));
    s += std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i) Put32(s, 0);
    for (int y = h - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(stride), '\0');
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) row[static_cast<size_t>(x * 3 + k)] = static_cast<char>(f(x, y) >> (8 * k));
        s += row;
    }
    return s;
}

// An uncompressed .zga of w x h pixels; pixel (x, y) = f(x, y) as 0xAARRGGBB.
template <typename F>
std::string Zga(int w, int h, F f) {
    std::string s;
    for (uint32_t v : {0u, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0u, static_cast<uint32_t>(w * h * 4), 0u})
        Put32(s, v);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put32(s, f(x, y));
    return s;
}

}  // namespace layertest
