// Dear ImGui on an SDL window and its SDL_Renderer, shared by the debug window
// and the main window's menu bar and dialogs: each window has a context of its
// own, with the Japanese font loaded, so neither disturbs the other.
// Platform-internal: includes no SDL or ImGui header, but is only for the SDL
// forms in platform/.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ImGuiRaster.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;
struct ImGuiContext;
struct ImDrawData;
struct SDL_Texture;

namespace vld {

// A context with the light style, no settings files, the game's cursor left
// alone, the Japanese font at fontPixels, and the SDL and SDL_Renderer
// backends set up. The current context is left as it was. who names the
// caller in the kit error log when the font is missing.
ImGuiContext* CreateSdlImGui(SDL_Window* window, SDL_Renderer* renderer, float fontPixels, const char* who);
// Shuts the backends down (only when the window still lives: withBackends)
// and destroys the context; the current context stays unless it was this one.
void DestroySdlImGui(ImGuiContext* context, bool withBackends);

// Makes a context current for a scope and puts the previous one back.
class ImGuiContextScope {
public:
    explicit ImGuiContextScope(ImGuiContext* ctx);
    ~ImGuiContextScope();
    ImGuiContextScope(const ImGuiContextScope&) = delete;
    ImGuiContextScope& operator=(const ImGuiContextScope&) = delete;

private:
    ImGuiContext* m_Previous;
};

// Draws ImGui's lists on a window's renderer. An accelerated renderer draws
// them through the SDL_Renderer backend. SDL's software renderer would snap
// and blend them its own way, a pixel off and a shade darker than GL: there
// the part of the window they cover is read back, drawn on by RasterImGui as
// GL draws, and put back unblended. The result is kept, so lists of the same
// layout shown again over the same pixels cost only the read-back and a copy.
class SdlImGuiDrawer {
public:
    explicit SdlImGuiDrawer(SDL_Renderer* renderer);
    ~SdlImGuiDrawer();
    SdlImGuiDrawer(const SdlImGuiDrawer&) = delete;
    SdlImGuiDrawer& operator=(const SdlImGuiDrawer&) = delete;

    // The pixels of a texture of the caller's that the lists show (the font
    // atlas is known); they must live as long as the texture is drawn.
    void SetTexturePixels(void* texture, ArgbImage image);
    void ForgetTexture(void* texture);
    // Draws the current context's lists; layout numbers the lists, so a new
    // layout is drawn afresh.
    void Draw(ImDrawData* data, unsigned layout);

private:
    ArgbImage Lookup(void* texture);

    SDL_Renderer* m_Renderer;
    bool m_Software = false;
    std::vector<std::pair<void*, ArgbImage>> m_Textures;
    void* m_FontTexture = nullptr;
    std::vector<uint32_t> m_FontPixels;
    int m_FontWidth = 0, m_FontHeight = 0;
    // The last picture drawn, what lay below it, and where.
    SDL_Texture* m_Result = nullptr;
    int m_ResultWidth = 0, m_ResultHeight = 0;
    PixelRect m_Area;
    unsigned m_Layout = 0;
    std::vector<uint32_t> m_Below, m_LastBelow, m_Pixels;
};

// The pointer and its buttons as the window's own events give them, laid
// over what the SDL backend found. That backend polls SDL while a button is
// held, and under X11 the desktop-wide pointer SDL answers with stays where
// the press was (the events of the drag keep coming all the same), so a
// thumb or a scroll bar held down never followed the pointer.
class SdlImGuiPointer {
public:
    // Every event of the window, in order.
    void Take(const SDL_Event& e);
    // Between the backend's new frame and ImGui's.
    void Apply();

private:
    static constexpr int kButtons = 3;  // left, right, middle
    bool m_Inside = false;
    int m_X = 0, m_Y = 0;
    bool m_Held[kButtons] = {};
    // Pressed since the last frame: a click quicker than a frame still
    // shows its button down for one frame.
    bool m_Pressed[kButtons] = {};
    // Let go after the pointer moved in the same frame: the button stays
    // down for that frame, with the pointer where it was let go, so what it
    // dragged follows the pointer there and no further.
    bool m_ReleaseNext[kButtons] = {};
    bool m_Moved = false;
    bool m_Releasing = false;
    int m_ReleaseX = 0, m_ReleaseY = 0;
};

// The window an event belongs to (0: none).
uint32_t SdlEventWindowId(const SDL_Event& e);

}  // namespace vld
