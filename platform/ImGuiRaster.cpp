#include "platform/ImGuiRaster.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vld {
namespace {

// Vertex positions are snapped to 1/256 pixel before the edges are walked.
constexpr double kSubpixel = 256.0;

// a * b / 255 as 8-bit GL blending computes it (Mesa's llvmpipe, measured
// against every source, alpha and destination): rounded, but a product a
// hair above a half step rounds down.
inline uint32_t MulDiv255(uint32_t a, uint32_t b) {
    const uint32_t t = a * b;
    return (t + (t >> 8) + 128u) >> 8;
}

// A colour channel of the fragment: texel times vertex colour in floats,
// then rounded to 8 bits.
inline uint32_t Channel(float product) {
    return static_cast<uint32_t>(std::floor(std::clamp(static_cast<double>(product), 0.0, 1.0) * 255.0 + 0.5));
}

// The clip rectangle of a command as the SDL_Renderer backend makes it.
bool CommandClip(const ImDrawData& data, const ImDrawCmd& cmd, int fbWidth, int fbHeight, PixelRect& clip) {
    const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
    float minX = (cmd.ClipRect.x - off.x) * scale.x, minY = (cmd.ClipRect.y - off.y) * scale.y;
    float maxX = (cmd.ClipRect.z - off.x) * scale.x, maxY = (cmd.ClipRect.w - off.y) * scale.y;
    minX = std::max(minX, 0.0f);
    minY = std::max(minY, 0.0f);
    maxX = std::min(maxX, static_cast<float>(fbWidth));
    maxY = std::min(maxY, static_cast<float>(fbHeight));
    if (maxX <= minX || maxY <= minY) return false;
    clip = {static_cast<int>(minX), static_cast<int>(minY), static_cast<int>(maxX - minX),
            static_cast<int>(maxY - minY)};
    return !clip.Empty();
}

// The size the SDL_Renderer backend clips to.
void FramebufferSize(const ImDrawData& data, int& fbWidth, int& fbHeight) {
    fbWidth = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    fbHeight = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// A texture coordinate at a pixel: exact, and as GL's own arithmetic (in
// floats) came to it.
struct TexCoord {
    double exact;
    float gl;
};

// The texel of a coordinate (0 to 1 over `size` texels) read nearest. Where
// the coordinate lies within a hair of an edge between two texels, which
// one GL reads comes from its float arithmetic, so that is what decides; a
// centre exactly on an edge reads the texel before it, left of it or above
// it, as GL does (an image drawn 1:1 at half-pixel places, every centre on
// such an edge, would otherwise come out a pixel left of and above GL's).
int NearestTexel(const TexCoord& c, int size) {
    const double t = c.exact * size;
    const double edge = std::round(t);
    constexpr double kOnEdge = 1e-6;  // texels; far below what positions resolve
    const float scaled = c.gl * static_cast<float>(size);
    const int texel = std::abs(t - edge) < kOnEdge ? static_cast<int>(edge) - 1 : static_cast<int>(std::floor(scaled));
    return std::clamp(texel, 0, size - 1);
}

struct Texture {
    const uint32_t* pixels;
    int width, height;

    uint32_t At(const TexCoord& u, const TexCoord& v) const {
        const int tx = NearestTexel(u, width), ty = NearestTexel(v, height);
        return pixels[static_cast<size_t>(ty) * static_cast<size_t>(width) + static_cast<size_t>(tx)];
    }
};

// Where GL puts a position of the lists: through SDL's projection of the
// output (0 to size onto -1 to 1) and back through the viewport, in floats,
// which leaves some a few millionths of a pixel off. Each step is a
// statement of its own, so no two are fused.
float GlViewportX(float x, float size) {
    const float scale = 2.0f / size;
    const float scaled = x * scale;
    const float ndc = scaled - 1.0f;
    const float half = size * 0.5f;
    const float back = ndc * half;
    return back + half;
}

float GlViewportY(float y, float size) {
    const float scale = -(2.0f / size);
    const float scaled = y * scale;
    const float ndc = scaled + 1.0f;
    const float half = size * 0.5f;
    const float back = ndc * -half;
    return back + half;
}

// A value over a triangle as Mesa's llvmpipe sets it up and reads it: in
// floats, from the first vertex, at whole pixel coordinates (the centre of
// pixel x is x + 0.5).
struct GlPlane {
    float a0 = 0.0f, dadx = 0.0f, dady = 0.0f;

    GlPlane(const float x[3], const float y[3], const float a[3]) {
        const float dx01 = x[0] - x[1], dy01 = y[0] - y[1], dx20 = x[2] - x[0], dy20 = y[2] - y[0];
        const float p = dx01 * dy20, q = dx20 * dy01;
        const float area = p - q;
        if (area == 0.0f) {
            a0 = a[0];
            return;
        }
        const float oneOverArea = 1.0f / area;
        const float da01 = a[0] - a[1], da20 = a[2] - a[0];
        const float xp = da01 * dy20, xq = dy01 * da20;
        const float xd = xp - xq;
        dadx = xd * oneOverArea;
        const float yp = da20 * dx01, yq = dx20 * da01;
        const float yd = yp - yq;
        dady = yd * oneOverArea;
        const float x0 = x[0] - 0.5f, y0 = y[0] - 0.5f;
        const float ax = dadx * x0, ay = dady * y0;
        const float at = ax + ay;
        a0 = a[0] - at;
    }
    float At(int64_t px, int64_t py) const {
        const float sx = dadx * static_cast<float>(px);
        const float row = a0 + sx;
        const float sy = dady * static_cast<float>(py);
        return row + sy;
    }
};

// A value over a triangle: at + dx * (x - x0) + dy * (y - y0).
struct Plane {
    double at = 0.0, dx = 0.0, dy = 0.0;
    double At(double x, double y) const { return at + dx * x + dy * y; }
};

// The fragment's colour, R G B A of 0 to 255.
struct Fragment {
    uint32_t c[4];
};

Fragment Shade(const float colour[4], const Texture& tex, const TexCoord& u, const TexCoord& v) {
    float texel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (tex.pixels) {
        const uint32_t t = tex.At(u, v);
        texel[0] = static_cast<float>((t >> 16) & 0xFFu) / 255.0f;
        texel[1] = static_cast<float>((t >> 8) & 0xFFu) / 255.0f;
        texel[2] = static_cast<float>(t & 0xFFu) / 255.0f;
        texel[3] = static_cast<float>(t >> 24) / 255.0f;
    }
    Fragment f;
    for (int c = 0; c < 4; ++c) f.c[c] = Channel(texel[c] * colour[c]);
    return f;
}

// Source over destination, the source's alpha as the weight.
inline void Blend(uint32_t& d, const Fragment& f) {
    const uint32_t a = f.c[3], inv = 255u - a;
    const uint32_t r = std::min(255u, MulDiv255(f.c[0], a) + MulDiv255((d >> 16) & 0xFFu, inv));
    const uint32_t g = std::min(255u, MulDiv255(f.c[1], a) + MulDiv255((d >> 8) & 0xFFu, inv));
    const uint32_t b = std::min(255u, MulDiv255(f.c[2], a) + MulDiv255(d & 0xFFu, inv));
    d = (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

class TriangleRaster {
public:
    // outputWidth, outputHeight: what the lists are drawn on, in pixels.
    TriangleRaster(uint32_t* pixels, const PixelRect& area, int outputWidth, int outputHeight)
        : m_Pixels(pixels), m_Area(area), m_OutputWidth(static_cast<float>(outputWidth)),
          m_OutputHeight(static_cast<float>(outputHeight)) {}

    void Draw(const ImDrawVert* v0, const ImDrawVert* v1, const ImDrawVert* v2, const Texture& tex,
              const PixelRect& clip) {
        const ImDrawVert* v[3] = {v0, v1, v2};
        // The texture coordinates as GL sets them up, on its vertex order.
        float glX[3], glY[3], glU[3], glV[3];
        for (int i = 0; i < 3; ++i) {
            glX[i] = GlViewportX(v[i]->pos.x, m_OutputWidth);
            glY[i] = GlViewportY(v[i]->pos.y, m_OutputHeight);
            glU[i] = v[i]->uv.x;
            glV[i] = v[i]->uv.y;
        }
        const GlPlane glu(glX, glY, glU), glw(glX, glY, glV);
        // Fixed-point positions with the pixel centres on whole numbers.
        int64_t x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = std::llround((static_cast<double>(v[i]->pos.x) - 0.5) * kSubpixel);
            y[i] = std::llround((static_cast<double>(v[i]->pos.y) - 0.5) * kSubpixel);
        }
        const int64_t twiceArea = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (twiceArea == 0) return;
        if (twiceArea < 0) {
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
            std::swap(v[1], v[2]);
        }
        const PixelRect box = Intersect(clip, m_Area);
        const int64_t sub = static_cast<int64_t>(kSubpixel);
        const int64_t left = std::max<int64_t>(box.x, CeilDiv(std::min({x[0], x[1], x[2]}), sub));
        const int64_t right = std::min<int64_t>(box.x + box.w - 1, FloorDiv(std::max({x[0], x[1], x[2]}), sub));
        const int64_t top = std::max<int64_t>(box.y, CeilDiv(std::min({y[0], y[1], y[2]}), sub));
        const int64_t bottom = std::min<int64_t>(box.y + box.h - 1, FloorDiv(std::max({y[0], y[1], y[2]}), sub));
        if (left > right || top > bottom) return;

        // Edge k runs from vertex k to vertex k + 1 with the inside on its
        // positive side: a + b * column at a row. A pixel centre on an edge
        // belongs to the triangle when the edge is a left one or a bottom one:
        // GL's origin is the window's bottom-left corner.
        int64_t dx[3], dy[3], bias[3];
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            dx[k] = x[n] - x[k];
            dy[k] = y[n] - y[k];
            bias[k] = (dy[k] < 0 || (dy[k] == 0 && dx[k] < 0)) ? 0 : -1;
        }

        // Colour and texture coordinates as planes over the unsnapped
        // positions, read at pixel centres.
        const double ox = v[0]->pos.x, oy = v[0]->pos.y;
        const double ax = v[1]->pos.x - ox, ay = v[1]->pos.y - oy;
        const double bx = v[2]->pos.x - ox, by = v[2]->pos.y - oy;
        const double det = ax * by - ay * bx;
        auto plane = [&](float a0, float a1, float a2) {
            Plane p;
            p.at = a0;
            if (det != 0.0 && (a1 != a0 || a2 != a0)) {
                p.dx = ((a1 - a0) * by - (a2 - a0) * ay) / det;
                p.dy = ((a2 - a0) * ax - (a1 - a0) * bx) / det;
            }
            return p;
        };
        Plane colour[4];
        for (int c = 0; c < 4; ++c) {
            auto channel = [&](int i) { return static_cast<float>((v[i]->col >> (8 * c)) & 0xFFu) / 255.0f; };
            colour[c] = plane(channel(0), channel(1), channel(2));
        }
        const Plane u = plane(v[0]->uv.x, v[1]->uv.x, v[2]->uv.x);
        const Plane w = plane(v[0]->uv.y, v[1]->uv.y, v[2]->uv.y);
        auto flat = [](const Plane& p) { return p.dx == 0.0 && p.dy == 0.0; };
        const bool constant = flat(colour[0]) && flat(colour[1]) && flat(colour[2]) && flat(colour[3]) &&
                              flat(u) && flat(w);
        auto shadeAt = [&](int64_t px, int64_t py) {
            const double cx = static_cast<double>(px) + 0.5 - ox, cy = static_cast<double>(py) + 0.5 - oy;
            float c[4];
            for (int k = 0; k < 4; ++k) c[k] = static_cast<float>(colour[k].At(cx, cy));
            return Shade(c, tex, {u.At(cx, cy), glu.At(px, py)}, {w.At(cx, cy), glw.At(px, py)});
        };
        const Fragment same = shadeAt(left, top);

        for (int64_t py = top; py <= bottom; ++py) {
            // The columns inside all three edges on this row.
            int64_t from = left, to = right;
            const int64_t sy = py * sub;
            for (int k = 0; k < 3 && from <= to; ++k) {
                const int64_t a = dx[k] * (sy - y[k]) + dy[k] * x[k] + bias[k];
                const int64_t b = -dy[k] * sub;
                if (b > 0) from = std::max(from, CeilDiv(-a, b));
                else if (b < 0) to = std::min(to, FloorDiv(a, -b));
                else if (a < 0) to = from - 1;
            }
            uint32_t* row = m_Pixels + (py - m_Area.y) * m_Area.w - m_Area.x;
            for (int64_t px = from; px <= to; ++px) Blend(row[px], constant ? same : shadeAt(px, py));
        }
    }

private:
    uint32_t* m_Pixels;
    PixelRect m_Area;
    float m_OutputWidth, m_OutputHeight;
};

}  // namespace

PixelRect ImGuiDrawBounds(const ImDrawData& data, int width, int height) {
    int fbWidth, fbHeight;
    FramebufferSize(data, fbWidth, fbHeight);
    int x0 = fbWidth, y0 = fbHeight, x1 = 0, y1 = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            PixelRect clip;
            if (cmd.UserCallback || cmd.ElemCount == 0 || !CommandClip(data, cmd, fbWidth, fbHeight, clip)) continue;
            // What the command's triangles reach, a pixel wider on each side
            // for the rounding of their edges.
            const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
            float minX = clip.x + clip.w, minY = clip.y + clip.h, maxX = clip.x, maxY = clip.y;
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v = vtx[idx[i]];
                minX = std::min(minX, v.pos.x);
                minY = std::min(minY, v.pos.y);
                maxX = std::max(maxX, v.pos.x);
                maxY = std::max(maxY, v.pos.y);
            }
            const PixelRect reach{static_cast<int>(std::floor(minX)) - 1, static_cast<int>(std::floor(minY)) - 1,
                                  static_cast<int>(std::ceil(maxX)) - static_cast<int>(std::floor(minX)) + 2,
                                  static_cast<int>(std::ceil(maxY)) - static_cast<int>(std::floor(minY)) + 2};
            const PixelRect r = Intersect(clip, reach);
            if (r.Empty()) continue;
            x0 = std::min(x0, r.x);
            y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.w);
            y1 = std::max(y1, r.y + r.h);
        }
    }
    const PixelRect drawn = Intersect({x0, y0, x1 - x0, y1 - y0}, {0, 0, width, height});
    return drawn.Empty() ? PixelRect{} : drawn;
}

void RasterImGui(const ImDrawData& data, uint32_t* pixels, const PixelRect& area,
                 const ImGuiTextureLookup& textures) {
    if (area.Empty()) return;
    int fbWidth, fbHeight;
    FramebufferSize(data, fbWidth, fbHeight);
    TriangleRaster raster(pixels, area, fbWidth, fbHeight);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            PixelRect clip;
            if (cmd.UserCallback || !CommandClip(data, cmd, fbWidth, fbHeight, clip)) continue;
            // A texture without pixels draws as white, the font atlas's solid texel.
            const ArgbImage image = textures(cmd.GetTexID());
            const Texture tex{image.pixels, image.width, image.height};
            const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3)
                raster.Draw(&vtx[idx[i]], &vtx[idx[i + 1]], &vtx[idx[i + 2]], tex, clip);
        }
    }
}

}  // namespace vld
