/*
 * Creates, clears and fills the pixel buffer of a 32-bit surface, with the rectangle clipping that
 * keeps the fills inside it.
 */
#include "platform/Surface32.h"

#include <algorithm>

VRect VRect::Intersect(const VRect& o) const {
    VRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
    // Rectangles that do not meet would give negative sides; they become all zeros, so Fill's row
    // loop does not run.
    if (r.IsEmpty()) return {};
    return r;
}

bool CSurface32::Create(int width, int height) {
    // Released before the check, so a refused size also leaves the surface empty.
    Release();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    m_Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    m_Width = width;
    m_Height = height;
    return true;
}

void CSurface32::Release() {
    // Swapping with a new vector gives the memory back; clear() would keep the capacity.
    std::vector<uint32_t>().swap(m_Pixels);
    m_Width = m_Height = 0;
    m_Key = 0;
    m_HasKey = m_HasAlpha = m_Loaded = false;
}

uint32_t CSurface32::GetPixel(int x, int y) const {
    return Contains(x, y) ? Row(y)[x] : 0u;
}

void CSurface32::SetPixel(int x, int y, uint32_t pixel) {
    if (Contains(x, y)) Row(y)[x] = pixel;
}

bool CSurface32::SetColorKeyFromPixel(int x, int y) {
    if (!Contains(x, y)) return false;
    SetColorKey(Row(y)[x]);
    return true;
}

void CSurface32::Fill(uint32_t pixel) {
    std::fill(m_Pixels.begin(), m_Pixels.end(), pixel);
}

void CSurface32::Fill(uint32_t pixel, const VRect& rect) {
    const VRect r = rect.Intersect(Rect());
    for (int y = r.top; y < r.bottom; ++y) std::fill_n(Row(y) + r.left, r.Width(), pixel);
}

int CSurface32::ClearAlpha() {
    for (uint32_t& p : m_Pixels) p &= 0x00FFFFFFu;
    return 0;
}
