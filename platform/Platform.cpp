#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vld {

int64_t SteadyClock::NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SteadyClock::SleepUntilNs(int64_t deadlineNs) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
    ts.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
    // An absolute deadline: a signal that cuts the sleep short does not shift it.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void Backend::AddExtraWindow(ExtraWindow* w) {
    if (w && std::find(m_ExtraWindows.begin(), m_ExtraWindows.end(), w) == m_ExtraWindows.end())
        m_ExtraWindows.push_back(w);
}

void Backend::RemoveExtraWindow(ExtraWindow* w) {
    m_ExtraWindows.erase(std::remove(m_ExtraWindows.begin(), m_ExtraWindows.end(), w),
                         m_ExtraWindows.end());
}

void Backend::RedrawExtraWindows() {
    // A window may remove itself while redrawing.
    std::vector<ExtraWindow*> windows = m_ExtraWindows;
    for (ExtraWindow* w : windows)
        if (std::find(m_ExtraWindows.begin(), m_ExtraWindows.end(), w) != m_ExtraWindows.end())
            w->Redraw();
}

ExtraWindow* Backend::FindExtraWindow(uint32_t windowId) const {
    for (ExtraWindow* w : m_ExtraWindows)
        if (w->WindowId() == windowId) return w;
    return nullptr;
}

namespace {
// Never destroyed: the backend goes in ShutdownPlatform, while SDL still runs,
// not in a static destructor after main has returned.
std::unique_ptr<Backend>& CurrentBackend() {
    static auto* backend = new std::unique_ptr<Backend>;
    return *backend;
}
}  // namespace

void SetBackend(std::unique_ptr<Backend> backend) { CurrentBackend() = std::move(backend); }
bool HasBackend() { return CurrentBackend() != nullptr; }

Backend& GetBackend() {
    if (!CurrentBackend()) CurrentBackend() = MakeSdlBackend();
    return *CurrentBackend();
}

}  // namespace vld
