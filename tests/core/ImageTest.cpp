/*
 * Builds small ZGA and BMP files byte by byte in memory and checks how they decode, either through
 * CSurface32::Load by file name or straight from the bytes. Pixels come from functions of their
 * position, so the function that fills a file also gives the expected result. The load tests first
 * store the bytes as a plain file, a scrambled file or an archive member. Damaged input is made by
 * cutting or patching a good file, or from a bare header, and must give an exact code and leave no
 * surface or pixels behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DataFileFixture.h"
#include "core/Archive.h"
#include "core/Image.h"
#include "core/Log.h"
#include "platform/DebugWindow.h"
#include "platform/Surface32.h"

namespace {

// Appends v with its lowest byte first, whatever the byte order of the host: 0x0102 becomes 02 01
// 00 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint32_t v) {
    for (int i = 0; i < 2; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A .zga of w x h pixels; pixel (x, y) = f(x, y).
std::string Zga(int w, int h, bool compress, uint32_t (*f)(int, int)) {
    std::string px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put32(px, f(x, y));
    std::string out;
    // The header is six 32-bit words, 24 bytes: 0, width, height, compression flag, pixel byte
    // count, 0. HeaderOnly must keep the same order.
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put32(out, compress ? 1 : 0);
    // This is the size of the unpacked pixels even when LZSS data follows, so 5 x 3 gives 60
    // either way.
    Put32(out, static_cast<uint32_t>(px.size()));
    Put32(out, 0);
    if (compress) {
        const std::vector<uint8_t> z = LzssEncode(reinterpret_cast<const uint8_t*>(px.data()), px.size());
        out.append(z.begin(), z.end());
    } else {
        out += px;
    }
    return out;
}

uint32_t ZgaPixel(int x, int y) {
    if (x == 0 && y == 0) return 0x80FF0000;  // half-transparent pure red
    // Column and row both show in the value: (4, 2) gives alpha 160, green 32 and blue 4, which is
    // 0xA0002004. The casts come before the shifts so that large values wrap as unsigned numbers.
    return static_cast<uint32_t>(x * 40) << 24 | static_cast<uint32_t>(y * 16) << 8 | static_cast<uint32_t>(x);
}

// Writes the fields unchecked, so a test can state sizes and byte counts that contradict each
// other.
std::string HeaderOnly(uint32_t w, uint32_t h, uint32_t compressed, uint32_t bytes) {
    std::string out;
    for (uint32_t v : {0u, w, h, compressed, bytes, 0u}) Put32(out, v);
    return out;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A BMP of w x h; colour of (x, y) = 0x00RRGGBB from f, written at the given
// depth (1 to 8 bits through a palette of the colours f gives for index i as
// f(i, -1)).
std::string Bmp(int w, int h, int bpp, bool topDown, uint32_t (*f)(int, int), uint32_t (*index)(int, int)) {
    const int paletteCount = bpp <= 8 ? 1 << bpp : 0;
    // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits: (120 + 31) /
    // 32 * 4 = 16 bytes for 15 bytes of colour.
    const int stride = (w * bpp + 31) / 32 * 4;
    const uint32_t off = 14 + 40 + paletteCount * 4;
    std::string s = "BM";
    Put32(s, off + stride * h);
    Put32(s, 0);
    Put32(s, off);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    // A negative height marks a file whose first stored row is the top one.
    Put32(s, static_cast<uint32_t>(topDown ? -h : h));
    Put16(s, 1);
    Put16(s, static_cast<uint32_t>(bpp));
    // Among these zeros are the compression field (none) and the count of colours used, where 0
    // means the full palette of 2^bpp entries.
    for (int i = 0; i < 6; ++i) Put32(s, 0);
    for (int i = 0; i < paletteCount; ++i) Put32(s, f(i, -1));
    for (int r = 0; r < h; ++r) {
        // Bottom-up files store the last row first: with h = 3, stored row 0 is image row 2.
        const int y = topDown ? r : h - 1 - r;
        std::string row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const uint32_t c = f(x, y);
            switch (bpp) {
                // The leftmost pixel takes the highest bit, so x = 4 is shifted by 3. Since pixels
                // are merged with |=, the row must start as zeros.
                case 1: row[x / 8] |= static_cast<char>(index(x, y) << (7 - x % 8)); break;
                case 4: row[x / 2] |= static_cast<char>(index(x, y) << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = static_cast<char>(index(x, y)); break;
                case 24:
                    for (int k = 0; k < 3; ++k) row[x * 3 + k] = static_cast<char>(c >> (8 * k));
                    break;
                case 32:
                    // The fourth byte is filled with 0x77 rather than 0, which is why the depth
                    // test masks the top byte before comparing.
                    for (int k = 0; k < 4; ++k) row[x * 4 + k] = static_cast<char>((c | 0x77000000u) >> (8 * k));
                    break;
            }
        }
        s += row;
    }
    return s;
}

// Palette entry i, and pixel (x, y) using entry (x + 2y) mod 2 (so 1 bit works).
uint32_t PalColour(int i) { return 0x00102030u * static_cast<uint32_t>(i + 1) & 0x00FFFFFFu; }
uint32_t IndexOf(int x, int y) { return static_cast<uint32_t>((x + 2 * y) % 2); }
// A negative y is Bmp asking for palette entry x; otherwise the result is the colour that the
// pixel's index selects.
uint32_t PaletteImage(int x, int y) { return y < 0 ? PalColour(x) : PalColour(static_cast<int>(IndexOf(x, y))); }
uint32_t RgbImage(int x, int y) { return static_cast<uint32_t>(x * 50 << 16 | y * 60 << 8 | (x + y) * 7); }

class ImageLoad : public DataFileTest {
protected:
    void SetUp() override {
        vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
        DataFileTest::SetUp();
    }
};

TEST_F(ImageLoad, ZgaKeepsAlphaAndTakesTheKeyFromTheTopLeftPixel) {
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "LZSS" : "raw");
        Put("pict.zga", Zga(5, 3, compress, ZgaPixel));
        // The file is stored in lower case, so the first spelling opens only if case is ignored.
        for (const char* name : {"PICT.ZGA", "pict.zga"}) {
            CSurface32 s;
            ASSERT_EQ(s.Load(name), 0) << name;
            EXPECT_EQ(s.Width(), 5);
            EXPECT_EQ(s.Height(), 3);
            EXPECT_TRUE(s.HasAlpha());
            EXPECT_TRUE(s.IsLoaded());
            EXPECT_EQ(s.GetPixel(0, 0), 0x80FF0000u);
            // The key is the top left pixel without its alpha: 0x80FF0000 becomes 0x00FF0000.
            EXPECT_EQ(s.ColorKey(), 0x00FF0000u);
            EXPECT_EQ(s.GetPixel(4, 2), ZgaPixel(4, 2));
        }
    }
}

TEST_F(ImageLoad, ScrambledFilesLoadThroughTheReader) {
    const std::string zga = Zga(2, 2, true, ZgaPixel);
    const std::vector<uint8_t> scrambled = ScrambleBytes(Bytes(zga), zga.size());
    // Only the first size + 4 bytes of the scrambled result are stored, so ScrambleBytes must
    // return at least that many.
    Put("sub/a.zga", std::string(scrambled.begin(), scrambled.begin() + zga.size() + 4));
    CSurface32 s;
    // The name differs from the stored path in both separator and case, and must still find
    // sub/a.zga.
    ASSERT_EQ(s.Load("SUB\\A.zga"), 0);
    EXPECT_EQ(s.GetPixel(1, 1), ZgaPixel(1, 1));
}

TEST_F(ImageLoad, ArchiveMembersLoad) {
    // A one-member "ixonpack" archive standing in for the folder cg/.
    const std::string zga = Zga(3, 1, false, ZgaPixel);
    std::string arc = "ixonpack";
    Put32(arc, 1);
    std::string name = "face.zga";
    name.resize(32, '\0');
    arc += name;
    // The member's data starts at 52: 8 bytes of signature and 4 of count, then one 40-byte entry
    // made of a 32-byte name, offset and size.
    Put32(arc, 12 + 40);
    Put32(arc, static_cast<uint32_t>(zga.size()));
    Put("cg.dat", arc + zga);
    CSurface32 s;
    ASSERT_EQ(s.Load("cg\\FACE.ZGA"), 0);
    EXPECT_EQ(s.GetPixel(2, 0), ZgaPixel(2, 0));
    EXPECT_TRUE(s.HasAlpha());
}

TEST_F(ImageLoad, BmpLoadsWithAlphaZero) {
    Put("b.bmp", Bmp(3, 2, 24, false, RgbImage, IndexOf));
    CSurface32 s;
    // Set beforehand so that the test shows Load clearing the flag for a BMP.
    s.SetHasAlpha(true);
    ASSERT_EQ(s.Load("B.BMP"), 0);
    EXPECT_FALSE(s.HasAlpha());
    EXPECT_TRUE(s.IsLoaded());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(s.GetPixel(x, y), RgbImage(x, y));
    EXPECT_EQ(s.ColorKey(), RgbImage(0, 0));
}

TEST_F(ImageLoad, MissingAndDamagedFilesFailAndLeaveAnEmptySurface) {
    Put("bad.png", "\x89PNG\r\n\x1a\n garbage");
    Put("bad.zga", HeaderOnly(0, 4, 0, 0));
    ScopedLogCapture log;
    struct Case { const char* name; int code; };
    for (const Case& c : {Case{"none.bmp", 1}, Case{"none.zga", 1}, Case{"bad.png", 1}, Case{"bad.zga", 2}}) {
        // The surface starts out created, so a failed load has to discard the old pixels as well
        // as return its code.
        CSurface32 s(4, 4);
        EXPECT_EQ(s.Load(c.name), c.code) << c.name;
        EXPECT_FALSE(s.IsCreated());
        EXPECT_FALSE(s.IsLoaded());
    }
    EXPECT_TRUE(log.Contains("bad.zga"));
}

TEST(Zga, BrokenHeadersFailWithACode) {
    vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
    const std::string good = Zga(2, 2, false, ZgaPixel);
    std::string lzssShort = Zga(64, 64, true, ZgaPixel);
    // Leaves the 24-byte header and 16 bytes of stream for 16384 bytes of pixels.
    lzssShort.resize(40);
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // Some headers agree with themselves and fail on size alone. For 0x10000 x 0x10000, w*h*4 is
    // 2^34, which wraps to 0 in 32 bits and would match the stated count of 0, so the sides must
    // be checked before the product is trusted. For 2 x 2 the right count is 16, so 15 is refused
    // although 16 bytes follow.
    const Case cases[] = {
        {"shorter than the header", good.substr(0, 23), kZgaBadHeader},
        {"width 0", HeaderOnly(0, 2, 0, 0), kZgaBadSize},
        {"negative height", HeaderOnly(2, 0xFFFFFFFF, 0, 16), kZgaBadSize},
        {"side above the cap", HeaderOnly(16385, 1, 0, 16385 * 4), kZgaBadSize},
        {"sizes whose product overflows", HeaderOnly(0x10000, 0x10000, 0, 0), kZgaBadSize},
        {"pixel count not w*h*4", HeaderOnly(2, 2, 0, 15) + std::string(16, 'x'), kZgaBadHeader},
        {"raw pixels cut short", good.substr(0, good.size() - 1), kZgaBadHeader},
        {"LZSS with a count of 0", HeaderOnly(2, 2, 1, 0), kZgaBadPixels},
        {"LZSS stream cut short", lzssShort, kZgaBadPixels},
        {"LZSS far too short for the count", HeaderOnly(4096, 4096, 1, 4096u * 4096u * 4u) + std::string(64, '\0'),
         kZgaBadPixels},
    };
    ScopedLogCapture log;
    for (const Case& c : cases) {
        CSurface32 s(3, 3);
        EXPECT_EQ(ReadZga(s, Bytes(c.bytes), c.bytes.size(), "x.zga"), c.code) << c.what;
        EXPECT_FALSE(s.IsCreated()) << c.what;
    }
    CSurface32 s;
    EXPECT_EQ(ReadZga(s, Bytes(good), good.size()), 0);
    EXPECT_EQ(s.GetPixel(1, 0), ZgaPixel(1, 0));
}

TEST(Bmp, EveryDepthBothDirections) {
    struct Case { int bpp; bool palette; };
    for (const Case& c : {Case{1, true}, Case{4, true}, Case{8, true}, Case{24, false}, Case{32, false}}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.bpp << " bits, top-down " << topDown);
            const auto f = c.palette ? PaletteImage : RgbImage;
            // A width of 5 leaves padding at the end of rows in every depth but 32 bits, so a
            // reader that ignores the stride goes wrong from the second row on.
            const std::string bmp = Bmp(5, 3, c.bpp, topDown, f, IndexOf);
            DecodedImage img;
            ASSERT_EQ(DecodeBmp(Bytes(bmp), bmp.size(), img), 0);
            // The size is asserted first because the loop below indexes pixels by it.
            ASSERT_EQ(img.width, 5);
            ASSERT_EQ(img.height, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(img.pixels[y * 5 + x] & 0x00FFFFFFu, f(x, y)) << x << "," << y;
        }
    }
}

TEST(Bmp, SixteenBitsWithBitFields) {
    std::string s = "BM";
    Put32(s, 0);
    Put32(s, 0);
    // The pixels start at 66, after the three 4-byte colour masks that follow the 40-byte header.
    Put32(s, 14 + 40 + 12);
    Put32(s, 40);
    Put32(s, 2);
    Put32(s, static_cast<uint32_t>(-1));
    Put16(s, 1);
    Put16(s, 16);
    Put32(s, 3);  // bit fields: 5-6-5
    for (int i = 0; i < 5; ++i) Put32(s, 0);
    Put32(s, 0xF800);
    Put32(s, 0x07E0);
    Put32(s, 0x001F);
    Put16(s, 0xF800);  // red
    // 0x07FF is 0x07E0 | 0x001F. Full 6-bit and 5-bit channels must both widen to 0xFF, not to
    // 0xFC or 0xF8.
    Put16(s, 0x07FF);  // green + blue
    DecodedImage img;
    ASSERT_EQ(DecodeBmp(Bytes(s), s.size(), img), 0);
    EXPECT_EQ(img.pixels[0] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(img.pixels[1] & 0xFFFFFFu, 0x00FFFFu);
}

TEST(Bmp, DamagedFilesAreRefused) {
    const std::string good = Bmp(4, 4, 8, false, PaletteImage, IndexOf);
    std::string hugeSize = good;
    // The width field starts at 18, 14 bytes of file header plus 4. Its low three bytes are
    // replaced, giving 0x007F7F7F, or 8355711 pixels.
    hugeSize[18] = hugeSize[19] = hugeSize[20] = '\x7F';  // width near 2^31
    std::string rle = good;
    rle[30] = 1;  // RLE8
    struct Case { const char* what; std::string bytes; int code; };
    // A row of four 8-bit pixels needs no padding, so the byte cut from the end is a real pixel.
    // An unacceptable size gives 2; the other damage gives 1.
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 1), 1},
        {"header only", good.substr(0, 30), 1},
        {"huge width", hugeSize, 2},
        {"RLE", rle, 1},
        {"not BMP", "XY" + good.substr(2), 1},
    };
    for (const Case& c : cases) {
        DecodedImage img;
        EXPECT_EQ(DecodeImage(Bytes(c.bytes), c.bytes.size(), img), c.code) << c.what;
        EXPECT_TRUE(img.pixels.empty()) << c.what;
    }
}

}  // namespace
