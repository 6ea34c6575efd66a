// Fixtures are encoded by the test with the same libraries' encoders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>

#include "core/Image.h"
#include "platform/ImageDecode.h"

namespace {

// The size is asked for first: with a null buffer, libpng's simplified writer only reports the
// bytes it needs, and the second call fills them. The second call also updates the size, so the
// vector is cut to what was really written. A row stride of 0 means tightly packed rows. BGRA byte
// order matches a 0xAARRGGBB word on a little-endian machine, so pixels go in unconverted.
std::vector<uint8_t> EncodePng(int w, int h, const std::vector<uint32_t>& bgra) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, bgra.data(), 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, bgra.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// Every scanline is the same, so one row buffer serves the whole picture. The colour space and
// component count must be set before jpeg_set_defaults, which chooses the file's colour space from
// them, and the quality after it, since the defaults would overwrite it. Quality 100 keeps the
// loss within the few levels the tests allow.
std::vector<uint8_t> EncodeJpeg(int w, int h, bool gray, uint32_t rgb) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = gray ? 1 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = static_cast<unsigned char>(rgb >> 16);
        row[x * 3 + 1] = static_cast<unsigned char>(rgb >> 8);
        row[x * 3 + 2] = static_cast<unsigned char>(rgb);
        // Grey rows take one byte per pixel, packed at the front of the same buffer. The
        // three-byte writes of later columns start at 3(x + 1), beyond x, so they never overwrite
        // a grey value already placed.
        if (gray) row[x] = static_cast<unsigned char>(rgb);
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing flushes the last bytes and sets mem and size, so the copy must come after it. The
    // buffer is malloc'ed by the library and left to the caller, hence std::free.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

// giflib's output callback: appends to the vector given to EGifOpen as user data. It must return
// the full count, as giflib takes anything else for a write error.
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// Screen sw x sh with background index 0; one frame at (left, top) whose
// rows are given in file order (interlaced order when interlaced).
std::vector<uint8_t> EncodeGif(int sw, int sh, int left, int top, int w, int h, bool interlace,
                               int transparent, const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    GifColorType colours[4] = {{10, 20, 30}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, sw, sh, 8, 0, map);
    // A negative index means no transparency and no extension block. When present, the block has
    // to precede the image descriptor, because it applies to the frame that follows.
    if (transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, left, top, w, h, interlace, nullptr);
    for (const auto& r : rows) EGifPutLine(gif, const_cast<GifPixelType*>(r.data()), w);
    // Closing writes the trailer and frees gif. The screen descriptor keeps its own copy of the
    // colour map, so this one is freed separately.
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

// The decoder must return colour and alpha untouched, even for 0x000000FF, whose blue would vanish
// if colours were multiplied by their alpha of 0. Loading into a surface drops the alpha byte, so
// 0xC0ABCDEF reads back as 0x00ABCDEF, and the colour key equals the top-left pixel after that
// clearing.
TEST(ImageDecode, PngKeepsItsAlphaAndLoadClearsIt) {
    const std::vector<uint32_t> px{0x80FF0000, 0xFF00FF00, 0x000000FF, 0x40123456, 0xFFFFFFFF, 0xC0ABCDEF};
    const std::vector<uint8_t> png = EncodePng(3, 2, px);
    ASSERT_EQ(SniffImageFormat(png.data(), png.size()), ImageFormat::Png);
    DecodedImage img;
    ASSERT_EQ(DecodePng(png.data(), png.size(), img), 0);
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.pixels, px);

    CSurface32 s;
    ASSERT_EQ(LoadImageFromMemory(s, png.data(), png.size(), false), 0);
    EXPECT_FALSE(s.HasAlpha());
    EXPECT_EQ(s.GetPixel(0, 0), 0x00FF0000u);
    EXPECT_EQ(s.GetPixel(2, 1), 0x00ABCDEFu);
    EXPECT_EQ(s.ColorKey(), 0x00FF0000u);
    EXPECT_TRUE(s.IsLoaded());
}

// 17 x 9 is one more than a multiple of 8 both ways, so the last pixel lies in a partly used block
// at the right and bottom edges. Grey must come back as equal red, green and blue.
TEST(ImageDecode, JpegColourAndGrey) {
    struct Case { bool gray; uint32_t rgb; };
    for (const Case& c : {Case{false, 0xC04020}, Case{true, 0x808080}}) {
        const std::vector<uint8_t> jpg = EncodeJpeg(17, 9, c.gray, c.rgb);
        ASSERT_EQ(SniffImageFormat(jpg.data(), jpg.size()), ImageFormat::Jpeg);
        DecodedImage img;
        ASSERT_EQ(DecodeImage(jpg.data(), jpg.size(), img), 0);
        ASSERT_EQ(img.width, 17);
        ASSERT_EQ(img.height, 9);
        for (uint32_t p : {img.pixels.front(), img.pixels.back()}) {
            EXPECT_EQ(p >> 24, 0xFFu);
            // JPEG is lossy, so each channel may be off by up to 3, while the alpha above must be
            // exactly opaque.
            for (int sh = 0; sh < 24; sh += 8)
                EXPECT_NEAR(static_cast<int>((p >> sh) & 0xFF), static_cast<int>((c.rgb >> sh) & 0xFF), 3);
        }
    }
}

// The 2 x 2 frame at (1, 1) leaves a border on the 4 x 3 screen, which must show background index
// 0, (10, 20, 30) or 0x0A141E. Index 3 is blue in the map, but as the transparent index it lets
// the background through.
TEST(ImageDecode, GifFrameOnTheScreenWithTransparency) {
    const std::vector<uint8_t> gif = EncodeGif(4, 3, 1, 1, 2, 2, false, 3, {{1, 2}, {3, 1}});
    DecodedImage img;
    ASSERT_EQ(DecodeImage(gif.data(), gif.size(), img), 0);
    ASSERT_EQ(img.width, 4);
    ASSERT_EQ(img.height, 3);
    const uint32_t bg = 0xFF0A141E, red = 0xFFFF0000, green = 0xFF00FF00;
    const std::vector<uint32_t> want{bg, bg, bg, bg,  //
                                     bg, red, green, bg,  //
                                     bg, bg, red, bg};    // index 3 is transparent
    EXPECT_EQ(img.pixels, want);
}

TEST(ImageDecode, InterlacedGifRowsComeBackInOrder) {
    // Rows in the file: pass 1 row 0, pass 2 row 4, pass 3 rows 2 6, pass 4 rows 1 3 5 7.
    const int order[8] = {0, 4, 2, 6, 1, 3, 5, 7};
    std::vector<std::vector<uint8_t>> rows;
    // Each row holds one pixel whose index depends on its place on the screen: row 5 gets 5 % 3 +
    // 1 = 3, blue. Left in file order, row 5 would show row 3's index 1, red.
    for (int r : order) rows.push_back({static_cast<uint8_t>(r % 3 + 1)});
    const std::vector<uint8_t> gif = EncodeGif(1, 8, 0, 0, 1, 8, true, -1, rows);
    DecodedImage img;
    ASSERT_EQ(DecodeGif(gif.data(), gif.size(), img), 0);
    const uint32_t colour[4] = {0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int y = 0; y < 8; ++y) EXPECT_EQ(img.pixels[y], colour[y % 3 + 1]) << y;
}

// Expected codes: 1 for data that is cut short or empty, 2 for more pixels than the limit, 3 for a
// GIF that holds no frame. The limits sit one below the real counts: 5 for 3 x 2, 63 for 8 x 8, 3
// for 2 x 2.
TEST(ImageDecode, DamagedAndOversizedDataIsRefused) {
    const std::vector<uint8_t> png = EncodePng(3, 2, std::vector<uint32_t>(6, 0xFF112233));
    const std::vector<uint8_t> jpg = EncodeJpeg(8, 8, false, 0x112233);
    const std::vector<uint8_t> gif = EncodeGif(2, 2, 0, 0, 2, 2, false, -1, {{1, 1}, {1, 1}});
    using Decoder = int (*)(const uint8_t*, size_t, DecodedImage&, std::string*, uint64_t);
    struct Case { const char* what; Decoder decode; std::vector<uint8_t> bytes; uint64_t maxPixels; int code; };
    // 6 bytes of signature, 7 of screen descriptor and 4 colours of 3 bytes make 25, where the
    // image descriptor starts. The "gif cut" case stops at 28, three bytes into that descriptor.
    std::vector<uint8_t> noFrame(gif.begin(), gif.begin() + 13 + 12);  // header, screen, colour map
    noFrame.push_back(0x3B);                                          // trailer
    const Case cases[] = {
        {"png cut", DecodePng, std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), kImageMaxPixels, 1},
        {"png over the limit", DecodePng, png, 5, 2},
        {"jpeg cut in the header", DecodeJpeg, std::vector<uint8_t>(jpg.begin(), jpg.begin() + 20), kImageMaxPixels, 1},
        {"jpeg over the limit", DecodeJpeg, jpg, 63, 2},
        {"gif cut", DecodeGif, std::vector<uint8_t>(gif.begin(), gif.begin() + 28), kImageMaxPixels, 1},
        {"gif over the limit", DecodeGif, gif, 3, 2},
        {"gif without a frame", DecodeGif, noFrame, kImageMaxPixels, 3},
        {"empty", DecodePng, {}, kImageMaxPixels, 1},
    };
    for (const Case& c : cases) {
        // A refusal must also leave the image without pixels and give a reason, so both start
        // empty for each case.
        DecodedImage img;
        std::string why;
        EXPECT_EQ(c.decode(c.bytes.data(), c.bytes.size(), img, &why, c.maxPixels), c.code) << c.what;
        EXPECT_TRUE(img.pixels.empty()) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

}  // namespace
