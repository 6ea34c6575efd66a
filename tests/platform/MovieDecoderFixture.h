// The tiny test movie (tests/layer/data/colors.avi): 32 x 24, ten pictures
// at 10 per second whose top half takes kMovieColors[k] and whose bottom half
// is grey, with one second of a 440 Hz tone at 11025 Hz, mono.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/MovieDecoder.h"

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

// Appends the decoder's sound to out up to untilMs (all of it when not
// given), taken as a player takes it: a tenth of a second at a time.
inline void ReadSoundTo(vld::MovieDecoder& d, std::vector<float>& out, int64_t untilMs = INT64_MAX) {
    constexpr int kChunk = 4410;
    std::vector<float> chunk(2 * kChunk);
    while (d.SoundMs() < untilMs) {
        const int got = d.ReadSound(chunk.data(), kChunk);
        if (got <= 0) break;
        out.insert(out.end(), chunk.begin(), chunk.begin() + 2 * got);
    }
}

// A source that passes reads on to another and notes them: the bytes read,
// the largest request, the reads that did not follow on from the one before
// (seeks) and the highest offset reached before the first backward jump.
class CountingSource : public vld::MovieSource {
public:
    explicit CountingSource(std::unique_ptr<vld::MovieSource> inner) : m_Inner(std::move(inner)) {}
    uint64_t Size() const override { return m_Inner->Size(); }
    int64_t ReadAt(uint64_t offset, void* buffer, std::size_t n) override {
        if (offset != m_Next) ++seeks;
        if (offset < m_Next) backwards = true;
        largestRead = std::max(largestRead, n);
        const int64_t got = m_Inner->ReadAt(offset, buffer, n);
        if (got > 0) {
            bytesRead += static_cast<uint64_t>(got);
            m_Next = offset + static_cast<uint64_t>(got);
            if (!backwards) reachedBeforeBack = std::max(reachedBeforeBack, m_Next);
        }
        return got;
    }

    uint64_t bytesRead = 0;
    std::size_t largestRead = 0;
    int seeks = 0;
    bool backwards = false;
    uint64_t reachedBeforeBack = 0;

private:
    std::unique_ptr<vld::MovieSource> m_Inner;
    uint64_t m_Next = 0;
};

// A movie file on disk read at offsets, through the platform's file access.
class DiskSource : public vld::MovieSource {
public:
    explicit DiskSource(const std::string& path) { m_File.Open(path); }
    uint64_t Size() const override { return m_File.Size(); }
    int64_t ReadAt(uint64_t offset, void* buffer, std::size_t n) override {
        if (offset >= m_File.Size()) return 0;
        n = static_cast<std::size_t>(std::min<uint64_t>(n, m_File.Size() - offset));
        return m_File.ReadAt(offset, buffer, n) ? static_cast<int64_t>(n) : -1;
    }

private:
    vld::RandomAccessFile m_File;
};
