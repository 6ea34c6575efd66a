#include "platform/DebugWindow.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "platform/DebugWindowSdl.h"
#include "platform/Encoding.h"
#include "platform/Headless.h"
#include "platform/Platform.h"
#include "platform/Shutdown.h"

namespace vld {

const char* const kDebugWindowCaptionUtf8 = "VLDシステム デバッグ・ウィンドウ";

DebugWindowPlacement PlaceDebugWindow(const MainWindowFrame& main) {
    DebugWindowPlacement p;
    if (!main.exists) return p;  // 480 x 240 at the default position
    const int w = main.clientWidth, h = main.clientHeight;
    // The caption bar the window adds above its client area.
    constexpr int kCaption = 27;
    p.width = 2 * w / 3;
    p.height = h / 2;
    const int above = main.top;
    const int below = main.workAreaHeight - main.bottom;
    if (above > below) {
        if (above > 100) {
            p.width = w - 2;
            p.height = std::min(h / 2, above - kCaption);
            p.defaultPosition = false;
            p.left = main.left;
            p.top = main.workAreaTop + main.top - p.height - kCaption;
        }
    } else if (below - kCaption > 100) {
        p.width = w - 2;
        p.height = std::min(h / 2, below - kCaption);
        p.defaultPosition = false;
        p.left = main.left;
        p.top = main.workAreaTop + main.bottom;
    }
    return p;
}

namespace {

DebugWindowHost g_Host;
DebugWindowKind g_Kind = DebugWindowKind::Automatic;

// A list box's worth of lines; the oldest go first beyond this, so a trace left
// on for hours cannot eat the memory.
constexpr std::size_t kMaxLines = 200000;

class HeadlessDebugWindow final : public DebugWindowImpl {
public:
    bool IsClosed() const override { return m_Closed; }
    void UserClose() override { m_Closed = true; }

private:
    bool m_Closed = false;
};

struct Holder {
    std::unique_ptr<DebugWindowImpl> window;
    DebugWindowContent content;
    DebugWindowPlacement placement;
};
// Never destroyed: a window still held at exit must not be torn down after the
// backend and SDL are gone (the shutdown releases it in order).
Holder& TheHolder() {
    static Holder* holder = new Holder;
    return *holder;
}

bool UseSdl() {
    switch (g_Kind) {
        case DebugWindowKind::Headless: return false;
        case DebugWindowKind::Sdl: return true;
        case DebugWindowKind::Automatic: break;
    }
    // The real window goes with the real backend (which the platform falls
    // back to when none was set); the headless one (tests) keeps lines only.
    if (dynamic_cast<HeadlessBackend*>(&GetBackend())) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    WatchDisplayConnection();
    return true;
}

}  // namespace

void SetDebugWindowHost(const DebugWindowHost& host) { g_Host = host; }
bool DebugWindowHostIsFullScreen() {
    if (g_Host.isFullScreen) return g_Host.isFullScreen();
    return HasBackend() && GetBackend().IsFullScreen();
}
void SetDebugWindowKind(DebugWindowKind kind) { g_Kind = kind; }

void DebugWindowOpen() {
    Holder& h = TheHolder();
    // No new window on a display that is gone (a save that logs an error
    // while the player ends after losing it).
    if (h.window || IsDisplayLost()) return;
    const bool sdl = UseSdl();
    MainWindowFrame frame;
    if (g_Host.mainFrame) frame = g_Host.mainFrame();
    else if (sdl) frame = SdlMainWindowFrame();
    h.placement = PlaceDebugWindow(frame);
    h.content = DebugWindowContent{};
    std::unique_ptr<DebugWindowImpl> w;
    if (sdl) w = CreateSdlDebugWindow(h.placement, kDebugWindowCaptionUtf8, h.content);
    // A desktop that refuses a second window still gets its lines kept.
    if (!w) w = std::make_unique<HeadlessDebugWindow>();
    h.window = std::move(w);
}

bool DebugWindowHeld() { return TheHolder().window != nullptr; }

bool DebugWindowIsClosed() {
    Holder& h = TheHolder();
    return h.window && h.window->IsClosed();
}

void DebugWindowRelease() {
    Holder& h = TheHolder();
    // Destroying the window would call into the dead display: leave it to
    // the process's end.
    if (IsDisplayLost()) (void)h.window.release();
    h.window.reset();
    h.content = DebugWindowContent{};
}

void DebugWindowAddLine(const std::string& cp932) {
    Holder& h = TheHolder();
    if (!h.window || h.window->IsClosed()) return;
    DebugWindowAddLine(cp932, Cp932ToUtf8(cp932));
}

void DebugWindowAddLine(const std::string& cp932, const std::string& utf8) {
    Holder& h = TheHolder();
    if (!h.window || h.window->IsClosed()) return;
    DebugWindowContent& c = h.content;
    if (c.linesCp932.size() >= kMaxLines) {
        const std::size_t drop = kMaxLines / 10;
        c.linesCp932.erase(c.linesCp932.begin(), c.linesCp932.begin() + drop);
        c.linesUtf8.erase(c.linesUtf8.begin(), c.linesUtf8.begin() + drop);
    }
    c.linesCp932.push_back(cp932);
    // One row each: line breaks and tabs inside a line show as spaces.
    std::string shown = utf8;
    for (char& ch : shown)
        if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
    c.linesUtf8.push_back(std::move(shown));
    c.selected = static_cast<int>(c.linesCp932.size()) - 1;
    c.scrollToSelected = true;
    c.changed = true;
}

std::vector<std::string> DebugWindowLines() { return TheHolder().content.linesCp932; }
int DebugWindowSelected() { return TheHolder().window ? TheHolder().content.selected : -1; }
std::string DebugWindowCaptionUtf8() { return TheHolder().window ? kDebugWindowCaptionUtf8 : ""; }
DebugWindowPlacement DebugWindowCurrentPlacement() { return TheHolder().placement; }

void DebugWindowSimulateUserClose() {
    if (TheHolder().window) TheHolder().window->UserClose();
}

}  // namespace vld
