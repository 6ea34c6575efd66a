/*
 * Decodes JPEG, PNG and GIF data with their libraries into one common pixel layout. Each public
 * decoder empties its output, refuses empty input, checks the size from the header before taking
 * pixel memory, and releases the library's object on failure as on success. JPEG and GIF do the
 * decoding in an inner function, so that the outer one has a single place for cleanup. A result
 * other than 0 leaves the output empty. The JPEG and PNG paths have the library write bytes B, G,
 * R, A straight into the words, which gives 0xAARRGGBB on a little-endian machine.
 */
#include "platform/ImageDecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>

#include "platform/Surface32.h"

// The 64-bit parameters take the libraries' unsigned sizes without wrapping, and both sides are
// bounded before they are multiplied. The limit itself is allowed: 8192 x 8192 is exactly the
// default kImageMaxPixels, so the area test passes it.
bool ImageSizeAllowed(int64_t width, int64_t height, uint64_t maxPixels) {
    if (width <= 0 || height <= 0 || width > CSurface32::kMaxSide || height > CSurface32::kMaxSide)
        return false;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= maxPixels;
}

// Each test checks the size before it reads, so short data falls through to Unknown. A match says
// nothing about whether the rest can be decoded.
ImageFormat SniffImageFormat(const uint8_t* data, size_t size) {
    if (!data) return ImageFormat::Unknown;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::Bmp;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFormat::Png;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return ImageFormat::Gif;
    return ImageFormat::Unknown;
}

namespace {

void SetError(std::string* error, const char* text) {
    if (error) *error = text;
}

// ---- JPEG ------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: JpegErrorExit turns libjpeg's pointer to it back into a pointer
    // to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's own handler ends the process, and a replacement must not return to the library. The
// text is formatted first, while cinfo still describes the error, then control goes back to the
// setjmp in DecodeJpegInner.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}  // warnings on damaged data: decode what there is

// The part between setjmp and the end holds no object with a destructor.
int DecodeJpegInner(jpeg_decompress_struct& cinfo, JpegError& err, const uint8_t* data, size_t size,
                    DecodedImage& out, uint64_t maxPixels) {
    // Has to come before the first libjpeg call that can fail. It returns 0 when set, and 1 when
    // JpegErrorExit jumps here. The pixel vector belongs to the caller, so the jump does not leak
    // it.
    if (setjmp(err.jump)) return 1;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return 1;
    if (!ImageSizeAllowed(cinfo.image_width, cinfo.image_height, maxPixels)) return 2;
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so these files come out as CMYK
    // and are converted below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    // Rows are written directly into 32-bit words, so anything but 4 bytes per pixel would not fit
    // them.
    if (!ImageSizeAllowed(w, h, maxPixels) || cinfo.output_components != 4) return 2;
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<size_t>(w) * h, 0xFF000000u);
    // The library advances output_scanline itself. A memory source does not suspend, so each call
    // yields a row or jumps out through the error handler.
    while (cinfo.output_scanline < cinfo.output_height) {
        auto* row = reinterpret_cast<JSAMPROW>(&out.pixels[static_cast<size_t>(cinfo.output_scanline) * w]);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (cmyk) {
        // Adobe writes CMYK inverted: each byte is already 255 - ink.
        for (uint32_t& p : out.pixels) {
            // The bytes C, M, Y, K sit from the lowest up. With C 255, M 128, Y 0 and K 128, red
            // is 255*128/255 = 128, green 128*128/255 = 64 and blue 0, giving 0xFF804000.
            const uint32_t c = p & 0xFF, m = (p >> 8) & 0xFF, y = (p >> 16) & 0xFF, k = p >> 24;
            p = 0xFF000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (y * k / 255);
        }
    } else {
        for (uint32_t& p : out.pixels) p |= 0xFF000000u;
    }
    jpeg_finish_decompress(&cinfo);
    return 0;
}

// ---- GIF -------------------------------------------------------------------

struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// giflib's read callback. pos never passes size, so the subtraction cannot wrap; at the end of the
// data a short count tells giflib that the read failed.
int GifRead(GifFileType* gif, GifByteType* buffer, int length) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    if (length <= 0) return 0;
    const size_t n = std::min(static_cast<size_t>(length), src->size - src->pos);
    std::memcpy(buffer, src->data + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

// Does not check the index: callers compare it with ColorCount first.
uint32_t GifColour(const ColorMapObject* map, int index) {
    const GifColorType& c = map->Colors[index];
    return 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
}

// Walks the records up to the first image and returns once it is drawn; later frames are not read.
// Extensions on the way are read only for the transparent index.
int DecodeGifFrame(GifFileType* gif, DecodedImage& out, std::string* error, uint64_t maxPixels) {
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return SetError(error, "damaged GIF"), 1;
        if (type == TERMINATE_RECORD_TYPE) return SetError(error, "GIF without an image"), 3;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return SetError(error, "damaged GIF"), 1;
            bool first = true;
            while (ext) {
                // ext[0] is the block's length, bit 0 of ext[1] says whether a transparent index
                // is given, and ext[4] is that index. A later control block replaces an earlier
                // one.
                if (first && code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4)
                    transparent = (ext[1] & 1) ? ext[4] : -1;
                first = false;
                // All sub-blocks have to be read, up to the null that ends them, before the next
                // record can be asked for.
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return SetError(error, "damaged GIF"), 1;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) != GIF_OK) return SetError(error, "damaged GIF"), 1;
        const GifImageDesc& d = gif->Image;
        if (!ImageSizeAllowed(d.Width, d.Height, maxPixels)) return SetError(error, "GIF frame size"), 2;
        int cw = gif->SWidth, ch = gif->SHeight;
        // A file without a usable screen size gets a screen as large as the frame.
        if (cw <= 0 || ch <= 0) cw = d.Width, ch = d.Height;
        if (!ImageSizeAllowed(cw, ch, maxPixels)) return SetError(error, "GIF screen size"), 2;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map || map->ColorCount <= 0) return SetError(error, "GIF without colours"), 1;
        // Stays 0, fully transparent, when there is no global colour map or the background index
        // lies outside it.
        uint32_t background = 0;
        if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount)
            background = GifColour(gif->SColorMap, gif->SBackGroundColor);
        out.width = cw;
        out.height = ch;
        out.pixels.assign(static_cast<size_t>(cw) * ch, background);
        std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
        // Interlaced rows arrive in four passes. For 10 rows they are 0, 8, then 4, then 2, 6,
        // then 1, 3, 5, 7, 9.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        const int passes = d.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
            for (int row = start; row < d.Height; row += step) {
                // The line is read even if it falls off the screen, because the decoder delivers
                // rows in sequence and a skipped read would shift those that follow.
                if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return SetError(error, "damaged GIF"), 1;
                const int y = d.Top + row;
                if (y < 0 || y >= ch) continue;
                for (int x = 0; x < d.Width; ++x) {
                    const int cx = d.Left + x, index = line[x];
                    // The frame may stick out of the screen, so each pixel is clipped; transparent
                    // and out-of-range indices leave the background.
                    if (cx < 0 || cx >= cw || index == transparent || index >= map->ColorCount) continue;
                    out.pixels[static_cast<size_t>(y) * cw + cx] = GifColour(map, index);
                }
            }
        }
        return 0;
    }
}

}  // namespace

int DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string* error, uint64_t maxPixels) {
    out = {};
    if (!data || size == 0) return SetError(error, "empty JPEG data"), 1;
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Zeroed so that jpeg_destroy_decompress also works when creating the decompressor fails.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegQuiet;
    // The text for returns that set no message of their own; a libjpeg error overwrites it.
    std::strcpy(err.message, "JPEG size");
    const int r = DecodeJpegInner(cinfo, err, data, size, out, maxPixels);
    jpeg_destroy_decompress(&cinfo);
    if (r != 0) {
        SetError(error, err.message);
        out = {};
    }
    return r;
}

int DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string* error, uint64_t maxPixels) {
    out = {};
    if (!data || size == 0) return SetError(error, "empty PNG data"), 1;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        // The message lives inside img, so it is copied out here.
        SetError(error, img.message);
        png_image_free(&img);
        return 1;
    }
    if (!ImageSizeAllowed(img.width, img.height, maxPixels)) {
        png_image_free(&img);
        return SetError(error, "PNG size"), 2;
    }
    // libpng converts whatever the file holds to 8-bit B, G, R, A.
    img.format = PNG_FORMAT_BGRA;
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0u);
    if (!png_image_finish_read(&img, nullptr, out.pixels.data(), static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(img)),
                               nullptr)) {
        SetError(error, img.message);
        png_image_free(&img);
        out = {};
        return 1;
    }
    png_image_free(&img);
    return 0;
}

int DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, std::string* error, uint64_t maxPixels) {
    out = {};
    if (!data || size == 0) return SetError(error, "empty GIF data"), 1;
    // giflib keeps a pointer to this and reads through it from DGifOpen on, so it must outlive
    // gif.
    GifSource src{data, size, 0};
    int code = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &code);
    if (!gif) return SetError(error, GifErrorString(code)), 1;
    const int r = DecodeGifFrame(gif, out, error, maxPixels);
    DGifCloseFile(gif, &code);
    if (r != 0) out = {};
    return r;
}
