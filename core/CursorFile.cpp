/*
 * Turns the bytes of a cursor file into images and steps, choosing the path by content. A RIFF
 * animation goes through DecodeAni, which decodes its frames as icon directories and then builds
 * the steps; a plain icon directory gives one image and no steps. From a directory one entry is
 * picked and read as PNG or as a DIB with its mask. The first problem fills a Failure and ends the
 * decoding, and DecodeCursorFile turns that into the result code and text.
 */
#include "core/CursorFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Image.h"
#include "platform/ImageDecode.h"

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The texts are string literals, so the pointer stays valid after the helper that set it has
// returned.
struct Failure {
    int code;
    const char* why;
};

// A DIB as icon directories hold it: the colour bitmap of `height` rows
// followed by the 1-bit AND mask, the header's height counting both.
// The colours come from the BMP reader, given the DIB behind a file header.
bool DecodeIconDib(const uint8_t* dib, std::size_t size, vld::CursorImage& out, Failure& fail) {
    // The header fields read below end at byte 35, so 40 bytes cover them all.
    if (size < 40) return fail = {kCursorDamaged, "cursor bitmap header cut short"}, false;
    const uint32_t headerSize = Le32(dib);
    if (headerSize < 40 || headerSize > size) return fail = {kCursorDamaged, "cursor bitmap header"}, false;
    const int64_t width = static_cast<int32_t>(Le32(dib + 4));
    // Held in 64 bits so that negating the lowest 32-bit value cannot overflow.
    int64_t fullHeight = static_cast<int32_t>(Le32(dib + 8));
    if (fullHeight < 0) fullHeight = -fullHeight;
    const int bpp = Le16(dib + 14);
    const uint32_t compression = Le32(dib + 16);
    const uint32_t colorsUsed = Le32(dib + 32);
    const int64_t height = fullHeight / 2;
    if (width <= 0 || height <= 0 || width > kCursorMaxSide || height > kCursorMaxSide)
        return fail = {kCursorDamaged, "cursor image size"}, false;

    // Up to 8 bits a pixel a palette of 4-byte entries follows the header; a colour count of 0 or
    // one not below 1 << bpp means the full table, so 4 bpp with count 0 gives 64 bytes.
    // Compression 3 with the 40-byte header puts three 4-byte channel masks there instead.
    std::size_t tableBytes = 0;
    if (bpp >= 1 && bpp <= 8)
        tableBytes = 4 * std::size_t{colorsUsed && colorsUsed < (1u << bpp) ? colorsUsed : 1u << bpp};
    else if (compression == 3 && headerSize == 40)
        tableBytes = 12;
    const std::size_t colourAt = headerSize + tableBytes;
    // Rows are padded to whole 32-bit words: 33 pixels at 4 bpp are 132 bits, and (132 + 31) / 32
    // * 4 = 20 bytes.
    const uint64_t colourStride = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bpp) + 31) / 32 * 4;
    const uint64_t maskAt = colourAt + colourStride * static_cast<uint64_t>(height);
    if (colourAt > size || maskAt > size) return fail = {kCursorDamaged, "cursor pixels cut short"}, false;

    // File header + the DIB with the colour bitmap's own height.
    std::vector<uint8_t> bmp(14 + size);
    // Bytes of the 14-byte file header that are not set here stay 0.
    bmp[0] = 'B';
    bmp[1] = 'M';
    const uint32_t fileSize = static_cast<uint32_t>(bmp.size());
    const uint32_t offBits = static_cast<uint32_t>(14 + colourAt);
    std::memcpy(&bmp[2], &fileSize, 4);  // little-endian host (x86-64)
    std::memcpy(&bmp[10], &offBits, 4);
    std::memcpy(&bmp[14], dib, size);
    // The halved height replaces the doubled one in the copy, or the reader would take the mask
    // rows for colours.
    const int32_t colourHeight = static_cast<int32_t>(height);
    std::memcpy(&bmp[14 + 8], &colourHeight, 4);
    DecodedImage colours;
    if (DecodeBmp(bmp.data(), bmp.size(), colours, nullptr, uint64_t{kCursorMaxSide} * kCursorMaxSide) != 0)
        return fail = {kCursorDamaged, "cursor bitmap not readable"}, false;

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    out.width = w;
    out.height = h;
    out.pixels = std::move(colours.pixels);

    // 32-bit images carry their own alpha; when every alpha byte is 0 the
    // mask decides, as for the other depths.
    bool ownAlpha = false;
    // A positive height stores the bottom row first, so row y from the top lies at file row h - 1
    // - y. Byte 3 of each pixel is its alpha.
    if (bpp == 32) {
        for (int y = 0; y < h && !ownAlpha; ++y)
            for (int x = 0; x < w && !ownAlpha; ++x)
                ownAlpha = dib[colourAt + colourStride * static_cast<uint64_t>(h - 1 - y) + x * 4 + 3] != 0;
    }
    if (ownAlpha) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t a = dib[colourAt + colourStride * static_cast<uint64_t>(h - 1 - y) + x * 4 + 3];
                uint32_t& p = out.pixels[static_cast<std::size_t>(y) * w + x];
                p = (p & 0x00FFFFFFu) | (uint32_t{a} << 24);
            }
        return true;
    }
    // A file without its mask shows every pixel.
    const uint64_t maskStride = (static_cast<uint64_t>(w) + 31) / 32 * 4;
    // maskAt was checked against size above, so the subtraction cannot wrap.
    const bool hasMask = maskStride * static_cast<uint64_t>(h) <= size - maskAt;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& p = out.pixels[static_cast<std::size_t>(y) * w + x];
            // The highest bit of a mask byte is its leftmost pixel: x = 10 reads byte 1 and shifts
            // it right by 5.
            const bool masked =
                hasMask && ((dib[maskAt + maskStride * static_cast<uint64_t>(h - 1 - y) + (x >> 3)] >> (7 - (x & 7))) & 1);
            if (!masked) p |= 0xFF000000u;
            // Masked black is clear; masked colour inverts the screen on
            // Windows, which a colour cursor cannot: it shows black.
            else p = (p & 0x00FFFFFFu) ? 0xFF000000u : 0u;
        }
    return true;
}

// A side of 256 does not fit the directory's byte and is stored as 0.
int ImageSide(uint8_t v) { return v ? v : 256; }

// Reads the first 6 bytes unchecked, so IsIconDirectory must have accepted the data before.
bool DecodeIconDirectory(const uint8_t* data, std::size_t size, vld::CursorImage& out, Failure& fail) {
    const int type = Le16(data + 2);
    const std::size_t count = Le16(data + 4);
    if (count == 0 || 6 + 16 * count > size) return fail = {kCursorDamaged, "cursor directory cut short"}, false;
    // The entry nearest to the standard 32 x 32 cursor; the first of equals.
    std::size_t best = 0;
    // Larger than the greatest possible distance, 2 * (256 - 32) = 448, so the first entry is
    // always taken at first. Entries of 16 x 16 and 48 x 48 both have distance 32, and the earlier
    // one wins.
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + 16 * i;
        const int distance = std::abs(ImageSide(e[0]) - 32) + std::abs(ImageSide(e[1]) - 32);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    const uint8_t* e = data + 6 + 16 * best;
    const uint32_t length = Le32(e + 8), offset = Le32(e + 12);
    // Testing offset first keeps size - offset from wrapping, and the sum of both is never formed.
    // The 8 bytes are needed for the PNG signature compare.
    if (offset > size || length > size - offset || length < 8)
        return fail = {kCursorDamaged, "cursor image outside the file"}, false;
    const uint8_t* image = data + offset;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(image, kPng, 8) == 0) {
        DecodedImage png;
        // The limit passed is a product, which 512 x 128 meets as well, so each side is tested on
        // its own.
        if (DecodePng(image, length, png, nullptr, uint64_t{kCursorMaxSide} * kCursorMaxSide) != 0 ||
            png.width > kCursorMaxSide || png.height > kCursorMaxSide)
            return fail = {kCursorDamaged, "cursor PNG not readable"}, false;
        out.width = png.width;
        out.height = png.height;
        out.pixels = std::move(png.pixels);
    } else if (!DecodeIconDib(image, length, out, fail)) {
        return false;
    }
    // Only type 2, a cursor, has a hotspot in bytes 4 to 7 of its entry. It is pulled inside the
    // image when it lies beyond the right or bottom edge.
    if (type == 2) {
        out.hotX = std::min<int>(Le16(e + 4), out.width - 1);
        out.hotY = std::min<int>(Le16(e + 6), out.height - 1);
    } else {
        out.hotX = out.width / 2;
        out.hotY = out.height / 2;
    }
    return true;
}

bool IsIconDirectory(const uint8_t* data, std::size_t size) {
    return size >= 6 && Le16(data) == 0 && (Le16(data + 2) == 1 || Le16(data + 2) == 2);
}

bool IsAni(const uint8_t* data, std::size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "ACON", 4) == 0;
}

// One RIFF chunk: id, the data's span (cut to what the file holds).
struct Chunk {
    char id[4];
    const uint8_t* data;
    std::size_t size;
};

// The chunks of a span; a chunk whose size runs past the end is cut there.
std::vector<Chunk> Chunks(const uint8_t* p, std::size_t size) {
    std::vector<Chunk> out;
    std::size_t at = 0;
    // at stays below size after each round because of the break below, so size - at cannot wrap.
    // The count bounds the list for a span full of tiny chunks.
    while (size - at >= 8 && out.size() < 2 * kCursorMaxSteps) {
        Chunk c;
        std::memcpy(c.id, p + at, 4);
        const uint64_t length = Le32(p + at + 4);
        c.data = p + at + 8;
        c.size = static_cast<std::size_t>(std::min<uint64_t>(length, size - at - 8));
        out.push_back(c);
        // Uses the length as stored, not the cut one, so a chunk running past the end also ends
        // the walk. A length of 5 at position 0 leads to 8 + 5 + 1 = 14.
        const uint64_t next = at + 8 + length + (length & 1);  // padded to even
        if (next >= size) break;
        at = static_cast<std::size_t>(next);
    }
    return out;
}

bool Is(const Chunk& c, const char* id) { return std::memcmp(c.id, id, 4) == 0; }

// A rate of 0 would never move on: one jiffy (1/60 s) at least.
int JiffiesToMs(uint32_t jiffies) {
    // The upper bound of one hour keeps the product within 32 bits. The division rounds down: 10
    // jiffies give 166 ms, 1 gives 16.
    return static_cast<int>(std::max<uint32_t>(1, std::min<uint32_t>(jiffies, 60u * 3600u)) * 1000u / 60u);
}

bool DecodeAni(const uint8_t* data, std::size_t size, ZCursorData& out, Failure& fail) {
    const uint64_t riffSize = Le32(data + 4);
    // IsAni has made sure of 12 bytes, so size - 8 is at least 4. The RIFF size counts the 4 bytes
    // of "ACON", which are taken off for the body.
    const std::size_t riffBytes = static_cast<std::size_t>(std::min<uint64_t>(riffSize, size - 8));
    if (riffBytes < 4) return fail = {kCursorDamaged, "animated cursor cut short"}, false;
    const std::size_t bodySize = riffBytes - 4;
    const uint8_t* header = nullptr;
    const Chunk* seq = nullptr;
    const Chunk* rate = nullptr;
    std::vector<Chunk> frames;
    // seq and rate will point into this vector, so it must live unchanged until the steps are
    // built. The frames are copies, as the inner list is gone after its loop.
    const std::vector<Chunk> chunks = Chunks(data + 12, bodySize);
    for (const Chunk& c : chunks) {
        if (Is(c, "anih") && c.size >= 36) header = c.data;
        else if (Is(c, "seq ")) seq = &c;
        else if (Is(c, "rate")) rate = &c;
        else if (Is(c, "LIST") && c.size >= 4 && std::memcmp(c.data, "fram", 4) == 0)
            for (const Chunk& f : Chunks(c.data + 4, c.size - 4))
                if (Is(f, "icon")) frames.push_back(f);
    }
    if (!header) return fail = {kCursorDamaged, "animated cursor without its header"}, false;
    const uint32_t frameCount = Le32(header + 4);
    const uint32_t stepCount = Le32(header + 8);
    const uint32_t defaultRate = Le32(header + 28);
    const uint32_t flags = Le32(header + 32);
    if (!(flags & 1)) return fail = {kCursorDamaged, "animated cursor of raw bitmaps"}, false;
    // Frames beyond the header's count are ignored, but too few fail the file.
    if (frameCount == 0 || frameCount > kCursorMaxFrames || frames.size() < frameCount)
        return fail = {kCursorDamaged, "animated cursor frame count"}, false;
    for (uint32_t i = 0; i < frameCount; ++i) {
        vld::CursorImage image;
        if (!IsIconDirectory(frames[i].data, frames[i].size))
            return fail = {kCursorDamaged, "animated cursor frame is no cursor"}, false;
        if (!DecodeIconDirectory(frames[i].data, frames[i].size, image, fail)) return false;
        out.images.push_back(std::move(image));
    }
    // Without both the flag and the chunk, the frames play once each in file order.
    const bool sequenced = (flags & 2) && seq;
    const std::size_t steps = std::min<std::size_t>(sequenced ? stepCount : frameCount, kCursorMaxSteps);
    for (std::size_t i = 0; i < steps; ++i) {
        ZCursorStep step;
        if (sequenced) {
            // A short list ends the steps early: 12 bytes give 3 steps even when the header names
            // 5.
            if (seq->size < 4 * (i + 1)) break;
            step.image = Le32(seq->data + 4 * i);
            if (step.image >= out.images.size()) continue;  // a step naming no frame is left out
        } else {
            step.image = i;
        }
        // The rate is looked up by i, not by the steps kept, so a step left out above does not
        // shift the rates of later ones. Steps past the end of the rate chunk get the header's
        // rate.
        step.durationMs = JiffiesToMs(rate && rate->size >= 4 * (i + 1) ? Le32(rate->data + 4 * i) : defaultRate);
        out.steps.push_back(step);
    }
    // An empty list would pass for a still cursor.
    if (out.steps.empty()) return fail = {kCursorDamaged, "animated cursor without steps"}, false;
    return true;
}

}  // namespace

int DecodeCursorFile(const uint8_t* data, std::size_t size, ZCursorData& out, std::string* error) {
    out = {};
    // Stands when neither kind matches; a decoder that gives up overwrites it.
    Failure fail{kCursorNotCursor, "not a cursor file"};
    bool ok = false;
    if (data && IsAni(data, size)) {
        ok = DecodeAni(data, size, out, fail);
    } else if (data && IsIconDirectory(data, size)) {
        vld::CursorImage image;
        ok = DecodeIconDirectory(data, size, image, fail);
        if (ok) out.images.push_back(std::move(image));
    }
    if (ok) return kCursorOk;
    // DecodeAni adds images as it goes, so a late failure can leave some behind.
    out = {};
    if (error) *error = fail.why;
    return fail.code;
}
