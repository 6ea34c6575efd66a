// Small cursor files built in memory: .cur directories of BMP or PNG images
// and .ani files around them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cursor.h"
#include "platform/Headless.h"

namespace cursor_files {

// Low byte first, as these formats store numbers: 0x0102 is written as 02 01. Bits above the
// lowest 16 are dropped.
inline void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so 0x01020304 becomes 04 03 02 01.
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// argb must hold width * height values, since Dib indexes it unchecked; masked is either empty or
// just as long.
struct Picture {
    int width = 0, height = 0;
    int bpp = 32;                  // 1, 24 or 32
    std::vector<uint32_t> argb;    // rows top-down
    std::vector<bool> masked;      // AND mask bits (empty: none set)
    int hotX = 0, hotY = 0;
};

// The DIB of an icon directory: colour bitmap then AND mask, both bottom-up,
// the header's height counting both.
inline std::string Dib(const Picture& p) {
    std::string s;
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(p.width));
    // A 2 x 2 picture therefore states a height of 4.
    Put32(s, static_cast<uint32_t>(p.height * 2));
    Put16(s, 1);
    Put16(s, static_cast<uint32_t>(p.bpp));
    // The fields so far take 16 bytes; six zeros of 4 bytes complete the 40 announced at the
    // start.
    for (int i = 0; i < 6; ++i) Put32(s, 0);
    // Only 1-bit images have a palette: index 0 is black and index 1 white.
    if (p.bpp == 1) {
        Put32(s, 0x00000000);
        Put32(s, 0x00FFFFFF);
    }
    // Rows are padded to a multiple of 4 bytes. Two pixels of 24 bits are 48 bits, which gives (48
    // + 31) / 32 * 4 = 8 bytes.
    const int stride = (p.width * p.bpp + 31) / 32 * 4;
    for (int y = p.height - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(stride), '\0');
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.argb[static_cast<size_t>(y) * p.width + x];
            if (p.bpp == 1) {
                // Any colour but black sets the bit and so turns white; alpha is ignored. The
                // leftmost pixel is the highest bit, so x = 1 sets 0x40.
                if (c & 0xFFFFFF) row[static_cast<size_t>(x >> 3)] |= static_cast<char>(0x80 >> (x & 7));
            } else {
                const int n = p.bpp / 8;
                // The low byte goes first, giving blue, green, red and, at 32 bits, alpha. At 24
                // bits the alpha is left out.
                for (int b = 0; b < n; ++b) row[static_cast<size_t>(x * n + b)] = static_cast<char>((c >> (8 * b)) & 0xFF);
            }
        }
        s += row;
    }
    // The mask has one bit per pixel whatever the colour depth, with the same padding.
    const int maskStride = (p.width + 31) / 32 * 4;
    for (int y = p.height - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(maskStride), '\0');
        for (int x = 0; x < p.width; ++x)
            if (!p.masked.empty() && p.masked[static_cast<size_t>(y) * p.width + x])
                row[static_cast<size_t>(x >> 3)] |= static_cast<char>(0x80 >> (x & 7));
        s += row;
    }
    return s;
}

// A 2 x 2 RGBA PNG: red, green at alpha 128 / blue at alpha 0, white.
inline std::string Png2x2() {
    static const unsigned char kBytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D,
        0x24, 0x00, 0x00, 0x00, 0x14, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
        0x1F, 0x08, 0x1B, 0x18, 0xC0, 0x34, 0x10, 0x00, 0x00, 0x3F, 0xD7, 0x08, 0x79, 0x8F, 0x13, 0x8A,
        0x8A, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed because the data contains zero bytes, which would end a C string early.
    return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

struct Entry {
    int width, height;  // as the directory says (256 is written as 0)
    int hotX, hotY;
    std::string image;  // a DIB or a PNG
};

// Type 2 marks cursors and type 1 icons. The images follow all the entries, in the same order.
inline std::string Directory(const std::vector<Entry>& entries, int type = 2) {
    std::string s;
    Put16(s, 0);
    Put16(s, static_cast<uint32_t>(type));
    Put16(s, static_cast<uint32_t>(entries.size()));
    // Offsets count from the start of the file. With one entry the image starts at 6 + 16 = 22;
    // each later one starts where the image before it ends.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        s += static_cast<char>(e.width & 0xFF);
        s += static_cast<char>(e.height & 0xFF);
        s += '\0';
        s += '\0';
        Put16(s, static_cast<uint32_t>(e.hotX));
        Put16(s, static_cast<uint32_t>(e.hotY));
        Put32(s, static_cast<uint32_t>(e.image.size()));
        Put32(s, offset);
        offset += static_cast<uint32_t>(e.image.size());
    }
    for (const Entry& e : entries) s += e.image;
    return s;
}

inline std::string Cur(const Picture& p) { return Directory({{p.width, p.height, p.hotX, p.hotY, Dib(p)}}); }

// The id must have at least 4 characters, as exactly 4 are read.
inline std::string RiffChunk(const char* id, const std::string& data) {
    std::string s(id, 4);
    Put32(s, static_cast<uint32_t>(data.size()));
    s += data;
    // Chunks are padded to an even length, but the stored size leaves the pad byte out: 5 bytes of
    // data give size 5 and 14 bytes in all.
    if (data.size() & 1) s += '\0';
    return s;
}

// frames: .cur files; seq and rates may be empty (then left out).
inline std::string Ani(const std::vector<std::string>& frames, const std::vector<uint32_t>& seq,
                       const std::vector<uint32_t>& rates, uint32_t defaultRate, uint32_t flags = 1) {
    // Nine fields of 4 bytes make up the 36 stated first.
    std::string header;
    Put32(header, 36);
    Put32(header, static_cast<uint32_t>(frames.size()));
    // Without a sequence each frame is one step.
    Put32(header, static_cast<uint32_t>(seq.empty() ? frames.size() : seq.size()));
    for (int i = 0; i < 4; ++i) Put32(header, 0);
    Put32(header, defaultRate);
    // Bit 1 tells that a sequence chunk is present. Bit 0, set by default, says the frames are
    // cursor or icon files; passing flags of 0 declares raw bitmaps.
    Put32(header, flags | (seq.empty() ? 0u : 2u));
    std::string body = "ACON" + RiffChunk("anih", header);
    auto list = [](const std::vector<uint32_t>& v) {
        std::string s;
        for (uint32_t x : v) Put32(s, x);
        return s;
    };
    if (!rates.empty()) body += RiffChunk("rate", list(rates));
    if (!seq.empty()) body += RiffChunk("seq ", list(seq));
    // The list's type comes before its chunks and counts towards its size.
    std::string fram = "fram";
    for (const std::string& f : frames) fram += RiffChunk("icon", f);
    body += RiffChunk("LIST", fram);
    return RiffChunk("RIFF", body);
}

// A plain w x h picture of one colour, nothing masked.
inline Picture Solid(int w, int h, uint32_t argb, int bpp = 32) {
    Picture p;
    p.width = w;
    p.height = h;
    p.bpp = bpp;
    // Widened before multiplying, so the product is not computed in int.
    p.argb.assign(static_cast<size_t>(w) * h, argb);
    return p;
}

// The headless backend and the recording cursor output, installed for the
// life of the object.
struct TestPlatform {
    TestPlatform() {
        auto owned = std::make_unique<vld::HeadlessBackend>();
        // The plain pointer is taken before the move empties the unique_ptr; the same goes for the
        // cursor output below.
        backend = owned.get();
        vld::SetBackend(std::move(owned));
        auto out = std::make_unique<vld::RecordingCursorOutput>();
        cursor = out.get();
        vld::SetCursorOutput(std::move(out));
    }
    ~TestPlatform() {
        // Removed in the reverse order of installing. Both pointers below are only borrowed and
        // must not be used after this.
        vld::SetCursorOutput(nullptr);
        vld::SetBackend(nullptr);
    }
    // A copy would uninstall the platform in its destructor while the first object still relied on
    // it.
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;
    vld::HeadlessBackend* backend = nullptr;
    vld::RecordingCursorOutput* cursor = nullptr;
};

}  // namespace cursor_files
