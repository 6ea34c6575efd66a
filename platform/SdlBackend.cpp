// The SDL2 backend of the player: one main window with a renderer, the screen
// picture uploaded to a streaming texture and drawn scaled with its aspect
// kept, the event pump feeding the input device, and SDL message boxes.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/ErrorLog.h"
#include "platform/MenuBar.h"
#include "platform/MenuBarSdl.h"
#include "platform/Platform.h"
#include "platform/ScreenGeometry.h"
#include "platform/Shutdown.h"

namespace vld {

static_assert(scancode::Escape == SDL_SCANCODE_ESCAPE && scancode::F12 == SDL_SCANCODE_F12 &&
              scancode::Up == SDL_SCANCODE_UP && scancode::KpEnter == SDL_SCANCODE_KP_ENTER &&
              scancode::Kp8 == SDL_SCANCODE_KP_8 && scancode::KpPeriod == SDL_SCANCODE_KP_PERIOD &&
              scancode::RShift == SDL_SCANCODE_RSHIFT && scancode::PageDown == SDL_SCANCODE_PAGEDOWN &&
              scancode::Z == SDL_SCANCODE_Z && scancode::Tab == SDL_SCANCODE_TAB,
              "scancode numbers must match SDL's");
static_assert(kKeyCount >= SDL_NUM_SCANCODES, "key table too small");

namespace {

class SdlBackend : public Backend {
public:
    SdlBackend() {
        m_Input.warpHook = [this](int x, int y) { Warp(x, y); };
        m_Input.showCursorHook = [](bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); };
    }
    // Called by ShutdownPlatform before main returns, never by a static
    // destructor. After a lost display nothing here may reach the dead
    // connection: SDL's objects are left to the process's end.
    ~SdlBackend() override {
        if (IsDisplayLost()) return;
        DestroyMainWindow();
        if (m_Joystick) SDL_JoystickClose(m_Joystick);
        if (m_Initialised) SDL_Quit();
    }

    Clock& GetClock() override { return m_Clock; }

    Rect UsableDisplayBounds() override {
        Rect r{0, 0, 640, 480};
        if (!EnsureInit()) return r;
        SDL_Rect b;
        if (SDL_GetDisplayUsableBounds(0, &b) == 0 || SDL_GetDisplayBounds(0, &b) == 0)
            r = {b.x, b.y, b.w, b.h};
        return r;
    }

    bool CreateMainWindow(const MainWindowSpec& spec) override {
        if (!EnsureInit()) return false;
        DestroyMainWindow();
        m_Window = SDL_CreateWindow(spec.captionUtf8.c_str(), spec.x, spec.y, spec.width,
                                    spec.height + kMenuStripHeight,
                                    SDL_WINDOW_HIDDEN | (spec.maximizable ? SDL_WINDOW_RESIZABLE : 0));
        if (!m_Window) {
            CErrorLog::Write("CWindow::Create: SDL_CreateWindow failed: %s", SDL_GetError());
            return false;
        }
        m_WindowId = SDL_GetWindowID(m_Window);
        m_Renderer = CreateRenderer(m_Window);
        // After the renderer, since a GL probe may have set up handlers of its own.
        WatchDisplayConnection(m_WindowId);
        if (!m_Renderer) {
            CErrorLog::Write("CWindow::Create: SDL_CreateRenderer failed: %s", SDL_GetError());
            DestroyMainWindow();
            return false;
        }
        m_PictureWidth = spec.width;
        m_PictureHeight = spec.height;
        // The menu bar and the dialogs, drawn over the picture.
        m_Ui = std::make_unique<MainWindowUi>(
            m_Window, m_Renderer,
            MainWindowUi::Host{[this] { PumpModal(); }, [this] { ComposeIfNeeded(); }, [this] { return m_ModalQuit; }});
        SetDialogRunner([this](DialogTemplate& dlg, DialogProc& proc) { return RunDialog(dlg, proc); });
        m_Minimized = false;
        m_FullScreen = false;
        m_CoversDisplay = false;
        m_NeedRedraw = true;
        SDL_ShowWindow(m_Window);
        return true;
    }

    void DestroyMainWindow() override {
        if (m_Ui) SetDialogRunner(nullptr);
        m_Ui.reset();
        if (m_Texture) SDL_DestroyTexture(m_Texture);
        if (m_Renderer) SDL_DestroyRenderer(m_Renderer);
        if (m_Window) SDL_DestroyWindow(m_Window);
        m_Texture = nullptr;
        m_Renderer = nullptr;
        m_Window = nullptr;
        m_WindowId = 0;
    }

    bool HasMainWindow() const override { return m_Window != nullptr; }

    void SetCaption(const std::string& utf8) override {
        if (m_Window) SDL_SetWindowTitle(m_Window, utf8.c_str());
    }

    bool IsMinimized() const override { return m_Minimized; }

    bool SetDisplayMode(bool fullScreen, int width, int height) override {
        if (!m_Window) return false;
        m_PictureWidth = width;
        m_PictureHeight = height;
        if (fullScreen) {
            if (m_FullScreen) return true;
            if (!WindowManagerGrantsFullScreen()) {
                CoverDisplay();
            } else if (SDL_SetWindowFullscreen(m_Window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
                CErrorLog::Write("CDIBDraw: full screen refused: %s", SDL_GetError());
                return false;
            }
            m_FullScreen = true;
            NoteWindowChanged();
            return true;
        }
        if (m_FullScreen && !m_CoversDisplay && SDL_SetWindowFullscreen(m_Window, 0) != 0) return false;
        const bool uncover = m_CoversDisplay;
        m_FullScreen = false;
        m_CoversDisplay = false;
        if (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(m_Window);
        // The menu bar's strip sits above the picture.
        SDL_SetWindowSize(m_Window, width, height + Strip());
        if (uncover) SDL_SetWindowPosition(m_Window, m_WindowedX, m_WindowedY);
        NoteWindowChanged();
        return true;
    }

    bool IsFullScreen() const override { return m_FullScreen; }

    void Present(const uint32_t* pixels, int width, int height, int pitchBytes, const Rect* changed,
                 int count) override {
        if (!m_Renderer || width <= 0 || height <= 0) return;
        const Rect whole{0, 0, width, height};
        if (!m_Texture || width != m_TextureWidth || height != m_TextureHeight) {
            if (m_Texture) SDL_DestroyTexture(m_Texture);
            m_Texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!m_Texture) {
                CErrorLog::Write("CDIBDraw::Present: SDL_CreateTexture failed: %s", SDL_GetError());
                return;
            }
            m_TextureWidth = width;
            m_TextureHeight = height;
            // A new texture holds nothing yet.
            changed = &whole;
            count = 1;
        }
        m_PictureWidth = width;
        m_PictureHeight = height;
        // Only what changed goes to the texture; the rest of it is the picture already.
        for (int i = 0; i < count; ++i) {
            const Rect& r = changed[i];
            if (r.w <= 0 || r.h <= 0) continue;
            const SDL_Rect rect{r.x, r.y, r.w, r.h};
            const uint8_t* first = reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(r.y) * pitchBytes +
                                   static_cast<size_t>(r.x) * 4;
            SDL_UpdateTexture(m_Texture, &rect, first, pitchBytes);
            m_NeedRedraw = true;
        }
        ComposeIfNeeded();
    }

    void PumpEvents(bool wait, EventSink& sink) override {
        if (!EnsureInit()) return;
        SDL_Event e;
        if (wait) {
            if (!SDL_WaitEvent(&e)) return;
            Handle(e, sink);
        }
        while (SDL_PollEvent(&e)) Handle(e, sink);
    }

    bool AskYesNo(const std::string& textUtf8, const std::string& captionUtf8) override {
        const SDL_MessageBoxButtonData buttons[] = {
            {0, 1, "はい"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
             "いいえ"},
        };
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.window = m_Window;
        data.title = captionUtf8.c_str();
        data.message = textUtf8.c_str();
        data.numbuttons = 2;
        data.buttons = buttons;
        int id = -1;
        if (SDL_ShowMessageBox(&data, &id) != 0) {
            // A question that cannot be shown must not trap the player in the game.
            CErrorLog::Write("MessageBox: SDL_ShowMessageBox failed: %s", SDL_GetError());
            return true;
        }
        // The input device missed the release events of the click that opened it.
        m_Input.ReleaseAll();
        return id == 1;
    }

private:
    // Whether the GL context current on this thread rasterises on the CPU
    // (Mesa's llvmpipe, softpipe or swrast, as under Xvfb or without a GPU).
    static bool CurrentGlIsSoftware() {
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
        if (!name) return false;
        const std::string renderer(reinterpret_cast<const char*>(name));
        for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
            if (renderer.find(soft) != std::string::npos) return true;
        return false;
    }

    // The accelerated renderer where the GPU draws; SDL's software renderer
    // where GL itself runs on the CPU. Measured under Xvfb (llvmpipe) on a
    // 640 x 480 reading scene: GL costs about a fifth of a core for text
    // typed at speed 8, most of it in llvmpipe's threads and its copy of
    // every frame to the X server, where the software renderer's copy of the
    // picture into the window's shared-memory image costs a twentieth. A
    // renderer chosen by the user (SDL_RENDER_DRIVER) is kept as it is.
    static SDL_Renderer* CreateRenderer(SDL_Window* window) {
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
        const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        SDL_RendererInfo info{};
        if (renderer && !(chosen && *chosen) && SDL_GetRendererInfo(renderer, &info) == 0 &&
            std::string(info.name).rfind("opengl", 0) == 0 && CurrentGlIsSoftware()) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (!renderer) {
            // The window's own surface, shared with the X server, not a GL
            // texture standing in for it (which would bring GL back).
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        return renderer;
    }

    int MenuStripHeight() const override { return kMenuStripHeight; }

    // Whether a window manager runs that puts windows in full screen when
    // asked. SDL asks one for it and then takes the window to be as large as
    // the display, whether or not anybody made it so: on an X server without
    // a window manager (or with one that knows nothing of full screen) the
    // window keeps its size, and SDL would draw and map the mouse for a
    // window it does not have. Elsewhere than on X11 SDL's way stands.
    bool WindowManagerGrantsFullScreen() const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(m_Window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
        Display* display = info.info.x11.display;
        const ::Window root = DefaultRootWindow(display);
        // A window manager that follows the desktop conventions names its
        // window on the root window, and lists what it supports there.
        auto property = [&](const char* name, Atom type, std::vector<unsigned long>& values) {
            values.clear();
            const Atom atom = XInternAtom(display, name, True);
            if (atom == 0) return;
            Atom actualType = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, root, atom, 0, 4096, False, type, &actualType, &format, &count, &after,
                                   &data) == Success &&
                data && actualType == type && format == 32) {
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                values.assign(items, items + count);
            }
            if (data) XFree(data);
        };
        std::vector<unsigned long> values;
        property("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, values);
        if (values.empty() || values[0] == 0) return false;
        const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
        property("_NET_SUPPORTED", XA_ATOM, values);
        for (unsigned long atom : values)
            if (fullScreen != 0 && atom == fullScreen) return true;
        return false;
    }

    // Full screen where nobody grants it: the window itself, still a window
    // to SDL, is moved and sized over the whole display it is on, so that
    // SDL's idea of its size is the size it has.
    void CoverDisplay() {
        SDL_GetWindowPosition(m_Window, &m_WindowedX, &m_WindowedY);
        SDL_Rect b{0, 0, 0, 0};
        const int index = SDL_GetWindowDisplayIndex(m_Window);
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &b) != 0 || b.w <= 0 || b.h <= 0) {
            int w = 0, h = 0;
            SDL_GetWindowSize(m_Window, &w, &h);
            b = {m_WindowedX, m_WindowedY, w, h};
        }
        if (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(m_Window);
        SDL_SetWindowPosition(m_Window, b.x, b.y);
        SDL_SetWindowSize(m_Window, b.w, b.h);
        SDL_RaiseWindow(m_Window);
        m_CoversDisplay = true;
    }

    // Exposure, size, focus, mode: the window must be drawn again at the next
    // present even when its picture did not change.
    void NoteWindowChanged() {
        m_NeedRedraw = true;
        if (m_Ui) m_Ui->Invalidate();
    }
    int Strip() const { return m_FullScreen ? 0 : kMenuStripHeight; }

    // The last picture below the menu strip, the menu bar and any dialog over it.
    void Compose() {
        if (!m_Renderer) return;
        // Every present draws the whole window: after a swap the back buffer's
        // old content cannot be relied on.
        m_NeedRedraw = false;
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(m_Renderer, &ow, &oh);
        const int strip = Strip();
        SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_Renderer);
        if (m_Texture) {
            Rect fit = FitKeepingAspect(ow, oh - strip, m_TextureWidth, m_TextureHeight);
            SDL_Rect dst{fit.x, fit.y + strip, fit.w, fit.h};
            SDL_RenderCopy(m_Renderer, m_Texture, nullptr, &dst);
        }
        if (m_Ui) m_Ui->Draw(m_FullScreen);
        SDL_RenderPresent(m_Renderer);
    }

    // A modal dialog's loop: the game sees no input meanwhile, closing the
    // main window waits for the dialog, and a forced end closes the dialog and
    // then reaches the application.
    struct ModalSink : EventSink {
        bool* quit = nullptr;
        void OnCloseRequest() override {}
        void OnQuit() override { *quit = true; }
        void OnMoved(int, int) override {}
        void OnMaximized() override {}
    };

    // A window still showing this very picture, with the same bar or dialog
    // over it, costs nothing to leave alone: no clear, no copy, no present.
    // Serves the game's frames and each pass of a modal dialog's loop.
    void ComposeIfNeeded() {
        if (m_NeedRedraw || (m_Ui && m_Ui->NeedsFrame(m_FullScreen))) Compose();
    }

    void PumpModal() {
        ModalSink sink;
        sink.quit = &m_ModalQuit;
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e, sink);
        RedrawExtraWindows();
    }

    int RunDialog(DialogTemplate& dlg, DialogProc& proc) {
        if (!m_Ui) return DialogProc::kClosed;
        m_ModalQuit = false;
        int result = m_Ui->RunDialog(dlg, proc);
        // The game missed the releases of whatever was held when it opened.
        m_Input.ReleaseAll();
        if (m_ModalQuit) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return result;
    }

    bool EnsureInit() {
        if (m_Initialised) return true;
        // Only a signal (or the session ending) quits; closing the window asks first.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            CErrorLog::Write("SDL_Init failed: %s", SDL_GetError());
            return false;
        }
        WatchDisplayConnection();
        QuitOnHangUp();
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            CErrorLog::Write("SDL joystick: %s", SDL_GetError());
        m_Initialised = true;
        return true;
    }

    void WindowSize(int& w, int& h) const {
        w = h = 0;
        if (m_Window) SDL_GetWindowSize(m_Window, &w, &h);
    }

    void MapMouse(int wx, int wy, int& sx, int& sy) const {
        int w, h;
        WindowSize(w, h);
        const int strip = Strip();
        OutputToPicture(wx, wy - strip, w, h - strip, m_PictureWidth, m_PictureHeight, sx, sy);
    }

    void Warp(int x, int y) {
        if (!m_Window) return;
        int w, h, wx, wy;
        WindowSize(w, h);
        const int strip = Strip();
        PictureToOutput(x, y, w, h - strip, m_PictureWidth, m_PictureHeight, wx, wy);
        SDL_WarpMouseInWindow(m_Window, wx, wy + strip);
    }

    // The outer frame's position for the client area at cx, cy. SDL reports
    // where the client area is, but a window is created with its frame's
    // top-left corner where asked (a window manager places the frame there;
    // without one there is no frame and the two are the same), so the frame's
    // position is what is kept and what the window is made at again.
    void FramePosition(int cx, int cy, int& x, int& y) const {
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(m_Window, &top, &left, nullptr, nullptr) != 0) top = left = 0;
        x = cx - left;
        y = cy - top;
    }

    static uint32_t EventWindowId(const SDL_Event& e, bool& has) {
        has = true;
        switch (e.type) {
        case SDL_WINDOWEVENT: return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return e.key.windowID;
        case SDL_TEXTINPUT: return e.text.windowID;
        case SDL_TEXTEDITING: return e.edit.windowID;
        case SDL_MOUSEMOTION: return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return e.button.windowID;
        case SDL_MOUSEWHEEL: return e.wheel.windowID;
        default: has = false; return 0;
        }
    }

    static int MouseButtonIndex(uint8_t b) {
        switch (b) {
        case SDL_BUTTON_LEFT: return kMouseLeft;
        case SDL_BUTTON_RIGHT: return kMouseRight;
        case SDL_BUTTON_MIDDLE: return kMouseMiddle;
        default: return -1;
        }
    }

    void Handle(const SDL_Event& e, EventSink& sink) {
        bool hasId = false;
        uint32_t id = EventWindowId(e, hasId);
        if (hasId && id != m_WindowId) {
            if (ExtraWindow* w = FindExtraWindow(id)) w->HandleEvent(&e);
            return;
        }
        if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)
            NoteWindowChanged();
        // A lost device lost the texture's pixels: the next present makes it anew, whole.
        if (e.type == SDL_RENDER_DEVICE_RESET && m_Texture) {
            SDL_DestroyTexture(m_Texture);
            m_Texture = nullptr;
        }
        if (m_Ui && m_Ui->HandleEvent(e, m_FullScreen)) return;
        switch (e.type) {
        case SDL_QUIT: sink.OnQuit(); break;
        case SDL_WINDOWEVENT: HandleWindowEvent(e.window, sink); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: m_Input.FeedKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN); break;
        case SDL_MOUSEMOTION: {
            int sx, sy;
            MapMouse(e.motion.x, e.motion.y, sx, sy);
            m_Input.FeedMouseMove(sx, sy);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int sx, sy;
            MapMouse(e.button.x, e.button.y, sx, sy);
            m_Input.FeedMouseMove(sx, sy);
            m_Input.FeedMouseButton(MouseButtonIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            // SDL counts away from the user as positive.
            if (y != 0) m_Input.FeedWheel(-y);
            break;
        }
        case SDL_JOYDEVICEADDED:
            if (!m_Joystick) {
                m_Joystick = SDL_JoystickOpen(e.jdevice.which);
                if (m_Joystick) {
                    m_JoystickId = SDL_JoystickInstanceID(m_Joystick);
                    m_Input.FeedJoystickPresent(true);
                }
            }
            break;
        case SDL_JOYDEVICEREMOVED:
            if (m_Joystick && e.jdevice.which == m_JoystickId) {
                SDL_JoystickClose(m_Joystick);
                m_Joystick = nullptr;
                m_Input.FeedJoystickPresent(false);
            }
            break;
        case SDL_JOYAXISMOTION:
            if (m_Joystick && e.jaxis.which == m_JoystickId) m_Input.FeedJoyAxis(e.jaxis.axis, e.jaxis.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (m_Joystick && e.jbutton.which == m_JoystickId)
                m_Input.FeedJoyButton(e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
            break;
        default: break;
        }
    }

    void HandleWindowEvent(const SDL_WindowEvent& w, EventSink& sink) {
        switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: sink.OnCloseRequest(); break;
        case SDL_WINDOWEVENT_MOVED:
            if (!m_FullScreen && !m_Minimized) {
                int x, y;
                FramePosition(w.data1, w.data2, x, y);
                sink.OnMoved(x, y);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED: m_Minimized = true; break;
        case SDL_WINDOWEVENT_RESTORED: m_Minimized = false; break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            m_Minimized = false;
            if (!m_FullScreen) sink.OnMaximized();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: m_Input.ReleaseAll(); break;
        default: break;
        }
    }

    SteadyClock m_Clock;
    bool m_Initialised = false;
    SDL_Window* m_Window = nullptr;
    uint32_t m_WindowId = 0;
    SDL_Renderer* m_Renderer = nullptr;
    SDL_Texture* m_Texture = nullptr;
    int m_TextureWidth = 0;
    int m_TextureHeight = 0;
    int m_PictureWidth = 640;
    int m_PictureHeight = 480;
    bool m_Minimized = false;
    bool m_FullScreen = false;
    // In full screen by covering the display (see CoverDisplay), and where
    // the window was before.
    bool m_CoversDisplay = false;
    int m_WindowedX = 0;
    int m_WindowedY = 0;
    SDL_Joystick* m_Joystick = nullptr;
    SDL_JoystickID m_JoystickId = -1;
    std::unique_ptr<MainWindowUi> m_Ui;
    bool m_ModalQuit = false;
    bool m_NeedRedraw = true;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace vld
