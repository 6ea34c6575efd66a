/*
 * Stands in for a window system in memory: window state is plain fields, and a present copies
 * pixels into a stored picture. The Push functions only queue events; nothing reaches the sink or
 * changes window state until PumpEvents drains the queue through Deliver. Questions take their
 * answers from a separate queue, so pumping does not affect them.
 */
#include "platform/Headless.h"

#include <algorithm>
#include <cstring>

namespace vld {

bool HeadlessBackend::CreateMainWindow(const MainWindowSpec& spec) {
    m_Spec = spec;
    m_HasWindow = true;
    m_Minimized = false;
    m_FullScreen = false;
    ++m_WindowsCreated;
    return true;
}

void HeadlessBackend::DestroyMainWindow() { m_HasWindow = false; }

bool HeadlessBackend::SetDisplayMode(bool fullScreen, int width, int height) {
    // Only entering full screen can be refused, and the old mode and size then stay in place.
    if (fullScreen && m_RefuseFullScreen) return false;
    m_FullScreen = fullScreen;
    m_Spec.width = width;
    m_Spec.height = height;
    return true;
}

void HeadlessBackend::Present(const uint32_t* pixels, int width, int height, int pitchBytes, const Rect* changed,
                              int count) {
    ++m_Presents;
    if (width <= 0 || height <= 0) return;
    // Declared outside the block below because changed may point to it until the copy loop ends.
    const Rect whole{0, 0, width, height};
    // A new size discards the old picture, so the caller's rectangles are replaced by one covering
    // everything.
    if (width != m_PresentedWidth || height != m_PresentedHeight) {
        m_Presented.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        m_PresentedWidth = width;
        m_PresentedHeight = height;
        changed = &whole;
        count = 1;
    }
    if (count <= 0) return;
    ++m_ChangedPresents;
    m_LastChanged.assign(changed, changed + count);
    for (int i = 0; i < count; ++i) {
        const Rect& r = changed[i];
        // Clip to the picture: x = -5 with w = 20 gives columns 0 to 14. Source rows step by
        // pitchBytes, stored rows by width.
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
        for (int y = y0; y < y1 && x0 < x1; ++y)
            std::memcpy(&m_Presented[static_cast<size_t>(y) * width + x0],
                        reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes +
                            static_cast<size_t>(x0) * 4,
                        static_cast<size_t>(x1 - x0) * 4);
    }
}

void HeadlessBackend::PushClose() { m_Events.push_back({Event::Close}); }
void HeadlessBackend::PushQuit() { m_Events.push_back({Event::Quit}); }
void HeadlessBackend::PushMove(int x, int y) { m_Events.push_back({Event::Move, x, y}); }
void HeadlessBackend::PushMinimize(bool minimized) {
    Event e{Event::Minimize};
    // Set by name, as x and y come before flag in the aggregate.
    e.flag = minimized;
    m_Events.push_back(e);
}
void HeadlessBackend::PushMaximize() { m_Events.push_back({Event::Maximize}); }

void HeadlessBackend::Deliver(const Event& e, EventSink& sink) {
    switch (e.kind) {
    case Event::Close: sink.OnCloseRequest(); break;
    case Event::Quit: sink.OnQuit(); break;
    case Event::Move:
        m_Spec.x = e.x;
        m_Spec.y = e.y;
        sink.OnMoved(e.x, e.y);
        break;
    // The sink is not told; the change shows through IsMinimized.
    case Event::Minimize: m_Minimized = e.flag; break;
    case Event::Maximize: sink.OnMaximized(); break;
    }
}

void HeadlessBackend::PumpEvents(bool wait, EventSink& sink) {
    ++m_Pumps;
    // Runs before the queue is tested, so events pushed here prevent the idle wait.
    if (onPump) onPump(m_Pumps);
    if (wait && m_Events.empty()) {
        ++m_IdleWaits;
        if (onIdleWait) onIdleWait();
        // Without a callback, or after very many fruitless waits, quit: a test never hangs.
        m_EmptyWaits = m_Events.empty() ? m_EmptyWaits + 1 : 0;
        if (m_Events.empty() && (!onIdleWait || m_EmptyWaits >= 10000)) m_Events.push_back({Event::Quit});
    }
    while (!m_Events.empty()) {
        Event e = m_Events.front();
        // Removed before delivery, so events the sink pushes join this same pump.
        m_Events.pop_front();
        Deliver(e, sink);
    }
}

bool HeadlessBackend::AskYesNo(const std::string& textUtf8, const std::string& captionUtf8) {
    m_Questions.push_back({textUtf8, captionUtf8});
    if (m_Answers.empty()) return false;
    bool yes = m_Answers.front();
    m_Answers.pop_front();
    return yes;
}

}  // namespace vld
