// The font service: what the engine asks of GDI fonts (a face chosen by name,
// text extents, glyph coverage drawn into a 32-bit surface, the font list of
// the font dialog), served by FreeType and fontconfig. Faces are resolved from
// CP932 face names; the Windows Japanese face names map to the IPA fonts.
// No library type appears here.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vld {

// What CreateFontA is given, in our terms.
struct FontSpec {
    std::string face;      // CP932 face name
    int height = 0;        // cell height in pixels; clamped to 1..kMaxFontHeight
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// Letters are rasterised up to this height (the largest letter size, 1024,
// at 4x); larger asks are clamped, so a script's huge size never asks for a
// huge glyph.
constexpr int kMaxFontHeight = 4096;

// A created font (GDI's HFONT). Cheap to make once the face file is open:
// every face file is opened once and shared by all fonts on it.
class Font {
public:
    Font();
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Resolves the face and prepares the size. False when no face file can
    // be opened (the font cannot be made).
    bool Create(const FontSpec& spec);
    bool IsCreated() const { return m_Impl != nullptr; }

    int Height() const;   // the cell height (the clamped asked height)
    int Ascent() const;   // baseline from the cell top

    // GetTextExtentPoint32A: the sum of the letters' integer advances by the
    // cell height. Text is CP932; letters the face lacks are measured in a
    // Japanese fallback face.
    void TextExtent(std::string_view cp932, int& width, int& height) const;

    // TextOutA with an opaque black background and the text colour pure blue:
    // the extent box at (x, y) is cleared to 0 and each letter's coverage
    // (0..255) is written into the blue byte of the B,G,R,A pixels (green, red
    // and alpha 0). Clipped to the buffer.
    void DrawCoverage(uint8_t* pixels, int width, int height, int pitchBytes,
                      int x, int y, std::string_view cp932) const;

    // The file that the face resolved to (for the log and tests).
    std::string FilePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

// Font family names for the font dialog: Japanese family names of the
// installed fonts and the Windows face names the service maps, as CP932,
// sorted and without duplicates; names that do not convert are left out.
std::vector<std::string> ListFontFaces();

}  // namespace vld
