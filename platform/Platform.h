// The platform backend: window, events, screen presentation, message boxes,
// clock and input devices behind one interface. The player runs on the SDL
// backend; tests install the headless one (platform/Headless.h), which has a
// clock the test advances, input the test feeds, and the presented picture
// kept as pixels. No library type appears here.
//
// How to use:
//   vld::SetBackend(vld::MakeSdlBackend());   // or a HeadlessBackend in tests
//   vld::Backend& b = vld::GetBackend();      // falls back to SDL when none was set
//   b.Input()   raw keyboard/mouse/joystick state (platform/InputDevice.h)
//   b.GetClock() steady clock (headless: the fake clock)
//
// Extra windows (the debug window): a platform object that owns a second
// window derives from vld::ExtraWindow and registers itself with
// b.AddExtraWindow(this). The event pump hands it every event whose window id
// is WindowId() (as a pointer to the backend's native event, an SDL_Event for
// the SDL backend), those events never reach the game, and Redraw() is called
// once per pass of the main loop. Remove it with RemoveExtraWindow before it
// is destroyed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputDevice.h"

namespace vld {

// Milliseconds and nanoseconds of a monotonic clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowNs() = 0;
    // Sleeps until the clock reads at least deadline (an absolute time).
    virtual void SleepUntilNs(int64_t deadlineNs) = 0;
    int64_t NowMs() { return NowNs() / 1000000; }
};

// CLOCK_MONOTONIC, absolute-deadline sleeps with clock_nanosleep.
class SteadyClock : public Clock {
public:
    int64_t NowNs() override;
    void SleepUntilNs(int64_t deadlineNs) override;
};

// A clock that only moves when told: sleeping jumps to the deadline at once.
class FakeClock : public Clock {
public:
    int64_t NowNs() override { return m_Now; }
    void SleepUntilNs(int64_t deadlineNs) override {
        if (deadlineNs > m_Now) m_Now = deadlineNs;
        ++m_Sleeps;
    }
    void AdvanceMs(int64_t ms) { m_Now += ms * 1000000; }
    void SetNowMs(int64_t ms) { m_Now = ms * 1000000; }
    int Sleeps() const { return m_Sleeps; }

private:
    int64_t m_Now = 1000000000;  // not 0, so nothing relies on a zero start
    int m_Sleeps = 0;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// What the event pump reports to the application window.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void OnCloseRequest() = 0;         // the user closed the main window
    virtual void OnQuit() = 0;                 // forced end (signal, session end)
    virtual void OnMoved(int x, int y) = 0;    // main window moved (its outer frame's position)
    virtual void OnMaximized() = 0;            // main window maximised
};

class ExtraWindow {
public:
    virtual ~ExtraWindow() = default;
    virtual uint32_t WindowId() const = 0;
    virtual void HandleEvent(const void* nativeEvent) = 0;
    virtual void Redraw() = 0;
};

struct MainWindowSpec {
    std::string captionUtf8;
    int width = 640;   // client size
    int height = 480;
    int x = 0;         // outer frame's position on the desktop, already placed
    int y = 0;
    // A window that may be maximised (which the game takes as a request for
    // full screen); it may then also be resized, the picture scaled to fit.
    bool maximizable = false;
};

class Backend {
public:
    virtual ~Backend() = default;

    InputDevice& Input() { return m_Input; }
    virtual Clock& GetClock() = 0;

    // The part of the desktop a window may take (work area of the first display).
    virtual Rect UsableDisplayBounds() = 0;
    // The menu bar's strip above the picture in a window (its client area is
    // that much taller than the picture); 0 where no menu bar is drawn.
    virtual int MenuStripHeight() const { return 0; }
    virtual bool CreateMainWindow(const MainWindowSpec& spec) = 0;
    virtual void DestroyMainWindow() = 0;
    virtual bool HasMainWindow() const = 0;
    virtual void SetCaption(const std::string& utf8) = 0;
    virtual bool IsMinimized() const = 0;
    // Full screen (desktop resolution, picture scaled with its aspect kept) or
    // a window whose client size is the screen size. Returns false when the
    // mode could not be set.
    virtual bool SetDisplayMode(bool fullScreen, int width, int height) = 0;
    virtual bool IsFullScreen() const = 0;
    // Shows a 32-bit picture (bytes B,G,R,A per pixel, rows top-down), called
    // once a frame. `changed` lists the `count` rectangles (inside the picture)
    // where it differs from the picture of the last call; outside them the
    // pixels are the same. A count of 0 says nothing changed: a backend that
    // still shows the last picture need not draw at all. A picture of another
    // size than the last one is taken whole, whatever the list says.
    virtual void Present(const uint32_t* pixels, int width, int height, int pitchBytes, const Rect* changed,
                         int count) = 0;

    // Handles every pending event; with wait, first blocks until one arrives.
    virtual void PumpEvents(bool wait, EventSink& sink) = 0;

    // Yes/No question owned by the main window, No preselected. True for Yes.
    virtual bool AskYesNo(const std::string& textUtf8, const std::string& captionUtf8) = 0;

    void AddExtraWindow(ExtraWindow* w);
    void RemoveExtraWindow(ExtraWindow* w);
    void RedrawExtraWindows();

protected:
    // The extra window that owns a window id, or null.
    ExtraWindow* FindExtraWindow(uint32_t windowId) const;

    InputDevice m_Input;
    std::vector<ExtraWindow*> m_ExtraWindows;
};

std::unique_ptr<Backend> MakeSdlBackend();
void SetBackend(std::unique_ptr<Backend> backend);
bool HasBackend();
Backend& GetBackend();

}  // namespace vld
