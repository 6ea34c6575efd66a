// Decoders of the picture formats the player takes besides its own .zga and
// BMP readers: JPEG (libjpeg-turbo), PNG (libpng) and GIF (giflib), all from
// a block of memory. Pixels come out as 0xAARRGGBB, rows top-down, with the
// format's own alpha (opaque where it has none); the caller decides what to
// keep of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width x height
};

enum class ImageFormat { Unknown, Bmp, Jpeg, Png, Gif };

// By the first bytes of the data.
ImageFormat SniffImageFormat(const uint8_t* data, size_t size);

// Images larger than this (or with a side above CSurface32::kMaxSide) are
// refused before any pixel memory is taken.
inline constexpr uint64_t kImageMaxPixels = 64ull * 1024 * 1024;

// Results: 0 decoded; 1 not decodable (damaged or not this format);
// 2 a size that is 0 or out of range; 3 the image has no pixels (a GIF
// without a frame). A text for the log goes to error when given.
int DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string* error = nullptr,
               uint64_t maxPixels = kImageMaxPixels);
int DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string* error = nullptr,
              uint64_t maxPixels = kImageMaxPixels);
// The first frame, drawn on the logical screen filled with the background
// colour; transparent pixels show the background.
int DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, std::string* error = nullptr,
              uint64_t maxPixels = kImageMaxPixels);

// Whether a width and height may be decoded under the limits.
bool ImageSizeAllowed(int64_t width, int64_t height, uint64_t maxPixels = kImageMaxPixels);
