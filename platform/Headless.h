// The headless backend for tests: no window system, a fake clock, window
// events and message-box answers queued by the test, and the presented picture
// kept as pixels.
//
//   auto owned = std::make_unique<vld::HeadlessBackend>();
//   vld::HeadlessBackend* hb = owned.get();
//   vld::SetBackend(std::move(owned));
//   hb->Input().FeedKey(vld::scancode::Escape, true);
//   hb->QueueAnswer(true);  hb->PushClose();
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace vld {

class HeadlessBackend : public Backend {
public:
    struct Question {
        std::string textUtf8;
        std::string captionUtf8;
    };

    FakeClock& Fake() { return m_Clock; }
    Clock& GetClock() override { return m_Clock; }

    Rect UsableDisplayBounds() override { return m_Bounds; }
    bool CreateMainWindow(const MainWindowSpec& spec) override;
    void DestroyMainWindow() override;
    bool HasMainWindow() const override { return m_HasWindow; }
    void SetCaption(const std::string& utf8) override { m_Spec.captionUtf8 = utf8; }
    bool IsMinimized() const override { return m_Minimized; }
    bool SetDisplayMode(bool fullScreen, int width, int height) override;
    bool IsFullScreen() const override { return m_FullScreen; }
    void Present(const uint32_t* pixels, int width, int height, int pitchBytes, const Rect* changed,
                 int count) override;
    void PumpEvents(bool wait, EventSink& sink) override;
    bool AskYesNo(const std::string& textUtf8, const std::string& captionUtf8) override;

    // --- set-up and inspection by tests ---
    void SetDisplayBounds(const Rect& r) { m_Bounds = r; }
    void SetRefuseFullScreen(bool refuse) { m_RefuseFullScreen = refuse; }
    const MainWindowSpec& Window() const { return m_Spec; }
    int WindowsCreated() const { return m_WindowsCreated; }

    // Window events, delivered by the next pump in the order pushed.
    void PushClose();
    void PushQuit();
    void PushMove(int x, int y);
    void PushMinimize(bool minimized);
    void PushMaximize();
    // Called at the start of every pump with its number (1 for the first):
    // tests script what happens on which pass of the main loop.
    std::function<void(int pump)> onPump;
    // Called when the pump must wait and no event is queued; it may push
    // events. Without it (or after 10000 waits in a row that brought nothing)
    // a quit is delivered, so a test cannot hang.
    std::function<void()> onIdleWait;
    int IdleWaits() const { return m_IdleWaits; }
    int Pumps() const { return m_Pumps; }

    // Answers of the Yes/No questions, in order; with none queued the
    // preselected No is taken.
    void QueueAnswer(bool yes) { m_Answers.push_back(yes); }
    const std::vector<Question>& Questions() const { return m_Questions; }

    // The picture as a window would show it (tightly packed rows): the
    // changed rectangles of every present applied to the one before.
    const std::vector<uint32_t>& Presented() const { return m_Presented; }
    int PresentedWidth() const { return m_PresentedWidth; }
    int PresentedHeight() const { return m_PresentedHeight; }
    // Every present, one a frame; those that changed pixels; the rectangles
    // of the last one that did.
    int Presents() const { return m_Presents; }
    int ChangedPresents() const { return m_ChangedPresents; }
    const std::vector<Rect>& LastChanged() const { return m_LastChanged; }

private:
    struct Event {
        enum Kind { Close, Quit, Move, Minimize, Maximize } kind;
        int x = 0, y = 0;
        bool flag = false;
    };
    void Deliver(const Event& e, EventSink& sink);

    FakeClock m_Clock;
    Rect m_Bounds{0, 0, 1920, 1080};
    MainWindowSpec m_Spec;
    bool m_HasWindow = false;
    bool m_Minimized = false;
    bool m_FullScreen = false;
    bool m_RefuseFullScreen = false;
    int m_WindowsCreated = 0;
    std::deque<Event> m_Events;
    int m_IdleWaits = 0;
    int m_EmptyWaits = 0;
    int m_Pumps = 0;
    std::deque<bool> m_Answers;
    std::vector<Question> m_Questions;
    std::vector<uint32_t> m_Presented;
    int m_PresentedWidth = 0;
    int m_PresentedHeight = 0;
    int m_Presents = 0;
    int m_ChangedPresents = 0;
    std::vector<Rect> m_LastChanged;
};

}  // namespace vld
