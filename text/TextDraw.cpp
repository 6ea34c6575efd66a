/*
 * Turns a styled run of letters into pixels in a target surface, and measures the room it needs.
 * DrawRun looks in the cache first; on a miss it measures, makes sure the work surfaces are large
 * enough, renders glyph coverage, reduces that to alpha, stamps shadow and outline, lays the
 * letters on top, then copies the result out and stores it. The four work surfaces are members
 * reused from run to run, so each run clears its area before composing. Draw adds ruby by calling
 * DrawRun again with a smaller style, and Measure follows the same layout so sizes agree with what
 * is drawn.
 */
#include "text/TextDraw.h"

#include <algorithm>
#include <functional>

#include "platform/Blit.h"
#include "platform/ErrorLog.h"
#include "platform/Font.h"
#include "text/FontSet.h"

static_assert(kMaxLetterSize == ZTextDraw::kMaxWorkSide, "letters are capped at the work surface's side");
static_assert(vld::kMaxFontHeight >= 4 * kMaxLetterSize, "the largest letter renders whole at 4x");

namespace {

// A run image cache this size holds a few pages of outlined letters.
constexpr size_t kCacheMaxBytes = 16u << 20;
// A second limit beside the byte limit, so that many tiny images cannot grow the list and index
// without bound.
constexpr size_t kCacheMaxEntries = 4096;

// 0x00BBGGRR as a pixel's colour bytes (0x00RRGGBB).
constexpr uint32_t ColourToPixel(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Values other than 1 and 2 fall back to 1x, so an out-of-range quality still gives a usable
// divisor.
int QualityScale(int32_t quality) { return quality == 2 ? 4 : quality == 1 ? 2 : 1; }

// A shadow at offset (0, 0) would lie exactly under the letters, so it does not count as an edge
// and the edge surface is left out.
bool HasEdge(const ZLetterStyle& s) { return (s.m_Shadow && (s.m_ShadowX != 0 || s.m_ShadowY != 0)) || s.m_Outline; }

// The fields ZLetterStyle::IsSame compares, hashed.
size_t StyleHash(const ZLetterStyle& s) {
    size_t h = std::hash<std::string>()(s.m_Text);
    // Each step depends on the hash so far, so equal values in different fields, such as swapped
    // letter and edge colours, normally give different results.
    auto mix = [&h](uint64_t v) { h ^= std::hash<uint64_t>()(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(s.m_Colour);
    mix(s.m_EdgeColour);
    mix(s.m_GradientColour);
    mix(static_cast<uint32_t>(s.m_Size));
    mix(static_cast<uint32_t>(s.m_Font));
    mix(static_cast<uint32_t>(s.m_Quality));
    // Each flag has its own bit, so two different sets of flags cannot mix in the same value.
    mix((s.m_Bold ? 1u : 0u) | (s.m_Italic ? 2u : 0u) | (s.m_Underline ? 4u : 0u) | (s.m_StrikeOut ? 8u : 0u) |
        (s.m_Gradient ? 16u : 0u) | (s.m_Shadow ? 32u : 0u) | (s.m_Outline ? 64u : 0u));
    mix((static_cast<uint64_t>(static_cast<uint32_t>(s.m_ShadowX)) << 32) | static_cast<uint32_t>(s.m_ShadowY));
    for (const std::string& r : s.m_Ruby) mix(std::hash<std::string>()(r));
    return h;
}

// Shared body of both compositions; edges null for the letters alone.
void Compose(CSurface32& letters, CSurface32* edges, const CSurface32& glyphs, int32_t width, int32_t height,
             int32_t quality, uint32_t colour, uint32_t edgeColour, const uint32_t* gradient, int32_t size,
             int32_t runHeight) {
    const int q = QualityScale(quality);
    width = std::min(width, letters.Width());
    height = std::min(height, letters.Height());
    if (edges) {
        width = std::min(width, edges->Width());
        height = std::min(height, edges->Height());
    }
    // Only letter pixels whose whole block lies on the glyph surface.
    width = std::min(width, glyphs.Width() / q);
    height = std::min(height, glyphs.Height() / q);
    const uint32_t edgePixel = ColourToPixel(edgeColour);
    // Dividing by the q * q samples of a block: a fully covered 4x block sums to 16 * 255 = 4080,
    // and 4080 >> 4 is 255; a 2x block gives 1020 >> 2, also 255. Full coverage therefore stays
    // fully opaque at each scale.
    const int shift = q == 4 ? 4 : q == 2 ? 2 : 0;
    for (int32_t r = 0; r < height; ++r) {
        uint32_t rowColour = gradient ? ZTextDraw::GradientRowColour(colour, *gradient, size, runHeight, r) : colour;
        const uint32_t rowPixel = ColourToPixel(rowColour);
        uint32_t* out = letters.Row(r);
        uint32_t* edgeOut = edges ? edges->Row(r) : nullptr;
        for (int32_t c = 0; c < width; ++c) {
            uint32_t sum = 0;
            for (int dy = 0; dy < q; ++dy) {
                const uint32_t* g = glyphs.Row(r * q + dy) + c * q;
                for (int dx = 0; dx < q; ++dx) sum += g[dx] & 0xFF;
            }
            const uint32_t alpha = sum >> shift;
            // The colour is written even where alpha is 0; CopyClipped skips such pixels, so it
            // does not show.
            out[c] = (alpha << 24) | rowPixel;
            if (edgeOut) edgeOut[c] = (alpha << 24) | edgePixel;
        }
    }
}

}  // namespace

ZTextDraw::ZTextDraw(ZZftFile* fonts) : m_Fonts(fonts) {
    m_Output.SetHasAlpha(true);
    // Gives the work surfaces a first size of 50 x 50 through the usual rounding.
    CheckWorkSize(1, 1);
}

namespace {
ZTextDraw* g_Installed = nullptr;
}

ZTextDraw::~ZTextDraw() {
    // Unregisters only what still points here; if another renderer was installed later, its
    // registration must survive this one's end.
    if (GetLetterMeasurer() == this) SetLetterMeasurer(nullptr);
    if (g_Installed == this) g_Installed = nullptr;
}

void DrawLetterStyle(const ZLetterStyle& style, CSurface32& target) {
    if (g_Installed) {
        g_Installed->Draw(style, target);
        return;
    }
    // Built on the first call made with no renderer installed, and then kept, so its cache serves
    // later calls too.
    static ZTextDraw builtIn;
    builtIn.Draw(style, target);
}

// The engine-wide set is looked up at each use rather than stored, so a renderer built with null
// does not touch FontSet() in its constructor.
ZZftFile& ZTextDraw::_under_Fonts() const { return m_Fonts ? *m_Fonts : FontSet(); }

void ZTextDraw::InstallAsMeasurer() {
    // Both registrations are made together so that layout and drawing use the same renderer and
    // fonts. The object must outlive its use; the destructor undoes both.
    SetLetterMeasurer(this);
    g_Installed = this;
}

// Room is added only to the right and below, as the run's origin stays at (0, 0); the parts of a
// shadow or outline that fall left of or above it are clipped. A 20 x 24 run with an outline and a
// shadow at (3, -2) becomes 24 x 25. The inputs are taken by value, so a caller may pass the same
// variables as outputs.
void ZTextDraw::EffectMargin(const ZLetterStyle& style, int32_t width, int32_t height, int32_t& outWidth,
                             int32_t& outHeight) {
    outWidth = width;
    outHeight = height;
    if (style.m_Shadow) {
        if (style.m_ShadowX > 0) outWidth += style.m_ShadowX;
        if (style.m_ShadowY > 0) outHeight += style.m_ShadowY;
    }
    if (style.m_Outline) {
        outWidth += 1;
        outHeight += 1;
    }
}

bool ZTextDraw::CheckWorkSize(int32_t width, int32_t height) {
    if (m_WorkWidth >= width && m_WorkHeight >= height) return true;
    // Rounds to the next multiple of 50 above the request, so 49 gives 50 and 50 gives 100, which
    // spares a new allocation for each slightly larger run. The 64-bit type keeps the rounding
    // from overflowing before the cap is tested.
    const int64_t w = (static_cast<int64_t>(std::max(width, 0)) / 50 + 1) * 50;
    const int64_t h = (static_cast<int64_t>(std::max(height, 0)) / 50 + 1) * 50;
    CSurface32 letters, edges, glyphs, output;
    bool ok = w <= kMaxWorkSide && h <= kMaxWorkSide;
    ok = ok && letters.Create(static_cast<int>(w), static_cast<int>(h)) &&
         edges.Create(static_cast<int>(w), static_cast<int>(h)) &&
         glyphs.Create(static_cast<int>(w * 4), static_cast<int>(h * 4)) &&
         output.Create(static_cast<int>(w), static_cast<int>(h));
    if (!ok) {
        // Keep the surfaces we have; the run that asked is skipped.
        CErrorLog::Write("ZTextDraw::CheckWorkSize %lld %lld", static_cast<long long>(w), static_cast<long long>(h));
        return false;
    }
    output.SetHasAlpha(true);
    // The members change only once all four surfaces exist, so their sizes and the recorded work
    // size stay in step.
    m_Letters = std::move(letters);
    m_Edges = std::move(edges);
    m_Glyphs = std::move(glyphs);
    m_Output = std::move(output);
    m_WorkWidth = static_cast<int32_t>(w);
    m_WorkHeight = static_cast<int32_t>(h);
    return true;
}

void ZTextDraw::_under_RubyStyle(const ZLetterStyle& style, ZLetterStyle& ruby) const {
    ruby = style;
    // A letter of size 24 gets ruby of size 11. The size is clamped before halving, so ruby
    // follows the size the letter is really drawn at.
    ruby.m_Size = ClampLetterSize(style.m_Size) / 2 - 1;
    ruby.m_Gradient = false;
    // The ruby list is part of the cache key; emptying it lets the same ruby text above different
    // letters share one image.
    ruby.m_Ruby.clear();
}

// Ruby pieces stand side by side, so widths add up while the height is that of the tallest. On
// return the ruby style still holds the last piece's text; a caller that draws with it must set
// m_Text for each piece.
void ZTextDraw::_under_MeasureRuby(const ZLetterStyle& style, ZLetterStyle& ruby, int32_t& width,
                                   int32_t& height) {
    _under_RubyStyle(style, ruby);
    width = 0;
    height = 0;
    for (const std::string& text : style.m_Ruby) {
        ruby.m_Text = text;
        int32_t w, h, kind, mw, mh;
        _under_Fonts().MeasureText(ruby, w, h, kind);
        EffectMargin(ruby, w, h, mw, mh);
        width += mw;
        height = std::max(height, mh);
    }
}

void ZTextDraw::Measure(const ZLetterStyle& style, int32_t& width, int32_t& height) {
    int32_t w, h, kind;
    _under_Fonts().MeasureText(style, w, h, kind);
    EffectMargin(style, w, h, width, height);
    if (style.m_Ruby.empty()) return;
    ZLetterStyle ruby;
    int32_t rubyWidth, rubyHeight;
    _under_MeasureRuby(style, ruby, rubyWidth, rubyHeight);
    // Must match the layout in Draw: the wider of letter and ruby, with the ruby's height stacked
    // above the letter.
    width = std::max(width, rubyWidth);
    height += rubyHeight;
}

void ZTextDraw::Draw(const ZLetterStyle& style, CSurface32& target) {
    if (style.m_Ruby.empty()) {
        DrawRun(0, 0, style, target);
        return;
    }
    int32_t w, h, kind;
    _under_Fonts().MeasureText(style, w, h, kind);
    EffectMargin(style, w, h, w, h);
    ZLetterStyle ruby;
    int32_t rubyWidth, rubyHeight;
    _under_MeasureRuby(style, ruby, rubyWidth, rubyHeight);
    const int32_t whole = std::max(w, rubyWidth);
    const int32_t n = static_cast<int32_t>(style.m_Ruby.size());
    // Ruby wider than the letter centres the letter under it: 60 over 40 puts the letter at x =
    // 10.
    DrawRun(rubyWidth > w ? (rubyWidth - w) / 2 : 0, rubyHeight, style, target);
    // Each piece gets an equal slot of the whole width, and the spare width is split over both
    // sides of each slot. For a letter 40 wide with two pieces of 10, the gap is (40 - 20) / 4 =
    // 5, so they start at 5 and 25. The divisor is not zero, since an empty ruby list returned
    // earlier.
    const int32_t gap = w >= rubyWidth ? (whole - rubyWidth) / (2 * n) : 0;
    for (int32_t i = 0; i < n; ++i) {
        ruby.m_Text = style.m_Ruby[i];
        DrawRun(static_cast<int32_t>(static_cast<int64_t>(i) * whole / n) + gap, 0, ruby, target);
    }
}

void ZTextDraw::DrawRun(int32_t x, int32_t y, const ZLetterStyle& style, CSurface32& target) {
    ZZftFile& fonts = _under_Fonts();
    // Cached images belong to the font set's state when they were rendered. This test has to come
    // before the lookup, or a run could be drawn from images of the earlier state.
    if (fonts.Generation() != m_CacheGeneration) {
        ClearCache();
        m_CacheGeneration = fonts.Generation();
    }
    if (const CSurface32* cached = _under_FindCached(style)) {
        BltCopy(target, x, y, *cached);
        return;
    }

    int32_t w, h, kind, W, H;
    fonts.MeasureText(style, w, h, kind);
    EffectMargin(style, w, h, W, H);
    // Must come before any work surface is touched; a run too large for them is skipped and not
    // cached.
    if (!CheckWorkSize(W, H)) return;
    if (kind == 1) {
        // A picture glyph is drawn as it is, without effects.
        fonts.DrawBitmapText(target, style, x, y);
        return;
    }
    if (W <= 0 || H <= 0) return;
    const uint32_t* gradient = style.m_Gradient ? &style.m_GradientColour : nullptr;
    const int q = QualityScale(style.m_Quality);
    // Clear what this run reads: one pixel past the run for the stamps at -1.
    const VRect used{0, 0, W + 1, H + 1};
    m_Letters.Clear(used);
    m_Output.Clear(used);
    m_Glyphs.Clear(VRect{0, 0, W * q, H * q});
    int32_t gw, gh;
    fonts.DrawText(m_Glyphs, style, gw, gh);
    // The gradient below gets this clamped size and the bare height h, not H, so the band is
    // centred on the letters and does not shift with the effect margins.
    const int32_t size = ClampLetterSize(style.m_Size);
    const VRect out{0, 0, W, H};
    if (HasEdge(style)) {
        // A stamp at a negative offset reads that far past the run.
        const int32_t padX = 1 + std::max(0, -style.m_ShadowX), padY = 1 + std::max(0, -style.m_ShadowY);
        m_Edges.Clear(VRect{0, 0, W + std::min(padX, m_WorkWidth), H + std::min(padY, m_WorkHeight)});
        ComposeGlyphsEdge(m_Letters, m_Edges, m_Glyphs, W, H, style.m_Quality, style.m_Colour, style.m_EdgeColour,
                          gradient, size, h);
        const int32_t sx = style.m_ShadowX, sy = style.m_ShadowY;
        const bool shadow = style.m_Shadow && (sx != 0 || sy != 0);
        if (style.m_Outline) {
            // Four stamps one pixel off each way make the outline. The centre is left out as the
            // letters cover it later, whereas the shadow below also stamps its own centre, because
            // nothing is sure to cover that.
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) CopyClipped(m_Output, m_Edges, dx, dy, out);
            if (shadow)
                for (auto [dx, dy] : {std::pair{sx - 1, sy}, {sx + 1, sy}, {sx, sy - 1}, {sx, sy + 1}, {sx, sy}})
                    CopyClipped(m_Output, m_Edges, dx, dy, out);
        } else if (shadow) {
            CopyClipped(m_Output, m_Edges, sx, sy, out);
        }
    } else {
        ComposeGlyphs(m_Letters, m_Glyphs, W, H, style.m_Quality, style.m_Colour, gradient, size, h);
    }
    // Letters go last so that they lie over the outline and the shadow.
    CopyClipped(m_Output, m_Letters, 0, 0, out);
    BltOptions opt;
    opt.source = &out;
    BltCopy(target, x, y, m_Output, opt);
    _under_StoreCached(style, W, H);
}

// The blend runs over a band of 80% of the smaller of size and run height, centred in the run,
// with plain colours above and below. For size 20 and height 30 the band is 16 rows from row 7:
// rows up to 7 take the first colour, rows from 23 the second, and row 15 is half of each. When
// the band rounds to 0, the two early returns cover every row, so the division by it is not
// reached.
uint32_t ZTextDraw::GradientRowColour(uint32_t colour, uint32_t gradient, int32_t size, int32_t runHeight,
                                      int32_t row) {
    const int32_t s = std::min(size, runHeight);
    const int32_t band = 8 * s / 10;
    const int32_t top = (runHeight - band) / 2;
    if (row <= top) return colour;
    if (row >= top + band) return gradient;
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int64_t a = (colour >> shift) & 0xFF, b = (gradient >> shift) & 0xFF;
        const int64_t v = (a * (top + band - row) + b * (row - top)) / band;
        result |= static_cast<uint32_t>(v) << shift;
    }
    return result;
}

void ZTextDraw::ComposeGlyphs(CSurface32& letters, const CSurface32& glyphs, int32_t width, int32_t height,
                              int32_t quality, uint32_t colour, const uint32_t* gradient, int32_t size,
                              int32_t runHeight) {
    Compose(letters, nullptr, glyphs, width, height, quality, colour, 0, gradient, size, runHeight);
}

void ZTextDraw::ComposeGlyphsEdge(CSurface32& letters, CSurface32& edges, const CSurface32& glyphs,
                                  int32_t width, int32_t height, int32_t quality, uint32_t colour,
                                  uint32_t edgeColour, const uint32_t* gradient, int32_t size,
                                  int32_t runHeight) {
    Compose(letters, &edges, glyphs, width, height, quality, colour, edgeColour, gradient, size, runHeight);
}

bool ZTextDraw::ClipBlitRect(int32_t& x, int32_t& y, VRect& src, const VRect& clip) {
    const VRect dst = VRect{x, y, x + src.Width(), y + src.Height()}.Intersect(clip);
    if (dst.IsEmpty()) return false;
    // Uses the old x and y, so it must run before they are overwritten. A source 10 wide placed at
    // x = -3 with a clip from 0 keeps source columns 3 to 10 and moves x to 0. When nothing is
    // left, the arguments stay unchanged.
    src = VRect{src.left + dst.left - x, src.top + dst.top - y, src.left + dst.right - x, src.top + dst.bottom - y};
    x = dst.left;
    y = dst.top;
    return true;
}

void ZTextDraw::CopyClipped(CSurface32& target, const CSurface32& source, int32_t x, int32_t y,
                            const VRect& clip) {
    VRect src = source.Rect();
    // Cutting to the target as well as the clip keeps the row pointers below within both surfaces.
    if (!ClipBlitRect(x, y, src, clip.Intersect(target.Rect()))) return;
    for (int32_t r = 0; r < src.Height(); ++r) {
        const uint32_t* s = source.Row(src.top + r) + src.left;
        uint32_t* d = target.Row(y + r) + x;
        for (int32_t c = 0; c < src.Width(); ++c) {
            const uint32_t sp = s[c];
            const uint32_t sa = sp >> 24;
            if (sa == 0) continue;
            const uint32_t dp = d[c];
            // The weight left to the target pixel under the source. It is 0 both for an opaque
            // source and for an empty target, and in either case the source pixel is copied whole.
            const uint32_t t = ((dp >> 24) * (255 - sa) + 255) >> 8;
            if (t == 0) {
                d[c] = sp;
                continue;
            }
            // The colours are not premultiplied, so they are averaged by weight. Source 200 at
            // alpha 128 over an opaque 100 gives t = 127 and u = 255, hence (200 * 128 + 100 *
            // 127) / 255 = 150. A zero sa was skipped above, so u is not 0.
            const uint32_t u = sa + t;
            uint32_t result = std::min<uint32_t>(u, 255) << 24;
            for (int shift = 0; shift < 24; shift += 8)
                result |= (((sp >> shift) & 0xFF) * sa + ((dp >> shift) & 0xFF) * t) / u << shift;
            d[c] = result;
        }
    }
}

void ZTextDraw::CombineAlpha(CSurface32& target, const CSurface32& mask, int32_t x, int32_t y, const VRect& clip) {
    const VRect overlap = target.Rect().Intersect(clip).Intersect(VRect{x, y, x + mask.Width(), y + mask.Height()});
    if (overlap.IsEmpty()) {
        target.Clear();
        return;
    }
    for (int32_t r = overlap.top; r < overlap.bottom; ++r) {
        uint32_t* d = target.Row(r);
        // Shifted back by x so that the mask can be indexed with the target's column.
        const uint32_t* m = mask.Row(r - y) - x;
        for (int32_t c = overlap.left; c < overlap.right; ++c) {
            const uint32_t ma = m[c] >> 24;
            if (ma == 255) continue;
            // Adding 255 before the shift keeps full alpha exact: 255 with a mask of 128 gives
            // 128. The colour bytes are kept.
            const uint32_t a = ma == 0 ? 0 : (((d[c] >> 24) * ma + 255) >> 8);
            d[c] = (d[c] & 0x00FFFFFFu) | (a << 24);
        }
    }
    const int32_t w = target.Width(), h = target.Height();
    // The area around the overlap is cleared as four strips that do not overlap: full-width ones
    // above and below, then left and right between them.
    target.Clear(VRect{0, 0, w, overlap.top});
    target.Clear(VRect{0, overlap.bottom, w, h});
    target.Clear(VRect{0, overlap.top, overlap.left, overlap.bottom});
    target.Clear(VRect{overlap.right, overlap.top, w, overlap.bottom});
}

void ZTextDraw::SetCacheEnabled(bool on) {
    m_CacheEnabled = on;
    if (!on) ClearCache();
}

void ZTextDraw::ClearCache() {
    // The index holds iterators into the list, and the byte count is the sum of its images, so the
    // three must be reset together.
    m_CacheOrder.clear();
    m_CacheIndex.clear();
    m_CacheBytes = 0;
}

// Different styles can share a hash, so each candidate is compared in full. The returned image
// belongs to the cache and is good until its entry is evicted or the cache is cleared; use it
// before storing another run.
const CSurface32* ZTextDraw::_under_FindCached(const ZLetterStyle& style) {
    if (!m_CacheEnabled) return nullptr;
    auto range = m_CacheIndex.equal_range(StyleHash(style));
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->style.IsSame(style)) {
            // Splicing moves the entry to the front without copying its image, and the iterators
            // in the index stay valid.
            m_CacheOrder.splice(m_CacheOrder.begin(), m_CacheOrder, it->second);
            return &it->second->image;
        }
    }
    return nullptr;
}

void ZTextDraw::_under_StoreCached(const ZLetterStyle& style, int32_t width, int32_t height) {
    if (!m_CacheEnabled) return;
    CacheEntry entry;
    entry.style = style;
    // The position is not part of the key: StyleHash does not read it, and DrawRun takes its own x
    // and y.
    entry.style.m_X = entry.style.m_Y = 0;
    // A failed allocation only costs the caching, as the run has already been drawn.
    if (!entry.image.Create(width, height)) return;
    entry.image.SetHasAlpha(true);
    const VRect src{0, 0, width, height};
    BltOptions opt;
    opt.source = &src;
    BltCopy(entry.image, 0, 0, m_Output, opt);
    const size_t hash = StyleHash(style);
    m_CacheBytes += entry.image.ByteSize();
    m_CacheOrder.push_front(std::move(entry));
    m_CacheIndex.emplace(hash, m_CacheOrder.begin());
    // Drops the least recently used entries from the back until both limits hold. The newest entry
    // stays even if it alone exceeds the byte limit.
    while (m_CacheOrder.size() > 1 && (m_CacheBytes > kCacheMaxBytes || m_CacheOrder.size() > kCacheMaxEntries)) {
        auto last = std::prev(m_CacheOrder.end());
        auto range = m_CacheIndex.equal_range(StyleHash(last->style));
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == last) {
                // Entries with equal hashes share a range, so the one pointing at this very entry
                // is removed. This must happen before pop_back, which would leave its iterator
                // dangling.
                m_CacheIndex.erase(it);
                break;
            }
        m_CacheBytes -= last->image.ByteSize();
        m_CacheOrder.pop_back();
    }
}
