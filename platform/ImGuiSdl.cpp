#include "platform/ImGuiSdl.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include "platform/ErrorLog.h"

namespace vld {
namespace {
const char* const kJapaneseFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
}

ImGuiContext* CreateSdlImGui(SDL_Window* window, SDL_Renderer* renderer, float fontPixels, const char* who) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The mouse cursor is the game's (the script may hide or replace it).
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsLight();
    if (!io.Fonts->AddFontFromFileTTF(kJapaneseFont, fontPixels, nullptr, io.Fonts->GetGlyphRangesJapanese())) {
        CErrorLog::Write("Err. %s font %s", who, kJapaneseFont);
        io.Fonts->AddFontDefault();
    }
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);
    ImGui::SetCurrentContext(previous);
    return context;
}

void DestroySdlImGui(ImGuiContext* context, bool withBackends) {
    if (!context) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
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
