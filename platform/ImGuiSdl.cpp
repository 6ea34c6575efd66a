/*
 * Gives each window its own ImGui context, draws that context's lists on an SDL renderer and feeds
 * it the pointer. On a software renderer, drawing reads back what lies under the lists, rasterises
 * over a copy and keeps the result in a texture for reuse. Both the drawer's font lookup and the
 * pointer's Apply work on whichever ImGui context is current, so the right one must be set around
 * them. Pointer events gather between frames and are handed to ImGui once per frame.
 */
#include "platform/ImGuiSdl.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cfloat>

#include "platform/ErrorLog.h"

namespace vld {
namespace {
const char* const kJapaneseFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
}

ImGuiContext* CreateSdlImGui(SDL_Window* window, SDL_Renderer* renderer, float fontPixels, const char* who) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // CreateContext leaves a context that is already current in place, so the new one has to be
    // set explicitly before its IO, style and backends are touched.
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The mouse cursor is the game's (the script may hide or replace it).
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsLight();
    // Without the font file the built-in font stands in, at its own size rather than fontPixels
    // and without Japanese glyphs.
    if (!io.Fonts->AddFontFromFileTTF(kJapaneseFont, fontPixels, nullptr, io.Fonts->GetGlyphRangesJapanese())) {
        CErrorLog::Write("Err. %s font %s", who, kJapaneseFont);
        io.Fonts->AddFontDefault();
    }
    // Both backends keep their state in the current context's IO, so they are set up before the
    // previous context returns.
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);
    ImGui::SetCurrentContext(previous);
    return context;
}

void DestroySdlImGui(ImGuiContext* context, bool withBackends) {
    if (!context) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    // Runs while the context is still current and alive, since the backends find their state
    // through it, and in the reverse order of their setup.
    if (withBackends) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(context);
    // DestroyContext leaves no context current when it was the current one.
    ImGui::SetCurrentContext(previous == context ? nullptr : previous);
}

ImGuiContextScope::ImGuiContextScope(ImGuiContext* ctx) : m_Previous(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(ctx);
}

ImGuiContextScope::~ImGuiContextScope() { ImGui::SetCurrentContext(m_Previous); }

SdlImGuiDrawer::SdlImGuiDrawer(SDL_Renderer* renderer) : m_Renderer(renderer) {
    SDL_RendererInfo info{};
    // A null renderer or a failed query counts as not software.
    m_Software = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// The kept texture belongs to the renderer, which frees its textures when destroyed, so the drawer
// has to go first.
SdlImGuiDrawer::~SdlImGuiDrawer() {
    if (m_Result) SDL_DestroyTexture(m_Result);
}

// Replaces an earlier entry for the same texture, so each texture is listed at most once. Only the
// pointer and the size are kept, not the pixels.
void SdlImGuiDrawer::SetTexturePixels(void* texture, ArgbImage image) {
    ForgetTexture(texture);
    m_Textures.emplace_back(texture, image);
}

void SdlImGuiDrawer::ForgetTexture(void* texture) {
    std::erase_if(m_Textures, [texture](const auto& t) { return t.first == texture; });
    // A new texture may come at the same address with other pixels.
    m_Layout = 0;
    // Draw never gets as far as comparing an empty area, so this alone rules out a match and
    // forces a fresh raster, even for lists numbered 0.
    m_Area = {};
}

// An unknown or null texture gives an image without pixels, which the raster draws as solid white.
ArgbImage SdlImGuiDrawer::Lookup(void* texture) {
    ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
    if (texture && texture == fonts.TexID) {
        // The atlas is converted once and kept until its texture changes.
        if (m_FontTexture != texture) {
            // The atlas is bytes R, G, B, A; the raster reads ARGB words.
            unsigned char* rgba = nullptr;
            fonts.GetTexDataAsRGBA32(&rgba, &m_FontWidth, &m_FontHeight);
            m_FontPixels.resize(static_cast<size_t>(m_FontWidth) * static_cast<size_t>(m_FontHeight));
            for (size_t i = 0; i < m_FontPixels.size(); ++i) {
                const unsigned char* p = rgba + 4 * i;
                // Bytes 11 22 33 44 (hex, R G B A) become the word 0x44112233.
                m_FontPixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
            m_FontTexture = texture;
        }
        return {m_FontPixels.data(), m_FontWidth, m_FontHeight};
    }
    for (const auto& [id, image] : m_Textures)
        if (id == texture) return image;
    return {};
}

void SdlImGuiDrawer::Draw(ImDrawData* data, unsigned layout) {
    if (!data || !m_Renderer) return;
    if (!m_Software) {
        ImGui_ImplSDLRenderer_RenderDrawData(data);
        return;
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(m_Renderer, &width, &height);
    const PixelRect area = ImGuiDrawBounds(*data, width, height);
    if (area.Empty()) return;
    const SDL_Rect rect{area.x, area.y, area.w, area.h};
    m_Below.resize(static_cast<size_t>(area.w) * static_cast<size_t>(area.h));
    if (SDL_RenderReadPixels(m_Renderer, &rect, SDL_PIXELFORMAT_ARGB8888, m_Below.data(), area.w * 4) != 0) {
        // Drawn as SDL draws it rather than not at all.
        ImGui_ImplSDLRenderer_RenderDrawData(data);
        return;
    }
    // The pixels below are compared too, because translucent parts of the lists mix with them.
    // Changed lists under an old layout number would go unnoticed, so the caller must renumber
    // them.
    const bool same = m_Result && layout == m_Layout && area.x == m_Area.x && area.y == m_Area.y &&
                      area.w == m_Area.w && area.h == m_Area.h && m_Below == m_LastBelow;
    if (!same) {
        // Drawing goes onto a copy, so m_Below still holds the untouched background for the next
        // comparison.
        m_Pixels = m_Below;
        RasterImGui(*data, m_Pixels.data(), area, [this](void* texture) { return Lookup(texture); });
        // The texture only grows: after 300x40, an area of 200x100 makes it 300x100. Its top left
        // corner holds the picture, hence the part rectangle in the update and the copy.
        if (!m_Result || m_ResultWidth < area.w || m_ResultHeight < area.h) {
            if (m_Result) SDL_DestroyTexture(m_Result);
            m_ResultWidth = std::max(m_ResultWidth, area.w);
            m_ResultHeight = std::max(m_ResultHeight, area.h);
            m_Result = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         m_ResultWidth, m_ResultHeight);
            if (!m_Result) {
                CErrorLog::Write("ImGui drawer: SDL_CreateTexture failed: %s", SDL_GetError());
                ImGui_ImplSDLRenderer_RenderDrawData(data);
                return;
            }
            // The raster has already blended the lists with the background, so blending again
            // would mix it in twice.
            SDL_SetTextureBlendMode(m_Result, SDL_BLENDMODE_NONE);
        }
        const SDL_Rect part{0, 0, area.w, area.h};
        SDL_UpdateTexture(m_Result, &part, m_Pixels.data(), area.w * 4);
        // Swapping spares a copy; the old buffer is resized and overwritten by the next read-back.
        m_LastBelow.swap(m_Below);
        m_Layout = layout;
        m_Area = area;
    }
    const SDL_Rect part{0, 0, area.w, area.h};
    SDL_RenderCopy(m_Renderer, m_Result, &part, &rect);
}

namespace {
// ImGui counts left, right, middle, while SDL puts middle before right. Other buttons give -1 and
// are ignored.
int ButtonIndex(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}
}  // namespace

void SdlImGuiPointer::Take(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        m_Inside = true;
        m_Moved = m_Moved || e.motion.x != m_X || e.motion.y != m_Y;
        m_X = e.motion.x;
        m_Y = e.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        m_Inside = true;
        m_Moved = m_Moved || e.button.x != m_X || e.button.y != m_Y;
        m_X = e.button.x;
        m_Y = e.button.y;
        const int i = ButtonIndex(e.button.button);
        if (i < 0) break;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            m_Held[i] = m_Pressed[i] = true;
            // A new press cancels a release still waiting from the same frame, so the button stays
            // down.
            m_ReleaseNext[i] = false;
        } else if (m_Held[i] && m_Moved && !m_Releasing) {
            // Held, dragged to 50, let go there and moved on to 80 within one frame: Apply reports
            // 50 with the button down, and the next frame 80 with it up. Only one release place is
            // kept, so a second button let go in that frame takes the branch below.
            m_ReleaseNext[i] = true;
            m_Releasing = true;
            m_ReleaseX = m_X;
            m_ReleaseY = m_Y;
        } else {
            // m_Pressed is left alone, so a press and release in one frame still reaches ImGui.
            m_Held[i] = false;
        }
        break;
    }
    case SDL_WINDOWEVENT:
        // A held button keeps the pointer the window's (SDL captures it).
        if (e.window.event == SDL_WINDOWEVENT_LEAVE && !(m_Held[0] || m_Held[1] || m_Held[2])) m_Inside = false;
        // A release while another window had the focus never comes.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            for (int i = 0; i < kButtons; ++i) m_Held[i] = m_ReleaseNext[i] = false;
            m_Releasing = false;
        }
        break;
    default: break;
    }
}

// Call it once per frame, as it uses up the presses and releases gathered since the last call.
void SdlImGuiPointer::Apply() {
    ImGuiIO& io = ImGui::GetIO();
    // The release place wins over the latest position; with the pointer outside, -FLT_MAX is
    // ImGui's mark for no mouse.
    if (m_Releasing) io.MousePos = ImVec2(static_cast<float>(m_ReleaseX), static_cast<float>(m_ReleaseY));
    else if (m_Inside) io.MousePos = ImVec2(static_cast<float>(m_X), static_cast<float>(m_Y));
    else io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < kButtons; ++i) {
        io.MouseDown[i] = m_Held[i] || m_Pressed[i];
        m_Pressed[i] = false;
        // Takes effect after MouseDown is written, so the button reads as up from the next frame.
        if (m_ReleaseNext[i]) m_Held[i] = m_ReleaseNext[i] = false;
    }
    m_Moved = m_Releasing = false;
}

// SDL numbers windows from 1, so 0 can't be mistaken for one.
uint32_t SdlEventWindowId(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

}  // namespace vld
