/*
 * Turns picture bytes into a filled 32-bit surface, with 0 for success and a small positive code
 * for failure. CSurface32::Load reads the file, lets the name's suffix choose between .zga and
 * everything else, and hands the bytes to LoadImageFromMemory. ReadZga writes straight into the
 * surface's own memory, while the other formats are decoded into a DecodedImage and then copied
 * across. The decoders only report a reason as text; ReadZga and LoadImageFromMemory log it with
 * the picture's name. The surface is released before anything is read, so a failed load does not
 * keep the previous picture.
 */
#include "core/Image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Archive.h"
#include "core/Log.h"
#include "core/ResourceFile.h"

namespace {

// Built byte by byte, so it works at any alignment. Each byte is widened to unsigned first, as
// shifting a promoted int by 24 could reach the sign bit.
uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void LogBadImage(const std::string& name, const char* reason) {
    LogErrorText(JP("画像を読み込めません: ") + name + " (" + reason + ")");
}

// ---- BMP -------------------------------------------------------------------

// One channel of a bit-field pixel, scaled to 0..255.
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // The loop needs a mask with at least one bit set, hence the early return for 0. Mask 0x7C00
    // gives shift 10 and max 31.
    explicit Field(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1u)) ++shift;
        max = m >> shift;
    }
    // With max 31 a raw value of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255. An empty mask
    // has max 0 and yields 0 instead of dividing by it.
    uint32_t Get(uint32_t p) const { return max ? ((p & mask) >> shift) * 255u / max : 0u; }
};

}  // namespace

int DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string* error, uint64_t maxPixels) {
    out = {};
    // Clears the output again, so a caller never sees a size without its pixels.
    auto fail = [&](int code, const char* why) {
        if (error) *error = why;
        out = {};
        return code;
    };
    // 26 bytes are the 14-byte file header plus the smallest info header of 12, enough for the
    // core branch below.
    if (!data || size < 26 || data[0] != 'B' || data[1] != 'M') return fail(1, "not a BMP");
    const uint32_t offBits = U32(data + 10);
    const uint32_t headerSize = U32(data + 14);
    int64_t width, height;
    int bpp;
    uint32_t compression = 0, colorsUsed = 0;
    const bool core = headerSize == 12;
    if (core) {
        width = U16(data + 18);
        height = static_cast<int16_t>(U16(data + 20));
        bpp = U16(data + 24);
    } else {
        // The fields read below end at byte 50, so the full 54 bytes must be there first.
        if (headerSize < 40 || size < 14 + size_t{40}) return fail(1, "unknown BMP header");
        width = I32(data + 18);
        height = I32(data + 22);
        bpp = U16(data + 28);
        compression = U32(data + 30);
        colorsUsed = U32(data + 46);
    }
    const bool topDown = height < 0;
    // The height is held in 64 bits, so even the lowest 32-bit value can be negated.
    if (topDown) height = -height;
    if (!ImageSizeAllowed(width, height, maxPixels)) return fail(2, "BMP size");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail(1, "BMP bit depth");
    const bool bitFields = compression == 3 && (bpp == 16 || bpp == 32);
    if (compression != 0 && !bitFields) return fail(1, "compressed BMP");

    // Colour table (1 to 8 bits) or bit fields (16 and 32 bits).
    const size_t tableAt = 14 + size_t{headerSize};
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        const size_t entry = core ? 3 : 4;
        // A colour count of 0 means the full table, and a larger count than the depth can index is
        // cut: at 4 bits, 0 and 300 both give 16.
        size_t count = colorsUsed ? std::min<size_t>(colorsUsed, size_t{1} << bpp) : size_t{1} << bpp;
        // Tested before the subtraction, which is unsigned and would wrap.
        if (tableAt > size) count = 0;
        else count = std::min(count, (size - tableAt) / entry);
        // The table has its full size whatever the file holds, so no pixel index can run past it;
        // entries the file lacks stay opaque black.
        palette.assign(size_t{1} << bpp, 0xFF000000u);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = data + tableAt + i * entry;
            palette[i] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        }
    }
    // Layouts used without bit fields: 5 bits per channel at 16 bits, 8 per channel at 32. The
    // other depths do not use them.
    Field red(bpp == 16 ? 0x7C00u : 0xFF0000u), green(bpp == 16 ? 0x03E0u : 0xFF00u), blue(bpp == 16 ? 0x1Fu : 0xFFu);
    if (bitFields) {
        // Inside a V4/V5 header, else the three masks follow the 40-byte header.
        const size_t at = 14 + 40;
        if (at + 12 > size) return fail(1, "BMP bit fields");
        red = Field(U32(data + at));
        green = Field(U32(data + at + 4));
        blue = Field(U32(data + at + 8));
    }

    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes of which 9 are used.
    const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    // The offset is tested first so that size - offBits cannot wrap. After this check each row
    // read below lies inside the data.
    if (offBits > size || stride * static_cast<uint64_t>(height) > size - offBits)
        return fail(1, "BMP pixels cut short");
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<size_t>(w) * h, 0u);
    for (int y = 0; y < h; ++y) {
        // Output rows run top-down, so for a bottom-up file row 0 is taken from the last stored
        // row.
        const uint8_t* row = data + offBits + stride * static_cast<uint64_t>(topDown ? y : h - 1 - y);
        uint32_t* o = &out.pixels[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
                // The leftmost pixel is the highest bit: x = 9 reads byte 1 shifted right by 6.
                case 1: o[x] = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case 4: o[x] = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
                case 8: o[x] = palette[row[x]]; break;
                case 24: {
                    const uint8_t* p = row + x * 3;
                    o[x] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
                    break;
                }
                default: {
                    const uint32_t p = bpp == 16 ? U16(row + x * 2) : U32(row + x * 4);
                    // Alpha is set to 0xFF here too; the fourth byte of a 32-bit pixel is not used
                    // as alpha.
                    o[x] = 0xFF000000u | (red.Get(p) << 16) | (green.Get(p) << 8) | blue.Get(p);
                    break;
                }
            }
        }
    }
    return 0;
}

int DecodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string* error, uint64_t maxPixels) {
    switch (SniffImageFormat(data, size)) {
        case ImageFormat::Bmp: return DecodeBmp(data, size, out, error, maxPixels);
        case ImageFormat::Jpeg: return DecodeJpeg(data, size, out, error, maxPixels);
        case ImageFormat::Png: return DecodePng(data, size, out, error, maxPixels);
        case ImageFormat::Gif: return DecodeGif(data, size, out, error, maxPixels);
        default:
            out = {};
            if (error) *error = "unknown picture format";
            return 1;
    }
}

// The failure returns use the comma operator: the line is logged, then the code after the comma is
// returned.
int ReadZga(CSurface32& surface, const uint8_t* data, size_t size, const std::string& name) {
    surface.Release();
    if (!data || size < 24) return LogBadImage(name, "zga header"), kZgaBadHeader;
    const int32_t w = I32(data + 4), h = I32(data + 8);
    const uint32_t compressed = U32(data + 12), bytes = U32(data + 16);
    if (w <= 0 || h <= 0 || w > CSurface32::kMaxSide || h > CSurface32::kMaxSide)
        return LogBadImage(name, "zga size"), kZgaBadSize;
    const uint64_t want = uint64_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h) * 4;
    // Must come before the count comparison: the wanted count is above 0 here, so a 0 would
    // otherwise be reported as a bad header.
    if (compressed != 0 && bytes == 0) return LogBadImage(name, "zga pixels"), kZgaBadPixels;
    if (bytes != want) return LogBadImage(name, "zga pixel count"), kZgaBadHeader;
    // At least 24 bytes are known to be present, so the subtraction cannot wrap. Surplus bytes
    // after the pixels are accepted.
    if (compressed == 0 && size - 24 < want) return LogBadImage(name, "zga pixels cut short"), kZgaBadHeader;
    // An LZSS stream gives at most 144 bytes per 17 (eight 18-byte references
    // and their flag byte): a count beyond that cannot decode, so no pixel
    // memory is taken for it.
    if (compressed != 0 && want > uint64_t{size - 24} * 9 + 144)
        return LogBadImage(name, "zga LZSS"), kZgaBadPixels;
    if (!surface.Create(w, h)) return LogBadImage(name, "zga size"), kZgaBadSize;
    auto* pixels = reinterpret_cast<uint8_t*>(surface.Pixels());
    if (compressed == 0) {
        std::memcpy(pixels, data + 24, want);
    } else if (LzssDecode(data + 24, size - 24, pixels, want) != 0) {
        // The decoder writes directly into the surface, so a failed stream may have filled part of
        // it.
        surface.Release();
        return LogBadImage(name, "zga LZSS"), kZgaBadPixels;
    }
    return kZgaOk;
}

int LoadImageFromMemory(CSurface32& surface, const uint8_t* data, size_t size, bool zga, const std::string& name) {
    surface.Release();
    if (zga) {
        const int r = ReadZga(surface, data, size, name);
        if (r != 0) return r;
        surface.SetHasAlpha(true);
    } else {
        DecodedImage img;
        std::string why;
        const int r = DecodeImage(data, size, img, &why);
        if (r != 0) return LogBadImage(name, why.c_str()), r;
        if (!surface.Create(img.width, img.height)) return LogBadImage(name, "size"), 2;
        // The surface was just created with the decoded size, so one copy of width * height * 4
        // bytes fills it.
        std::memcpy(surface.Pixels(), img.pixels.data(), img.pixels.size() * 4);
        surface.ClearAlpha();
    }
    // Comes after the pixels and alpha are final, since the key is taken from pixel (0, 0). Both
    // branches return early on failure, so the loaded mark is set only for a complete picture.
    surface.SetColorKeyFromPixel(0, 0);
    surface.SetLoaded(true);
    return 0;
}

namespace {

// Compared in lower case, so "A.ZGA" counts as well.
bool IsZgaName(const std::string& name) {
    std::string suffix = ZResourceFile::FileSuffix(name);
    ZResourceFile::LowerCaseName(suffix);
    return suffix == "zga";
}

// An unreadable file gives 1, the same code as a picture that cannot be decoded. The file object
// stays alive until the decoding of its bytes is over.
int LoadThroughResourceFile(CSurface32& surface, const std::string& fileName, bool zga) {
    surface.Release();
    ZResourceFile file;
    if (file.ReadWithSearchList(fileName) != 0) return 1;
    return LoadImageFromMemory(surface, file.GetData(), file.GetSize(), zga, fileName);
}

}  // namespace

int CSurface32::Load(const std::string& fileName) {
    return LoadThroughResourceFile(*this, fileName, IsZgaName(fileName));
}

int CSurface32::LoadZga(const std::string& fileName) {
    // The reader alone: pixels and size; Load sets the key and the flags.
    Release();
    ZResourceFile file;
    if (file.ReadWithSearchList(fileName) != 0) return kZgaUnreadable;
    return ReadZga(*this, file.GetData(), file.GetSize(), fileName);
}
