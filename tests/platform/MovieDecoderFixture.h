// The tiny test movie (tests/layer/data/colors.avi): 32 x 24, ten pictures
// at 10 per second whose top half takes kMovieColors[k] and whose bottom half
// is grey, with one second of a 440 Hz tone at 11025 Hz, mono.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline constexpr uint32_t kMovieColors[10] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF,
                                              0xFF00FF, 0xFFFFFF, 0x000000, 0xFF8000, 0x8000FF};
inline constexpr uint32_t kMovieGrey = 0x808080;

inline std::vector<uint8_t> TestMovieBytes() {
    std::ifstream in(std::string(VLD_SOURCE_DIR) + "/tests/layer/data/colors.avi", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The pictures are lossy: each channel within a small distance.
inline bool NearRgb(uint32_t pixel, uint32_t rgb) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > 24) return false;
    }
    return true;
}
