// Dear ImGui on an SDL window and its SDL_Renderer, shared by the debug window
// and the main window's menu bar and dialogs: each window has a context of its
// own, with the Japanese font loaded, so neither disturbs the other.
// Platform-internal: includes no SDL or ImGui header, but is only for the SDL
// forms in platform/.
#pragma once
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;
struct ImGuiContext;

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

// The window an event belongs to (0: none).
uint32_t SdlEventWindowId(const SDL_Event& e);

}  // namespace vld
