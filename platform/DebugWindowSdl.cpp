// The debug window as a second SDL window, drawn with Dear ImGui on the main
// thread. It has an ImGui context of its own, so it never disturbs whatever
// ImGui drawing the main window does.
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <algorithm>

#include "platform/DebugWindowSdl.h"
#include "platform/ErrorLog.h"
#include "platform/ImGuiSdl.h"
#include "platform/Platform.h"
#include "platform/Shutdown.h"

namespace vld {
namespace {

constexpr float kFontPixels = 14.0f;
// The list's horizontal scroll extent, wide enough for the longest line.
constexpr float kScrollExtent = 6400.0f;
// ImGui applies a scroll request on the frame after it is made, and settles
// hover states one frame late: draw this many frames after each change.
constexpr int kSettleFrames = 3;

class SdlDebugWindow final : public DebugWindowImpl, public ExtraWindow {
public:
    explicit SdlDebugWindow(DebugWindowContent& content) : m_Content(content) {}
    ~SdlDebugWindow() override { Destroy(); }

    bool Create(const DebugWindowPlacement& p, const char* caption) {
        // The game window keeps the keyboard when the list pops up.
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
        // The desktop's default place is the work area's top-left corner, as
        // for a first window on the Windows desktop: a centred one would sit
        // right behind a game window that opens after it.
        int x = p.left, y = p.top;
        if (p.defaultPosition) {
            SDL_Rect work{0, 0, 0, 0};
            if (SDL_GetDisplayUsableBounds(0, &work) != 0) work = SDL_Rect{0, 0, 0, 0};
            x = work.x;
            y = work.y;
        }
        m_Window = SDL_CreateWindow(caption, x, y, std::max(p.width, 1), std::max(p.height, 1),
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (!m_Window) {
            CErrorLog::Write("Err. DebugWindow::Create SDL_CreateWindow: %s", SDL_GetError());
            return false;
        }
        m_WindowId = SDL_GetWindowID(m_Window);
        WatchDisplayConnection();
        // The placement is of the outer frame; SDL places the client area.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(m_Window, &top, &left, &bottom, &right) == 0)
            SDL_SetWindowPosition(m_Window, x + left, y + top);
        m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_ACCELERATED);
        if (!m_Renderer) m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_Renderer) {
            CErrorLog::Write("Err. DebugWindow::Create SDL_CreateRenderer: %s", SDL_GetError());
            return false;
        }
        m_Context = CreateSdlImGui(m_Window, m_Renderer, kFontPixels, "DebugWindow::Create");
        m_BackendsUp = true;
        // Showing a window takes the keyboard on some desktops (always on an
        // X server without a window manager): hand it back to the game.
        SDL_Window* focus = SDL_GetKeyboardFocus();
        SDL_ShowWindow(m_Window);
        if (focus && focus != m_Window) SDL_SetWindowInputFocus(focus);
        m_FramesToDraw = kSettleFrames;
        if (HasBackend()) {
            m_Backend = &GetBackend();
            m_Backend->AddExtraWindow(this);
        }
        return true;
    }

    bool IsClosed() const override { return m_Closed; }

    // The window goes at once; the object stays held until the engine
    // releases it, as the engine's rules want.
    void UserClose() override {
        m_Closed = true;
        if (m_Window) SDL_HideWindow(m_Window);
    }

    uint32_t WindowId() const override { return m_WindowId; }

    void HandleEvent(const void* nativeEvent) override {
        const SDL_Event& e = *static_cast<const SDL_Event*>(nativeEvent);
        if (m_Closed || !m_Window || SdlEventWindowId(e) != m_WindowId) return;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            UserClose();
            return;
        }
        ImGuiContextScope scope(m_Context);
        ImGui_ImplSDL2_ProcessEvent(&e);
        m_Pointer.Take(e);
        m_FramesToDraw = kSettleFrames;
    }

    void Redraw() override {
        DebugWindowContent& c = m_Content;
        if (m_Closed || !m_Window) return;
        if (c.changed) {
            c.changed = false;
            m_FramesToDraw = kSettleFrames;
        }
        if (m_FramesToDraw <= 0) return;
        --m_FramesToDraw;
        if (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MINIMIZED) return;

        ImGuiContextScope scope(m_Context);
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        m_Pointer.Apply();  // so its scroll bar follows a held thumb
        ImGui::NewFrame();
        DrawList(c);
        ImGui::Render();
        SDL_SetRenderDrawColor(m_Renderer, 255, 255, 255, 255);
        SDL_RenderClear(m_Renderer);
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        SDL_RenderPresent(m_Renderer);
    }

private:
    void DrawList(DebugWindowContent& c) {
        const ImGuiViewport* vp = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(vp->Pos);
        ImGui::SetNextWindowSize(vp->Size);
        ImGui::SetNextWindowContentSize(ImVec2(kScrollExtent, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f, 2.0f));
        ImGui::Begin("##lines", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                         ImGuiWindowFlags_AlwaysVerticalScrollbar |
                         ImGuiWindowFlags_AlwaysHorizontalScrollbar);
        ImGui::PopStyleVar(2);
        const float rowHeight = ImGui::GetTextLineHeight();
        const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(c.linesUtf8.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                // The text is drawn apart from the row's label, so "##" or "%"
                // in a line is shown as it is.
                ImGui::PushID(i);
                if (ImGui::Selectable("##row", i == c.selected, 0, ImVec2(0.0f, rowHeight)))
                    c.selected = i;
                const std::string& text = c.linesUtf8[static_cast<std::size_t>(i)];
                ImGui::GetWindowDrawList()->AddText(ImGui::GetItemRectMin(), textColour,
                                                    text.data(), text.data() + text.size());
                ImGui::PopID();
            }
        }
        clipper.End();
        if (c.scrollToSelected) {
            c.scrollToSelected = false;
            ImGui::SetScrollHereY(1.0f);
        }
        ImGui::End();
    }

    void Destroy() {
        // Only from the backend it joined, and only while that backend lives.
        if (m_Backend && HasBackend() && &GetBackend() == m_Backend) m_Backend->RemoveExtraWindow(this);
        m_Backend = nullptr;
        // A backend swapped out under the window (tests) has quit SDL, which
        // freed the window and its renderer: touch neither again.
        if (m_Window && !(SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetWindowFromID(m_WindowId) == m_Window)) {
            m_Window = nullptr;
            m_Renderer = nullptr;
            m_BackendsUp = false;
        }
        DestroySdlImGui(m_Context, m_BackendsUp);
        m_Context = nullptr;
        m_BackendsUp = false;
        if (m_Renderer) SDL_DestroyRenderer(m_Renderer);
        m_Renderer = nullptr;
        if (m_Window) SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }

    DebugWindowContent& m_Content;
    Backend* m_Backend = nullptr;
    SDL_Window* m_Window = nullptr;
    Uint32 m_WindowId = 0;
    SDL_Renderer* m_Renderer = nullptr;
    ImGuiContext* m_Context = nullptr;
    SdlImGuiPointer m_Pointer;
    bool m_BackendsUp = false;
    bool m_Closed = false;
    int m_FramesToDraw = 0;
};

}  // namespace

std::unique_ptr<DebugWindowImpl> CreateSdlDebugWindow(const DebugWindowPlacement& placement,
                                                      const char* captionUtf8,
                                                      DebugWindowContent& content) {
    auto w = std::make_unique<SdlDebugWindow>(content);
    if (!w->Create(placement, captionUtf8)) return nullptr;
    return w;
}

MainWindowFrame SdlMainWindowFrame() {
    MainWindowFrame f;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return f;
    if (HasBackend() && !GetBackend().HasMainWindow()) return f;
    // The main window is the oldest SDL window still alive (any debug window
    // is opened after it); SDL numbers windows from 1 upwards.
    SDL_Window* main = nullptr;
    for (Uint32 id = 1; id <= 256 && !main; ++id) main = SDL_GetWindowFromID(id);
    if (!main) return f;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(main, &x, &y);
    SDL_GetWindowSize(main, &w, &h);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(main, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    SDL_Rect work{0, 0, 0, 0};
    int display = SDL_GetWindowDisplayIndex(main);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &work) != 0) return f;
    f.exists = true;
    f.clientWidth = w;
    f.clientHeight = h;
    // Measured from the work area's top, as the placement rule counts.
    f.left = x - left;
    f.top = y - top - work.y;
    f.right = x + w + right;
    f.bottom = y + h + bottom - work.y;
    f.workAreaHeight = work.h;
    f.workAreaTop = work.y;
    return f;
}

}  // namespace vld
