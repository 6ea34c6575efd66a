// Image loading into the kit's 32-bit surfaces: the engine's .zga format with
// alpha, BMP (read here), and JPEG, PNG and GIF through platform/ImageDecode.h.
// CSurface32::Load and CSurface32::LoadZga (platform/Surface32.h) read the
// file through ZResourceFile, so folders, archives and scrambled files all
// work; the memory forms below are what they run on the file's bytes.
//
// .zga (integers 32-bit little-endian): 0 unused, 4 width, 8 height,
// 12 compressed (0 raw, else LZSS), 16 pixel bytes (must be width x height x 4),
// 20 unused, 24 the pixels (raw, or the LZSS stream), B G R A, rows top-down.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ImageDecode.h"
#include "platform/Surface32.h"

// Result codes of the .zga reader (CSurface32::LoadZga).
enum ZgaResult : int {
    kZgaOk = 0,
    kZgaUnreadable = 1,   // the file cannot be read
    kZgaBadSize = 2,      // width or height not above 0, or above CSurface32::kMaxSide
    kZgaBadPixels = 3,    // LZSS stream that does not give the pixel bytes (or a count of 0)
    kZgaBadHeader = 4,    // shorter than the header, a pixel-byte count other than
                          // width x height x 4, or fewer raw bytes than that
};

// Reads .zga bytes into the surface (pixels and size only; flags untouched).
// On failure the surface is left empty. `name` is for the log line.
int ReadZga(CSurface32& surface, const uint8_t* data, size_t size, const std::string& name = std::string());

// BMP: 1, 4, 8, 16, 24 and 32 bits, uncompressed (16 and 32 also with bit
// fields), bottom-up and top-down. Results as the platform decoders.
int DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string* error = nullptr,
              uint64_t maxPixels = kImageMaxPixels);

// Decodes a non-.zga picture by its content. 1 not decodable, 2 bad size,
// 3 no pixels (the codes of CSurface32::Load).
int DecodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string* error = nullptr,
                uint64_t maxPixels = kImageMaxPixels);

// The whole of CSurface32::Load on bytes already read: `zga` picks the .zga
// reader (alpha kept, has-alpha on); otherwise alpha is cleared. The colour
// key becomes pixel (0, 0) and the surface is marked loaded.
int LoadImageFromMemory(CSurface32& surface, const uint8_t* data, size_t size, bool zga,
                        const std::string& name = std::string());
