// The kit's 32-bit surface: the image every layer, cell and glyph is drawn on.
//
// Pixels are 32-bit values 0xAARRGGBB, stored as the bytes B, G, R, A (the
// SDL_PIXELFORMAT_ARGB8888 layout on little-endian), rows top-down, pitch
// exactly 4 x width bytes. A new surface is all 0, has no alpha and no colour
// key (it matches no pixel). The colour key is compared on the low 24 bits.
//
// The blitters that draw one surface onto another are in platform/Blit.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A rectangle: columns left..right-1, rows top..bottom-1.
struct VRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool operator==(const VRect&) const = default;
    // The common part; an empty result when they do not meet.
    VRect Intersect(const VRect& o) const;
    VRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

class CSurface32 {
public:
    // Sides above this are refused by Create (and by every image reader).
    static constexpr int kMaxSide = 16384;

    CSurface32() = default;
    CSurface32(int width, int height) { Create(width, height); }
    CSurface32(const CSurface32&) = default;
    CSurface32& operator=(const CSurface32&) = default;
    CSurface32(CSurface32&&) noexcept = default;
    CSurface32& operator=(CSurface32&&) noexcept = default;

    // Makes a cleared surface (all pixels 0, no key, no alpha, not loaded).
    // Fails, leaving the surface empty, for a side <= 0 or > kMaxSide.
    bool Create(int width, int height);
    // Back to the empty state of a new surface.
    void Release();
    bool IsCreated() const { return m_Width > 0; }

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Pitch() const { return m_Width * 4; }  // bytes per row
    VRect Rect() const { return {0, 0, m_Width, m_Height}; }
    size_t ByteSize() const { return m_Pixels.size() * 4; }

    // Null for an empty surface.
    uint32_t* Pixels() { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    const uint32_t* Pixels() const { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    uint32_t* Row(int y) { return m_Pixels.data() + static_cast<size_t>(y) * m_Width; }
    const uint32_t* Row(int y) const { return m_Pixels.data() + static_cast<size_t>(y) * m_Width; }

    // Checked pixel access: reads outside give 0, writes outside are dropped.
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t pixel);
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }

    // Whether the alpha blits use the alpha bytes (set by the .zga reader).
    bool HasAlpha() const { return m_HasAlpha; }
    void SetHasAlpha(bool on) { m_HasAlpha = on; }

    // Colour key: only the low 24 bits are kept and compared.
    bool HasColorKey() const { return m_HasKey; }
    uint32_t ColorKey() const { return m_Key; }
    void SetColorKey(uint32_t rgb) { m_Key = rgb & 0x00FFFFFFu; m_HasKey = true; }
    void ClearColorKey() { m_Key = 0; m_HasKey = false; }
    // The key := pixel (x, y) with its alpha byte 0; false (key unchanged)
    // for a pixel outside the surface.
    bool SetColorKeyFromPixel(int x, int y);
    bool IsKey(uint32_t pixel) const { return m_HasKey && (pixel & 0x00FFFFFFu) == m_Key; }

    // Set by the image loaders after a successful load.
    bool IsLoaded() const { return m_Loaded; }
    void SetLoaded(bool on) { m_Loaded = on; }

    // The surface's fill colour (0 unless set), used by Clear: the kit's
    // "fill with -1".
    uint32_t FillColor() const { return m_FillColor; }
    void SetFillColor(uint32_t pixel) { m_FillColor = pixel; }

    // Fills the whole surface, or the rectangle clipped to it, with a pixel
    // value (all four bytes).
    void Fill(uint32_t pixel);
    void Fill(uint32_t pixel, const VRect& rect);
    // The same with the fill colour.
    void Clear() { Fill(m_FillColor); }
    void Clear(const VRect& rect) { Fill(m_FillColor, rect); }

    // Sets every alpha byte to 0; returns 0.
    int ClearAlpha();

    // Image loading through the engine's resource reader (core/Image.cpp).
    // Load: .zga keeps its alpha (has-alpha on), every other format loads
    // with alpha 0; the colour key becomes pixel (0, 0). 0 on success, else
    // the failing step's code; the surface is released first and stays empty
    // on failure.
    int Load(const std::string& fileName);
    int LoadZga(const std::string& fileName);

private:
    std::vector<uint32_t> m_Pixels;
    int m_Width = 0;
    int m_Height = 0;
    uint32_t m_Key = 0;
    uint32_t m_FillColor = 0;
    bool m_HasKey = false;
    bool m_HasAlpha = false;
    bool m_Loaded = false;
};
