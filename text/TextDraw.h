// ZTextDraw: measures and draws one run of letters (a ZLetterStyle with its
// text) into a 32-bit surface. The font set renders the glyphs at 1x, 2x or
// 4x the letter size (the style's quality); blocks of glyph pixels are
// averaged into alpha, coloured with the letter colour or a vertical
// gradient, and an outline and a drop shadow are stamped in the edge colour.
// Ruby is drawn above the letter at a smaller size.
//
// Every finished run image is kept in a small cache keyed by the run's style
// (ZLetterStyle::IsSame), so a page drawn again, or the same letter in the
// same style, is a copy instead of a new rasterisation.
#pragma once
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/Surface32.h"
#include "text/TextControl.h"

class ZZftFile;

class ZTextDraw : public ZLetterMeasurer {
public:
    // Work sides above this are refused (the glyph surface is four times each).
    static constexpr int32_t kMaxWorkSide = 1024;

    // fonts: the font set to use; null uses the engine-wide one (FontSet()).
    explicit ZTextDraw(ZZftFile* fonts = nullptr);
    ~ZTextDraw() override;
    ZTextDraw(const ZTextDraw&) = delete;
    ZTextDraw& operator=(const ZTextDraw&) = delete;

    // Makes this the engine-wide renderer: ZLetterStyle::Measure and
    // DrawLetterStyle go through it until it is destroyed.
    void InstallAsMeasurer();
    void Measure(const ZLetterStyle& style, int32_t& width, int32_t& height) override;

    // The run and its ruby into the target at its top-left corner.
    void Draw(const ZLetterStyle& style, CSurface32& target);
    // The run alone (no ruby) at (x, y) of the target.
    void DrawRun(int32_t x, int32_t y, const ZLetterStyle& style, CSurface32& target);

    static void EffectMargin(const ZLetterStyle& style, int32_t width, int32_t height, int32_t& outWidth,
                             int32_t& outHeight);
    // Grows the work surfaces to hold width x height. False when they cannot
    // be made: the old surfaces and size stay, and nothing is drawn.
    bool CheckWorkSize(int32_t width, int32_t height);
    int32_t WorkWidth() const { return m_WorkWidth; }
    int32_t WorkHeight() const { return m_WorkHeight; }

    // Composition of the glyph surface (coverage in the blue byte) into the
    // letter surface, and the edge surface for the edge variants. quality:
    // 0 1x, 1 2x blocks, 2 4x blocks. runHeight: the run's height for the
    // gradient band; gradient null for none.
    static void ComposeGlyphs(CSurface32& letters, const CSurface32& glyphs, int32_t width, int32_t height,
                              int32_t quality, uint32_t colour, const uint32_t* gradient, int32_t size,
                              int32_t runHeight);
    static void ComposeGlyphsEdge(CSurface32& letters, CSurface32& edges, const CSurface32& glyphs,
                                  int32_t width, int32_t height, int32_t quality, uint32_t colour,
                                  uint32_t edgeColour, const uint32_t* gradient, int32_t size,
                                  int32_t runHeight);
    // The colour (0x00BBGGRR) of a row of a run under a gradient.
    static uint32_t GradientRowColour(uint32_t colour, uint32_t gradient, int32_t size, int32_t runHeight,
                                      int32_t row);

    // Source-over of the source (not premultiplied) at (x, y) of the target,
    // inside the clip.
    static void CopyClipped(CSurface32& target, const CSurface32& source, int32_t x, int32_t y,
                            const VRect& clip);
    // Cuts a blit of source rectangle src to (x, y) down to the clip: false
    // when nothing is left; else x, y and src describe the part to draw.
    static bool ClipBlitRect(int32_t& x, int32_t& y, VRect& src, const VRect& clip);
    // The mask's alpha at (x, y) multiplied into the target's alpha inside the
    // clip; the target outside the mask is filled with its fill colour.
    static void CombineAlpha(CSurface32& target, const CSurface32& mask, int32_t x, int32_t y,
                             const VRect& clip);

    // The rendered-run cache.
    void SetCacheEnabled(bool on);
    void ClearCache();
    size_t CacheCount() const { return m_CacheOrder.size(); }

private:
    struct CacheEntry {
        ZLetterStyle style;
        CSurface32 image;
    };
    using CacheList = std::list<CacheEntry>;

    ZZftFile& _under_Fonts() const;
    void _under_RubyStyle(const ZLetterStyle& style, ZLetterStyle& ruby) const;
    void _under_MeasureRuby(const ZLetterStyle& style, ZLetterStyle& ruby, int32_t& width, int32_t& height);
    const CSurface32* _under_FindCached(const ZLetterStyle& style);
    void _under_StoreCached(const ZLetterStyle& style, int32_t width, int32_t height);

    ZZftFile* m_Fonts;
    int32_t m_WorkWidth = 0;
    int32_t m_WorkHeight = 0;
    CSurface32 m_Letters;
    CSurface32 m_Edges;
    CSurface32 m_Glyphs;
    CSurface32 m_Output;

    bool m_CacheEnabled = true;
    uint32_t m_CacheGeneration = 0;
    size_t m_CacheBytes = 0;
    CacheList m_CacheOrder;  // most recently used first
    std::unordered_multimap<size_t, CacheList::iterator> m_CacheIndex;
};

// Draws a run with the engine-wide renderer (the one installed, else a
// built-in one): what the cell control calls to make a letter's image.
void DrawLetterStyle(const ZLetterStyle& style, CSurface32& target);
