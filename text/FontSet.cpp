/*
 * Turns single letters into sizes and pixels, taking them from loaded bitmap fonts where a glyph
 * exists and from a system font otherwise. A definition is read into a ZBitmapFontSource, which
 * AddFont appends as the next font number from 2 up, its letters sorted into buckets by first
 * byte. Measuring and drawing both go through _under_BitmapGlyph, so they agree on which letters
 * are bitmaps. Font numbers that name no bitmap font resolve to a face through FaceName.
 */
#include "text/FontSet.h"

#include <algorithm>
#include <climits>

#include "platform/Blit.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/Font.h"
#include "script/Definition.h"
#include "script/ScriptFile.h"
#include "text/TextControl.h"

namespace {

ZFontDefinitionReader g_DefinitionReader = nullptr;
ZFontImagesLoader g_ImagesLoader = nullptr;
// Not owned: a set given to SetFontSet must stay alive until another pointer, or null, replaces
// it.
ZZftFile* g_FontSet = nullptr;

// The run text up to its first line feed.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Tests for a CP932 lead byte, 0x81-0x9F or 0xE0-0xFC. The casts are needed because char may be
// signed, which would make these bytes negative. A lead byte with nothing after it counts as
// one-byte.
bool IsDoubleByte(const std::string& text) {
    return text.size() >= 2 && ((static_cast<unsigned char>(text[0]) >= 0x81 && static_cast<unsigned char>(text[0]) <= 0x9F) ||
                                (static_cast<unsigned char>(text[0]) >= 0xE0 && static_cast<unsigned char>(text[0]) <= 0xFC));
}

// The scale of the glyph surface for a quality: 2 renders 4x, 1 2x, else 1x.
int QualityScale(int32_t quality) { return quality == 2 ? 4 : quality == 1 ? 2 : 1; }

// A mask glyph's size at a letter size: its per-mille width, or the size for
// a double-byte letter and half of it for a one-byte letter.
void MaskGlyphSize(const std::string& text, int32_t size, int32_t width, int32_t& w, int32_t& h) {
    h = size;
    // A negative width means the definition gave none, while 0 is a real width. At size 20 a width
    // of 750 gives 15; without one, a double-byte letter is 20 wide and a one-byte letter 10. The
    // product is taken in 64 bits so that a large width cannot overflow it.
    if (width >= 0)
        w = static_cast<int32_t>(static_cast<int64_t>(size) * width / 1000);
    else
        w = IsDoubleByte(text) ? size : size / 2;
}

// The height is passed apart from the style because DrawText asks for a multiple of the letter
// size.
bool MakeFont(const ZZftFile& fonts, const ZLetterStyle& style, int32_t height, vld::Font& font) {
    vld::FontSpec spec;
    spec.face = fonts.FaceName(style.m_Font);
    spec.height = height;
    spec.bold = style.m_Bold;
    spec.italic = style.m_Italic;
    spec.underline = style.m_Underline;
    spec.strikeOut = style.m_StrikeOut;
    return font.Create(spec);
}

}  // namespace

int32_t ClampLetterSize(int32_t size) { return std::clamp(size, kMinLetterSize, kMaxLetterSize); }

// On false the outputs are left untouched, so the caller has to set its own fallback.
bool ZSurfaceFontImages::GetCgSize(int32_t image, int32_t& width, int32_t& height) const {
    if (image < 0 || image >= ImageCount() || !m_Images[image].IsCreated()) return false;
    width = m_Images[image].Width();
    height = m_Images[image].Height();
    return true;
}

void ZSurfaceFontImages::BltCg(int32_t image, CSurface32& target, int32_t x, int32_t y, int32_t width,
                               int32_t height) const {
    if (image < 0 || image >= ImageCount() || !m_Images[image].IsCreated()) return;
    BltOptions opt;
    // The image is scaled only when both sizes are non-negative; otherwise the blit options keep
    // their defaults. A zero size draws nothing.
    if (width >= 0 && height >= 0) {
        if (width == 0 || height == 0) return;
        opt.width = width;
        opt.height = height;
    }
    BltCopy(target, x, y, m_Images[image], opt);
}

void SetFontDefinitionReader(ZFontDefinitionReader reader) { g_DefinitionReader = reader; }
void SetFontImagesLoader(ZFontImagesLoader loader) { g_ImagesLoader = loader; }

// The three lists are parallel: the nth letter takes the nth image and the nth width. They are
// appended to, so the source should arrive empty.
void ReadFontDefinition(ZScriptFile& definition, ZBitmapFontSource& out) {
    out.m_FontImages = g_ImagesLoader ? g_ImagesLoader(definition) : nullptr;
    // Fixed-point values as integers, truncated, kept inside 32 bits.
    auto integer = [](int64_t fixed) {
        return static_cast<int32_t>(std::clamp<int64_t>(fixed / 100000000, INT32_MIN, INT32_MAX));
    };
    int64_t value = 0;
    definition.GetDefNumber("#FTT", value, 0);
    out.m_Kind = integer(value);
    definition.GetDefNumber("#FSF", value, 0);
    out.m_BaseFace = integer(value);
    std::string text;
    definition.SelectDefinition("$FTL");
    while (definition.NextDefString(text, std::string())) out.m_Letters.push_back(text);
    definition.SelectDefinition("#FTG");
    while (definition.NextDefNumber(value, 0)) out.m_Images.push_back(integer(value));
    definition.SelectDefinition("#FTP");
    while (definition.NextDefNumber(value, 0)) out.m_Widths.push_back(integer(value));
}

void SetFontSet(ZZftFile* fonts) { g_FontSet = fonts; }

// Without an installed set, a built-in one is created on first use and kept until the program
// ends.
ZZftFile& FontSet() {
    if (g_FontSet) return *g_FontSet;
    static ZZftFile builtIn;
    return builtIn;
}

ZZftFile::ZZftFile() : m_TextFont(JP("ＭＳ ゴシック")) {}
ZZftFile::~ZZftFile() = default;

// Returns 0 when the font was added, 1 for a wrong extension and 2 when the definition could not
// be read. A failure adds no font, so later font numbers do not shift.
int ZZftFile::AddLoad(const std::string& fileName) {
    if (PathExtension(fileName) != "zft") {
        CErrorLog::Write("ZZftFile::AddLoad()");
        return 1;
    }
    ZBitmapFontSource source;
    if (g_DefinitionReader) {
        if (!g_DefinitionReader(fileName, source)) return 2;
    } else {
        ZScriptFile definition;
        if (!definition.Load(fileName)) return 2;
        ReadFontDefinition(definition, source);
    }
    AddFont(std::move(source));
    return 0;
}

void ZZftFile::AddFont(ZBitmapFontSource source) {
    // Guarantees a non-null image set for each font, which the lookups rely on when they call
    // through it.
    if (!source.m_FontImages) source.m_FontImages = std::make_unique<ZSurfaceFontImages>();
    // Numbers 0 and 1 belong to the fixed faces, so the first font added becomes 2 and its index
    // is the number minus 2. Load order therefore decides the numbers.
    int32_t font = static_cast<int32_t>(m_BitmapFonts.size()) + 2;
    m_FontImages.push_back(std::move(source.m_FontImages));
    ZBitmapFont bitmap;
    bitmap.m_Kind = source.m_Kind;
    bitmap.m_BaseFace = source.m_BaseFace;
    // Both vectors grow together because one index serves both. The font must be in place before
    // the loop, since AddGlyph ignores a number it does not find.
    m_BitmapFonts.push_back(std::move(bitmap));
    for (size_t i = 0; i < source.m_Letters.size(); ++i) {
        int32_t image = i < source.m_Images.size() ? source.m_Images[i] : -1;
        int32_t width = i < source.m_Widths.size() ? source.m_Widths[i] : -1;
        AddGlyph(font, source.m_Letters[i], image, width);
    }
    // A style with this font number used the text font until now, so earlier results for it may no
    // longer hold.
    ++m_Generation;
}

void ZZftFile::SetTextFont(const std::string& face) {
    if (face == m_TextFont) return;
    m_TextFont = face;
    ++m_Generation;
}

const ZBitmapFont* ZZftFile::BitmapFont(int32_t font) const {
    if (font < 2 || font - 2 >= BitmapFontCount()) return nullptr;
    return &m_BitmapFonts[font - 2];
}

// For a bitmap font this gives the face that stands in for its missing glyphs: a base face of 0 or
// 1 is looked up again, which ends at the first two lines, and other values give the text font.
std::string ZZftFile::FaceName(int32_t font) const {
    if (font == 0) return JP("ＭＳ ゴシック");
    if (font == 1) return JP("ＭＳ 明朝");
    if (const ZBitmapFont* bitmap = BitmapFont(font)) {
        if (bitmap->m_BaseFace == 0 || bitmap->m_BaseFace == 1) return FaceName(bitmap->m_BaseFace);
    }
    return m_TextFont;
}

void ZZftFile::AddGlyph(int32_t font, const std::string& text, int32_t image, int32_t width) {
    if (font < 2 || font - 2 >= BitmapFontCount() || text.empty()) return;
    ZGlyphEntry entry;
    // Only the first letter of the text counts. Bytes 82 A0 go to bucket 0x82 with second byte
    // 0xA0; a one-byte letter stores 0, which is no valid CP932 second byte.
    entry.m_SecondByte = IsDoubleByte(text) ? static_cast<uint8_t>(text[1]) : 0;
    entry.m_Image = image;
    entry.m_Width = width;
    m_BitmapFonts[font - 2].m_Buckets[static_cast<unsigned char>(text[0])].push_back(entry);
}

void ZZftFile::FindGlyph(int32_t font, const std::string& text, int32_t& image, int32_t& width) const {
    image = -1;
    width = -1;
    const ZBitmapFont* bitmap = BitmapFont(font);
    if (!bitmap || text.empty()) return;
    uint8_t second = IsDoubleByte(text) ? static_cast<uint8_t>(text[1]) : 0;
    const auto& bucket = bitmap->m_Buckets[static_cast<unsigned char>(text[0])];
    // From the last entry back: a later entry for the same letter wins.
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
        if (it->m_SecondByte == second) {
            image = it->m_Image;
            width = it->m_Width;
            return;
        }
    }
}

// The outputs may be used only after true; when the font is no bitmap font they are not even set.
bool ZZftFile::_under_BitmapGlyph(const ZLetterStyle& style, int32_t& index, int32_t& image,
                                  int32_t& width) const {
    if (!BitmapFont(style.m_Font)) return false;
    FindGlyph(style.m_Font, style.m_Text, image, width);
    index = style.m_Font - 2;
    // An image number past the font's images is a missing glyph too.
    return image >= 0 && image < m_FontImages[index]->ImageCount();
}

// The kind reported is the bitmap font's own, or -1 for a system face. Kind 1 measures as its
// image's size whatever the letter size; other kinds scale with the letter.
void ZZftFile::MeasureText(const ZLetterStyle& style, int32_t& width, int32_t& height, int32_t& kind) const {
    int32_t index, image, glyphWidth;
    if (_under_BitmapGlyph(style, index, image, glyphWidth)) {
        kind = m_BitmapFonts[index].m_Kind;
        if (kind == 1) {
            if (!m_FontImages[index]->GetCgSize(image, width, height)) width = height = 0;
        } else {
            MaskGlyphSize(style.m_Text, ClampLetterSize(style.m_Size), glyphWidth, width, height);
        }
        return;
    }
    kind = -1;
    MeasureGdi(width, height, style);
}

// Returns 1 with a zero size for empty text or a font that cannot be created. An italic letter of
// size 20 gets 5 extra pixels.
int ZZftFile::MeasureGdi(int32_t& width, int32_t& height, const ZLetterStyle& style) const {
    width = 0;
    height = 0;
    std::string text = FirstLine(style.m_Text);
    if (style.m_Text.empty()) return 1;
    int32_t size = ClampLetterSize(style.m_Size);
    vld::Font font;
    if (!MakeFont(*this, style, size, font)) return 1;
    int w = 0, h = 0;
    font.TextExtent(text, w, h);
    width = w;
    height = h;
    // The slant leans past the advances.
    if (style.m_Italic) width += size / 4;
    return 0;
}

// The sizes returned are those on the enlarged surface: size 20 at quality 2 renders at height 80,
// where MeasureText works with 20. Clamping comes before the multiplication, so even the largest
// letter keeps its full scale.
void ZZftFile::DrawText(CSurface32& glyphs, const ZLetterStyle& style, int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
    const int q = QualityScale(style.m_Quality);
    const int32_t size = ClampLetterSize(style.m_Size);
    int32_t index, image, glyphWidth;
    if (_under_BitmapGlyph(style, index, image, glyphWidth)) {
        MaskGlyphSize(style.m_Text, q * size, glyphWidth, width, height);
        m_FontImages[index]->BltCg(image, glyphs, 0, 0, width, height);
        return;
    }
    if (!glyphs.IsCreated()) return;
    vld::Font font;
    if (!MakeFont(*this, style, q * size, font)) return;
    std::string text = FirstLine(style.m_Text);
    // Coverage goes straight into the surface's memory, hence the IsCreated check above.
    font.DrawCoverage(reinterpret_cast<uint8_t*>(glyphs.Pixels()), glyphs.Width(), glyphs.Height(),
                      glyphs.Pitch(), 0, 0, text);
    int w = 0, h = 0;
    font.TextExtent(text, w, h);
    width = w;
    height = h;
}

// A missing glyph leaves the target unchanged; there is no fallback to a system face as in
// DrawText.
void ZZftFile::DrawBitmapText(CSurface32& target, const ZLetterStyle& style, int32_t x, int32_t y) const {
    int32_t index, image, glyphWidth;
    if (_under_BitmapGlyph(style, index, image, glyphWidth)) m_FontImages[index]->BltCg(image, target, x, y);
}
