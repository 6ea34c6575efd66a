// ZMessageLog: the engine's one message history (backlog). Every text a
// message window lays out is pushed as one page, exactly as it was laid out:
// its display events and its paragraph style. The reader browses the pages
// back and forward in the message window, which then shows a history page in
// place of its current one. The history belongs to one text area: a window
// with another area starts it afresh. It is not saved.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "text/TextControl.h"

struct ZMessageLogPage {
    std::vector<ZTextEvent> m_Events;
    ZParagraphStyle m_Style;
};

class ZMessageLog final : public ZTextHistory {
public:
    static constexpr int32_t kMaxPages = 100;

    ZMessageLog() { Reset(); }

    // One empty page (a lone final event, default style); not browsing; area 0.
    void Reset();
    // A different area resets the history first.
    void SetArea(int32_t x, int32_t y, int32_t width, int32_t height) override;
    // Appends a copy as the newest page; beyond 100 pages the oldest goes.
    void Push(const std::vector<ZTextEvent>& events, const ZParagraphStyle& style) override;
    void Back() override;
    void Forward() override;
    void Leave() override;
    // The viewed page while browsing, else the newest.
    void CopyPage(std::vector<ZTextEvent>& events, ZParagraphStyle& style) override;

    int32_t PageCount() const { return m_PageCount; }
    int32_t Newest() const { return m_Newest; }
    int32_t Viewed() const { return m_Viewed; }
    bool IsBrowsing() const { return m_Browsing; }
    const ZMessageLogPage& Page(int32_t index) const { return m_Pages[static_cast<std::size_t>(index)]; }

private:
    std::deque<ZMessageLogPage> m_Pages;
    int32_t m_PageCount = 0;
    int32_t m_Newest = 0;
    int32_t m_Viewed = 0;
    bool m_Browsing = false;
    int32_t m_Area[4] = {0, 0, 0, 0};
};

// The engine-wide history: made by the system start-up (and installed as the
// text controls' history), deleted by its shutdown; null outside.
extern ZMessageLog* g_MessageLog;
// Whether the engine-wide history is showing an older page.
inline bool IsHistoryBrowsing() { return g_MessageLog && g_MessageLog->IsBrowsing(); }
