// The engine's font set: font numbers mapped to the two Windows Japanese
// faces, the configured text font or a bitmap font (.zft); runs of letters
// measured and rendered for the glyph renderer (text/TextDraw.h).
//
// Bitmap fonts are drawn from images. The images of one font sit behind
// ZFontImages (the player's cell control holds them; tests hand in plain
// surfaces), and the .zft definition is read by a reader hook that the
// definition and CG loaders install, so this file needs neither.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Surface32.h"

struct ZLetterStyle;

// Letter sizes are clamped to this range before any font is made or any
// surface is sized from them. The top is the glyph renderer's work-surface
// side (ZTextDraw::kMaxWorkSide): a letter that large can never be drawn, as
// the work surface refuses it, so the cap only keeps 4 x size and the font
// heights in range; every size below it is drawn at its own size.
constexpr int32_t kMinLetterSize = 1;
constexpr int32_t kMaxLetterSize = 1024;
int32_t ClampLetterSize(int32_t size);

// The images of one bitmap font.
class ZFontImages {
public:
    virtual ~ZFontImages() = default;
    virtual int32_t ImageCount() const = 0;
    // False for an image number that is not loaded.
    virtual bool GetCgSize(int32_t image, int32_t& width, int32_t& height) const = 0;
    // Copies the image to (x, y) of the target, stretched to width x height
    // when both are 0 or more, else at its own size.
    virtual void BltCg(int32_t image, CSurface32& target, int32_t x, int32_t y, int32_t width = -1,
                       int32_t height = -1) const = 0;
};

// Font images held as plain surfaces, one per image number.
class ZSurfaceFontImages : public ZFontImages {
public:
    std::vector<CSurface32> m_Images;

    int32_t ImageCount() const override { return static_cast<int32_t>(m_Images.size()); }
    bool GetCgSize(int32_t image, int32_t& width, int32_t& height) const override;
    void BltCg(int32_t image, CSurface32& target, int32_t x, int32_t y, int32_t width = -1,
               int32_t height = -1) const override;
};

// One glyph of a bitmap font: the image number and the width in per mille of
// the letter size (-1: the default width).
struct ZGlyphEntry {
    uint8_t m_SecondByte = 0;  // 0 for a one-byte letter
    int32_t m_Image = -1;
    int32_t m_Width = -1;
};

struct ZBitmapFont {
    int32_t m_Kind = 0;      // 0 mask glyphs (coloured, with effects), 1 picture glyphs
    int32_t m_BaseFace = 0;  // face number for the letters the font lacks
    std::array<std::vector<ZGlyphEntry>, 256> m_Buckets;  // by the letter's first byte
};

// What a .zft file gives, once read.
struct ZBitmapFontSource {
    int32_t m_Kind = 0;                      // #FTT
    int32_t m_BaseFace = 0;                  // #FSF
    std::vector<std::string> m_Letters;      // $FTL, the first letter of each string
    std::vector<int32_t> m_Images;           // #FTG
    std::vector<int32_t> m_Widths;           // #FTP
    std::unique_ptr<ZFontImages> m_FontImages;  // the CG definition's images
};

class ZScriptFile;

// Reads a .zft file: fills the source and returns true, or false when the file
// cannot be read. The built-in reader (used while none is set) loads the line
// file and reads it with ReadFontDefinition.
using ZFontDefinitionReader = bool (*)(const std::string& fileName, ZBitmapFontSource& out);
void SetFontDefinitionReader(ZFontDefinitionReader reader);

// Loads the CG definition keys ($CGF, #DIV and the others) of a loaded
// definition file into a font's images. The CG loader installs itself here;
// without one a bitmap font has no images, so all its letters fall back to
// its base face.
using ZFontImagesLoader = std::unique_ptr<ZFontImages> (*)(ZScriptFile& definition);
void SetFontImagesLoader(ZFontImagesLoader loader);

// The font keys of a loaded .zft line file: #FTT, #FSF, $FTL, #FTG, #FTP (as
// integers, truncated), and the images through the images loader.
void ReadFontDefinition(ZScriptFile& definition, ZBitmapFontSource& out);

class ZZftFile {
public:
    ZZftFile();
    ~ZZftFile();
    ZZftFile(const ZZftFile&) = delete;
    ZZftFile& operator=(const ZZftFile&) = delete;

    // Loads one .zft file (through the definition reader) as the next bitmap
    // font. 0 ok; 1 not a .zft name (logged); 2 the file cannot be read.
    int AddLoad(const std::string& fileName);
    // The part of AddLoad after the file is read: appends the font.
    void AddFont(ZBitmapFontSource source);

    // The setting System.TextFont (CP932), used for font -1 and the others
    // the table gives no face.
    void SetTextFont(const std::string& face);
    const std::string& TextFont() const { return m_TextFont; }

    std::string FaceName(int32_t font) const;
    // kind: the bitmap font's kind when one of its glyphs is used, else -1.
    void MeasureText(const ZLetterStyle& style, int32_t& width, int32_t& height, int32_t& kind) const;
    // 0 ok; 1 for an empty text or when no font can be made (0 x 0).
    int MeasureGdi(int32_t& width, int32_t& height, const ZLetterStyle& style) const;
    // Renders the run into the glyph surface at the quality's scale, coverage
    // in the blue byte; width and height are what was covered.
    void DrawText(CSurface32& glyphs, const ZLetterStyle& style, int32_t& width, int32_t& height) const;
    // A picture glyph drawn at (x, y) of the target at its own size.
    void DrawBitmapText(CSurface32& target, const ZLetterStyle& style, int32_t x = 0, int32_t y = 0) const;

    void FindGlyph(int32_t font, const std::string& text, int32_t& image, int32_t& width) const;
    void AddGlyph(int32_t font, const std::string& text, int32_t image, int32_t width);

    int32_t BitmapFontCount() const { return static_cast<int32_t>(m_BitmapFonts.size()); }
    const ZBitmapFont* BitmapFont(int32_t fontNumber) const;  // by font number (2 and up)
    // Changes whenever what a style renders to may change (fonts added, text
    // font set), so caches of rendered letters know to drop their images.
    uint32_t Generation() const { return m_Generation; }

private:
    // The bitmap font and glyph a style's first letter uses, or false.
    bool _under_BitmapGlyph(const ZLetterStyle& style, int32_t& index, int32_t& image, int32_t& width) const;

    std::vector<std::unique_ptr<ZFontImages>> m_FontImages;
    std::vector<ZBitmapFont> m_BitmapFonts;
    std::string m_TextFont;
    uint32_t m_Generation = 0;
};

// The engine-wide font set (set by the system start-up; a built-in one with
// no bitmap fonts until then).
void SetFontSet(ZZftFile* fonts);
ZZftFile& FontSet();
