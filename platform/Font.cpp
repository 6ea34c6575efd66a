/*
 * Measures CP932 text and draws it as 8-bit coverage into the blue byte of 32-bit pixels. Creating
 * a font resolves its face name through fontconfig to a shared open face and fixes size, ascent
 * and synthetic styles; measuring and drawing then decode the text to code points, pick a face for
 * each letter and add up whole-pixel advances. The open faces, their current size and the caches
 * are process-wide, so the entry points take the service's mutex before touching them, and the
 * helpers rely on it being held. Until a font has been created successfully, it measures as zero
 * and draws nothing.
 */
#include "platform/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/Encoding.h"
#include "platform/ErrorLog.h"

namespace vld {
namespace {

// The Windows face names games ask for, and the installed faces that stand in
// for them (same metrics: a full-width letter is one em wide, the cell is one em).
struct FaceAlias {
    // Compared byte for byte with the requested name once that is UTF-8, so the full-width letters
    // must be spelled exactly so.
    const char* windowsUtf8;
    const char* family;
};
constexpr FaceAlias kFaceAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
};

bool IsAliasFamily(std::string_view family) {
    for (const FaceAlias& a : kFaceAliases)
        if (family == a.family) return true;
    return false;
}

// The gap between the two ranges holds the one-byte half-width katakana, so 0xB1 is a letter by
// itself while 0x82 starts a pair.
constexpr bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// One open face file, shared by every font on it.
struct FaceFile {
    // Nothing frees a face once it is cached, so the plain pointers held by fonts and by the
    // caches stay valid.
    FT_Face face = nullptr;
    std::string path;
    FT_F26Dot6 currentEm = -1;  // the char size last set on the face
    int upem = 1;
    int ascender = 0;   // hhea, font units
    int descender = 0;  // hhea, font units (negative)
    // In font units, both counted as positive distances from the baseline. Open leaves their sum
    // above zero, because Create divides by it.
    int winAscent = 0;
    int winDescent = 0;
    int strikePos = 0;
    int strikeSize = 0;
    bool isBold = false;
    bool isItalic = false;
    bool aliasFamily = false;  // one of the faces that stand in for the Windows names

    // Fonts of different sizes share the face, so the size must be set before each use of its
    // metrics or glyphs. At 72 dpi a point is a pixel: em 1536 in 26.6 units means 24 pixels. The
    // cached value holds only while every size change goes through here; its start value of -1
    // makes the first call reach FreeType.
    void SetEm(FT_F26Dot6 em) {
        if (em == currentEm) return;
        FT_Set_Char_Size(face, em, em, 72, 72);
        currentEm = em;
    }
};

// Everything the service keeps: the FreeType library, the open files, the
// name resolutions and the CP932 table. Built on first use, kept to the end
// of the process (fonts may be used from static objects' destructors).
class Service {
public:
    // Locked by the callers, not by the members below. It is not recursive, so a member that
    // locked it again would deadlock.
    std::mutex mutex;

    // The language runs this initialisation once even when threads race for it, so it may be
    // called before the mutex inside the object can be held.
    static Service& Get() {
        static Service* s = new Service();
        return *s;
    }

    FaceFile* Resolve(const std::string& faceCp932, bool bold, bool italic);
    FaceFile* Fallback(uint32_t codepoint);
    // A one-byte letter is looked up with lead 0. The pair 0x82 0xA0 reads entry 0x82A0, which is
    // U+3042.
    uint32_t Codepoint(unsigned char lead, unsigned char trail) {
        BuildTable();
        return m_Table[(lead << 8) | trail];
    }

private:
    Service() {
        // With a null library each Open returns null, so the failure reaches the caller as Create
        // returning false.
        if (FT_Init_FreeType(&m_Library) != 0) {
            m_Library = nullptr;
            CErrorLog::Write("Font: FreeType cannot start");
        }
        FcInit();
        // Lets fontconfig free its configuration at exit (leak checkers see it otherwise).
        std::atexit([] { FcFini(); });
    }
    FaceFile* Open(const std::string& path, int index);
    FaceFile* Match(const std::string& familyUtf8, bool bold, bool italic, bool ja);
    void BuildTable();

    FT_Library m_Library = nullptr;
    // Keyed by resolved path and index within the file. A null value records a face that failed to
    // open, so it is neither retried nor logged again.
    std::map<std::pair<std::string, int>, FaceFile*> m_Files;
    // Keyed by the CP932 name as requested, together with the two style flags; null results are
    // kept too.
    std::map<std::tuple<std::string, bool, bool>, FaceFile*> m_Resolved;
    std::map<uint32_t, FaceFile*> m_Fallbacks;
    // Searched from front to back, so the order is the preference.
    std::vector<FaceFile*> m_FallbackChain;
    // Kept apart from the chain itself, since a chain that came out empty must not be built again
    // for each letter.
    bool m_ChainBuilt = false;
    std::vector<uint32_t> m_Table;
};

FaceFile* Service::Open(const std::string& file, int index) {
    if (!m_Library) return nullptr;
    char real[PATH_MAX];
    // Links to one file lead to one key and thus one open face. When the path cannot be resolved,
    // it is used as given.
    std::string path = realpath(file.c_str(), real) ? std::string(real) : file;
    auto key = std::make_pair(path, index);
    auto it = m_Files.find(key);
    if (it != m_Files.end()) return it->second;
    FT_Face face = nullptr;
    // Bitmap-only faces are refused because drawing works on outlines. Such a face did open, so it
    // has to be released here.
    if (FT_New_Face(m_Library, path.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face)) {
        if (face) FT_Done_Face(face);
        CErrorLog::Write("Font: cannot open %s", path.c_str());
        m_Files[key] = nullptr;
        return nullptr;
    }
    // Glyph lookups pass Unicode code points, so the face must use its Unicode map.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto* f = new FaceFile();
    f->face = face;
    f->path = path;
    // Must stay above zero, since sizes and line positions are divided by it.
    f->upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    f->ascender = face->ascender;
    f->descender = face->descender;
    // The table belongs to the face and may be absent; then the zeros stay and the fallbacks below
    // fill in.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        f->winAscent = os2->usWinAscent;
        f->winDescent = os2->usWinDescent;
        f->strikePos = os2->yStrikeoutPosition;
        f->strikeSize = os2->yStrikeoutSize;
    }
    // The descender is negative but the Windows descent is positive, hence the sign change: 880
    // and -120 become 880 and 120.
    if (f->winAscent + f->winDescent <= 0) {
        f->winAscent = f->ascender;
        f->winDescent = -f->descender;
    }
    // With no usable metrics at all, the em is split 80 to 20: 1000 units give 800 above the
    // baseline and 200 below.
    if (f->winAscent + f->winDescent <= 0) {
        f->winAscent = f->upem * 8 / 10;
        f->winDescent = f->upem - f->winAscent;
    }
    // Without a stroke size in the font, the line sits a quarter em up and is a twentieth thick:
    // 250 and 50 for 1000 units.
    if (f->strikeSize <= 0) {
        f->strikePos = f->upem / 4;
        f->strikeSize = std::max(1, f->upem / 20);
    }
    f->isBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->isItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f->aliasFamily = face->family_name && IsAliasFamily(face->family_name);
    m_Files[key] = f;
    return f;
}

// Asks fontconfig for the nearest font and opens its file. An unknown family normally yields a
// substitute rather than nothing, so a result does not prove that the family is installed.
FaceFile* Service::Match(const std::string& familyUtf8, bool bold, bool italic, bool ja) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return nullptr;
    if (!familyUtf8.empty())
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    if (ja) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    // Both substitutions must run before the match, the configured rules first and then the
    // defaults for what is still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FaceFile* f = nullptr;
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        // The string belongs to the match, so the file has to be opened before the match is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            f = Open(reinterpret_cast<const char*>(file), index);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return f;
}

FaceFile* Service::Resolve(const std::string& faceCp932, bool bold, bool italic) {
    auto key = std::make_tuple(faceCp932, bold, italic);
    auto it = m_Resolved.find(key);
    if (it != m_Resolved.end()) return it->second;
    std::string utf8 = Cp932ToUtf8(faceCp932);
    std::string family = utf8;
    for (const FaceAlias& a : kFaceAliases)
        if (utf8 == a.windowsUtf8) family = a.family;
    FaceFile* f = Match(family, bold, italic, true);
    // Second try with no family at all, so that some Japanese outline font can still serve.
    if (!f) f = Match("", bold, italic, true);
    m_Resolved[key] = f;
    return f;
}

// Finds the first face in the chain that has the letter. The chain is built on the first miss,
// which spares programs whose main face covers their text.
FaceFile* Service::Fallback(uint32_t codepoint) {
    auto it = m_Fallbacks.find(codepoint);
    if (it != m_Fallbacks.end()) return it->second;
    if (!m_ChainBuilt) {
        m_ChainBuilt = true;
        // The Japanese faces first, then whatever fontconfig ranks for Japanese.
        for (const FaceAlias& a : kFaceAliases)
            if (FaceFile* f = Match(a.family, false, false, true)) m_FallbackChain.push_back(f);
        if (FcPattern* pat = FcPatternCreate()) {
            FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
            FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
            FcConfigSubstitute(nullptr, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult result;
            // The trim flag drops fonts that add no characters beyond those ranked before them.
            if (FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &result)) {
                for (int i = 0; i < set->nfont && m_FallbackChain.size() < 16; ++i) {
                    FcChar8* file = nullptr;
                    int index = 0;
                    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
                    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                    FaceFile* f = Open(reinterpret_cast<const char*>(file), index);
                    // Comparing pointers is enough, because Open returns the same object for the
                    // same file and index.
                    if (f && std::find(m_FallbackChain.begin(), m_FallbackChain.end(), f) == m_FallbackChain.end())
                        m_FallbackChain.push_back(f);
                }
                FcFontSetDestroy(set);
            }
            FcPatternDestroy(pat);
        }
    }
    FaceFile* found = nullptr;
    for (FaceFile* f : m_FallbackChain)
        if (FT_Get_Char_Index(f->face, codepoint) != 0) {
            found = f;
            break;
        }
    // A null is stored as well, so a letter that no face has costs one search of the chain.
    m_Fallbacks[codepoint] = found;
    return found;
}

// Fills the lookup table once; a table that is not empty counts as built.
void Service::BuildTable() {
    if (!m_Table.empty()) return;
    // Everything starts as '?', so invalid pairs, and all but ASCII if iconv lacks the conversion,
    // decode to a visible letter.
    m_Table.assign(65536, '?');
    for (uint32_t c = 0; c < 0x80; ++c) m_Table[c] = c;
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    auto convert = [&](const char* in, size_t n) -> uint32_t {
        char inBuf[2];
        std::memcpy(inBuf, in, n);
        char* src = inBuf;
        size_t srcLeft = n;
        unsigned char out[8];
        char* dst = reinterpret_cast<char*>(out);
        size_t dstLeft = sizeof out;
        // Clears any state left by the previous conversion, as the descriptor is reused for the
        // whole table.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Accepts exactly one code point from the whole input. Leftover bytes, or output other
        // than four bytes, count as unconvertible.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0 ||
            dstLeft != 4)
            return '?';
        // Put together from little-endian bytes by hand, so the result does not depend on the
        // machine's byte order.
        return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    };
    for (uint32_t c = 0x80; c < 0x100; ++c) {
        // Lead bytes keep their '?', which is what a lone lead byte at the end of a text turns
        // into.
        if (IsLead(static_cast<unsigned char>(c))) continue;
        char b = static_cast<char>(c);
        m_Table[c] = convert(&b, 1);
    }
    for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLead(static_cast<unsigned char>(lead))) continue;
        // Gaps within this range, such as 0x7F, need no test of their own: iconv refuses them and
        // the entry becomes '?'.
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
            char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            m_Table[(lead << 8) | trail] = convert(b, 2);
        }
    }
    iconv_close(cd);
}

// The letters of a CP932 text as code points; a lone lead byte at the end is
// a one-byte letter.
void DecodeCp932(Service& s, std::string_view text, std::vector<uint32_t>& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte takes the next byte with it even if the pair is invalid, which gives one
        // '?'. The bytes 41 82 A0 82 decode to 'A', U+3042 and '?'.
        if (IsLead(c) && i + 1 < text.size()) {
            out.push_back(s.Codepoint(c, static_cast<unsigned char>(text[i + 1])));
            i += 2;
        } else {
            out.push_back(s.Codepoint(0, c));
            ++i;
        }
    }
}

// For values from zero up this rounds to nearest, halves upward: 7 / 2 becomes (7 + 1) / 2 = 4.
// The divisor must be positive. The 64-bit numerator leaves room for products such as height * 64
// * units per em.
int RoundDiv(int64_t num, int64_t den) { return static_cast<int>((num + den / 2) / den); }

}  // namespace

// Settled by Create and not changed afterwards. The face is borrowed from the service, so dropping
// a font closes nothing.
struct Font::Impl {
    FaceFile* file = nullptr;
    int height = 1;
    int ascent = 1;
    FT_F26Dot6 em = 64;
    bool synthBold = false;
    bool synthItalic = false;
    bool underline = false;
    bool strikeOut = false;
    FT_Pos boldStrength = 0;  // 26.6
    int boldAdvance = 0;      // extra whole pixels per letter

    // The face that draws a letter, and its glyph index there.
    FaceFile* FaceFor(Service& s, uint32_t cp, FT_UInt& glyph) const {
        // Glyph 0 means the face lacks the letter. Control codes below 0x20 skip the fallback
        // search, and a letter found nowhere stays with the main face as its glyph 0.
        glyph = FT_Get_Char_Index(file->face, cp);
        if (glyph != 0 || cp < 0x20) return file;
        if (FaceFile* fb = s.Fallback(cp)) {
            glyph = FT_Get_Char_Index(fb->face, cp);
            return fb;
        }
        return file;
    }

    // Sets the size first, which DrawCoverage relies on when it loads the glyph right after.
    int Advance(FaceFile* f, FT_UInt glyph) const {
        f->SetEm(em);
        FT_Fixed adv = 0;
        if (FT_Get_Advance(f->face, glyph, FT_LOAD_NO_HINTING, &adv) != 0) return 0;
        // The advance is 16.16, and adding 0x8000 rounds it to a whole pixel: 12.5 is 0xC8000,
        // plus 0x8000 gives 0xD0000, so 13. Measuring and drawing both use this value, so their
        // widths agree.
        return static_cast<int>((adv + 0x8000) >> 16) + boldAdvance;
    }
};

Font::Font() = default;
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

bool Font::Create(const FontSpec& spec) {
    // Dropped before anything can fail, so a failed Create leaves an empty font, not the former
    // one.
    m_Impl.reset();
    Service& s = Service::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    FaceFile* f = s.Resolve(spec.face, spec.bold, spec.italic);
    if (!f) return false;
    auto impl = std::make_unique<Impl>();
    impl->file = f;
    // A height of zero or less becomes 1.
    int h = std::clamp(spec.height, 1, kMaxFontHeight);
    impl->height = h;
    if (f->aliasFamily) {
        // The stand-ins for the Windows faces: em = cell height, as there.
        impl->em = static_cast<FT_F26Dot6>(h) * 64;
        int cell = f->ascender - f->descender;
        // The baseline divides the cell as the face's own metrics do: height 24 with 880 and -120
        // gives (24 * 880 + 500) / 1000 = 21.
        impl->ascent = cell > 0 ? RoundDiv(static_cast<int64_t>(h) * f->ascender, cell) : h * 8 / 10;
    } else {
        // GDI's rule for a positive height: the Windows ascent plus descent fill the cell.
        int cell = f->winAscent + f->winDescent;
        // With height 24, 1000 units per em, Windows ascent 900 and descent 300, em is 24 * 64 *
        // 1000 / 1200 = 1280, or 20 pixels, and the ascent is 18.
        impl->em = std::max<FT_F26Dot6>(1, RoundDiv(static_cast<int64_t>(h) * 64 * f->upem, cell));
        impl->ascent = RoundDiv(static_cast<int64_t>(h) * f->winAscent, cell);
    }
    // Unusual metrics could otherwise put the baseline outside the cell.
    impl->ascent = std::clamp(impl->ascent, 0, h);
    // Styles are imitated only where the matched face lacks them, or a bold face would be
    // thickened twice.
    impl->synthBold = spec.bold && !f->isBold;
    impl->synthItalic = spec.italic && !f->isItalic;
    impl->underline = spec.underline;
    impl->strikeOut = spec.strikeOut;
    if (impl->synthBold) {
        // At least one pixel, else em / 24. An em of 4800 (75 pixels) gives strength 200, and (200
        // + 32) >> 6 adds 3 pixels to each advance.
        impl->boldStrength = std::max<FT_Pos>(64, impl->em / 24);
        impl->boldAdvance = static_cast<int>((impl->boldStrength + 32) >> 6);
    }
    m_Impl = std::move(impl);
    return true;
}

int Font::Height() const { return m_Impl ? m_Impl->height : 0; }
int Font::Ascent() const { return m_Impl ? m_Impl->ascent : 0; }
std::string Font::FilePath() const { return m_Impl ? m_Impl->file->path : std::string(); }

// An empty text has width 0 but still the font's height; both are 0 only without a created font.
void Font::TextExtent(std::string_view cp932, int& width, int& height) const {
    width = 0;
    height = 0;
    if (!m_Impl) return;
    Service& s = Service::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<uint32_t> letters;
    DecodeCp932(s, cp932, letters);
    // Summed in 64 bits and capped at the end, so a very long text cannot overflow the int result.
    int64_t w = 0;
    for (uint32_t cp : letters) {
        FT_UInt glyph = 0;
        FaceFile* f = m_Impl->FaceFor(s, cp, glyph);
        w += m_Impl->Advance(f, glyph);
    }
    width = static_cast<int>(std::min<int64_t>(w, INT_MAX));
    height = m_Impl->height;
}

// The point x, y is the top left of the text cell and may lie outside the buffer, as all writes
// are clipped. Each of the height rows must hold at least width * 4 bytes.
void Font::DrawCoverage(uint8_t* pixels, int width, int height, int pitchBytes, int x, int y,
                        std::string_view cp932) const {
    if (!m_Impl || !pixels || width <= 0 || height <= 0) return;
    Service& s = Service::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Impl& m = *m_Impl;
    std::vector<uint32_t> letters;
    DecodeCp932(s, cp932, letters);

    // Fills a rectangle's blue byte (0 clears the pixel), clipped to the buffer.
    auto fill = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t blue) {
        // The corners are 64-bit so that position plus extent cannot overflow. A rectangle wholly
        // outside ends up with no rows or columns.
        x0 = std::max<int64_t>(x0, 0);
        y0 = std::max<int64_t>(y0, 0);
        x1 = std::min<int64_t>(x1, width);
        y1 = std::min<int64_t>(y1, height);
        for (int64_t r = y0; r < y1; ++r) {
            uint8_t* p = pixels + r * pitchBytes + x0 * 4;
            for (int64_t c = x0; c < x1; ++c, p += 4) {
                p[0] = blue;
                p[1] = p[2] = p[3] = 0;
            }
        }
    };

    // First the opaque background over the extent box.
    int64_t extent = 0;
    // Keeps each letter's face and glyph, so the drawing pass need not look them up again.
    std::vector<std::pair<FaceFile*, FT_UInt>> glyphs;
    glyphs.reserve(letters.size());
    for (uint32_t cp : letters) {
        FT_UInt g = 0;
        FaceFile* f = m.FaceFor(s, cp, g);
        glyphs.emplace_back(f, g);
        extent += m.Advance(f, g);
    }
    // Cleared in one go before any letter is drawn; clearing letter by letter would wipe the parts
    // that reach into a neighbour's box.
    fill(x, y, x + extent, static_cast<int64_t>(y) + m.height, 0);

    const int64_t baseline = static_cast<int64_t>(y) + m.ascent;
    int64_t pen = x;
    for (auto [f, g] : glyphs) {
        // Also called for its side effect: it sets the shared face to this font's size, which the
        // previous letter's face says nothing about.
        int advance = m.Advance(f, g);
        if (pen >= width) break;
        FT_Face face = f->face;
        // Embedded bitmaps are excluded because thickening and slanting need an outline. A glyph
        // that fails to load draws nothing but still moves the pen.
        if (FT_Load_Glyph(face, g, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline* outline = &face->glyph->outline;
            if (m.synthBold) FT_Outline_EmboldenXY(outline, m.boldStrength, m.boldStrength);
            if (m.synthItalic) {
                // Shifts a point right by 0x366A / 0x10000, about 0.21, of its height: 20 pixels
                // up moves some 4.25 pixels, while the baseline stays put.
                FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};
                FT_Outline_Transform(outline, &shear);
            }
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = face->glyph->bitmap;
                int64_t left = pen + face->glyph->bitmap_left;
                // The bitmap's top counts upward from the baseline but rows count downward:
                // baseline 21 and top 18 start at row 3.
                int64_t top = baseline - face->glyph->bitmap_top;
                for (unsigned r = 0; r < bm.rows; ++r) {
                    int64_t ty = top + r;
                    if (ty < 0 || ty >= height) continue;
                    const unsigned char* src = bm.buffer + static_cast<int64_t>(r) * bm.pitch;
                    uint8_t* row = pixels + ty * pitchBytes;
                    for (unsigned c = 0; c < bm.width; ++c) {
                        int64_t tx = left + c;
                        if (tx < 0 || tx >= width) continue;
                        uint8_t* p = row + tx * 4;
                        // Letters that overlap keep the stronger coverage.
                        if (src[c] > p[0]) p[0] = src[c];
                        p[1] = p[2] = p[3] = 0;
                    }
                }
            }
        }
        pen += advance;
    }

    // Underline and strike-out run along the whole extent.
    const FaceFile& pf = *m.file;
    // Font units to whole pixels: 50 units at em 1536 and 1000 units per em are 76800 / 64000,
    // rounded to 1. The main face decides, even when letters came from a fallback, so the line
    // stays even.
    auto scale = [&](int units) { return RoundDiv(static_cast<int64_t>(units) * m.em, 64LL * pf.upem); };
    if (m.underline) {
        int thick = std::max(1, scale(pf.face->underline_thickness));
        // FreeType gives the middle of the underline, negative below the baseline; subtracting
        // moves down, and half the thickness leads back up to the top edge.
        int64_t top = baseline - scale(pf.face->underline_position) - thick / 2;
        // Keeps the line inside the cell: with y 0, height 24 and thickness 1, the top is at most
        // row 23.
        top = std::min<int64_t>(top, static_cast<int64_t>(y) + m.height - thick);
        fill(x, top, x + extent, top + thick, 255);
    }
    if (m.strikeOut) {
        int thick = std::max(1, scale(pf.strikeSize));
        // This position is the top edge of the stroke, so no half thickness is taken off: 250
        // units at em 1536 and 1000 per em are 6 pixels above the baseline.
        int64_t top = baseline - scale(pf.strikePos);
        fill(x, top, x + extent, top + thick, 255);
    }
}

std::vector<std::string> ListFontFaces() {
    std::vector<std::string> names;
    for (const FaceAlias& a : kFaceAliases) names.push_back(Utf8ToCp932(a.windowsUtf8));
    Service& s = Service::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    if (pat && os) {
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        if (FcFontSet* set = FcFontList(nullptr, pat, os)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* chosen = nullptr;
                FcChar8* family = nullptr;
                // A font can carry its name in several languages. The one tagged Japanese wins,
                // otherwise the first is taken.
                for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
                    if (!chosen) chosen = family;
                    FcChar8* lang = nullptr;
                    if (FcPatternGetString(set->fonts[i], FC_FAMILYLANG, k, &lang) == FcResultMatch &&
                        std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0) {
                        chosen = family;
                        break;
                    }
                }
                std::string cp932;
                // Names that cannot be converted to CP932 are left out, since they could not be
                // passed to Create.
                if (chosen && Utf8ToCp932(reinterpret_cast<const char*>(chosen), cp932) && !cp932.empty())
                    names.push_back(cp932);
            }
            FcFontSetDestroy(set);
        }
    }
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    // Sorting comes first because unique drops only neighbouring duplicates, such as several
    // styles of one family. The order is by CP932 bytes.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace vld
