// Dear ImGui's draw lists drawn on the CPU the way a GL rasteriser draws
// them: pixels sampled at their centres, shared edges drawn once, textures
// read nearest at the coordinates GL's float arithmetic gives, and blending
// rounded to the nearest step. SDL's software
// renderer truncates positions, sizes and every blend step instead, so the
// menu bar and the dialogs drawn through it would come out a pixel off and a
// shade darker than through GL; the main window draws them with this instead.
// Platform-internal: includes no SDL or ImGui header.
#pragma once
#include <cstdint>
#include <functional>

struct ImDrawData;

namespace vld {

// A picture of ARGB8888 words (0xAARRGGBB), rows `width` words apart.
struct ArgbImage {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// The picture of an ImGui texture (an ImTextureID); none: pixels null.
using ImGuiTextureLookup = std::function<ArgbImage(void* textureId)>;

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
};

// The part of a width x height window that the lists draw on, clipped as the
// SDL_Renderer backend clips them (empty when they draw nothing).
PixelRect ImGuiDrawBounds(const ImDrawData& data, int width, int height);

// Draws the lists over `area` of the window, whose pixels (ARGB8888, rows
// area.w words apart) hold what lies below; the alpha bytes stay as they are.
void RasterImGui(const ImDrawData& data, uint32_t* pixels, const PixelRect& area,
                 const ImGuiTextureLookup& textures);

}  // namespace vld
