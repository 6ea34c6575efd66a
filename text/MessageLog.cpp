/*
 * Keeps a bounded queue of laid-out pages with two indices into it, the newest page and the viewed
 * one. Outside browsing the viewed index follows the newest; Back starts browsing one page before
 * it, and Forward ends browsing on reaching the newest again. Reset, also run by the constructor,
 * puts in one empty page, so CopyPage has a page to copy from the start.
 */
#include "text/MessageLog.h"

ZMessageLog* g_MessageLog = nullptr;

void ZMessageLog::Reset() {
    m_Pages.clear();
    ZMessageLogPage empty;
    ZTextEvent final;
    final.m_Kind = ZTextEvent::kFinal;
    empty.m_Events.push_back(final);
    m_Pages.push_back(std::move(empty));
    m_PageCount = 1;
    m_Newest = 0;
    m_Viewed = 0;
    m_Browsing = false;
    for (int32_t& v : m_Area) v = 0;
}

void ZMessageLog::SetArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (m_Area[0] == x && m_Area[1] == y && m_Area[2] == width && m_Area[3] == height) return;
    Reset();
    m_Area[0] = x, m_Area[1] = y, m_Area[2] = width, m_Area[3] = height;
}

void ZMessageLog::Push(const std::vector<ZTextEvent>& events, const ZParagraphStyle& style) {
    m_Pages.push_back(ZMessageLogPage{events, style});
    ++m_PageCount;
    ++m_Newest;
    if (m_PageCount > kMaxPages) {
        // Dropping the front shifts the indices down by one: with 101 pages m_Newest goes from 100
        // to 99.
        m_Pages.pop_front();
        --m_PageCount;
        --m_Newest;
        // The page being viewed moved down with the others.
        if (m_Viewed > 0) --m_Viewed;
    }
    if (!m_Browsing) m_Viewed = m_Newest;
}

void ZMessageLog::Back() {
    if (m_Browsing) {
        if (m_Viewed > 0) --m_Viewed;
        return;
    }
    // With a single page this gives -1 and browsing does not start.
    m_Viewed = m_Newest - 1;
    if (m_Viewed < 0) {
        m_Viewed = m_Newest;
        return;
    }
    m_Browsing = true;
}

void ZMessageLog::Forward() {
    if (!m_Browsing) return;
    ++m_Viewed;
    if (m_Viewed >= m_Newest) {
        m_Viewed = m_Newest;
        m_Browsing = false;
    }
}

void ZMessageLog::Leave() {
    if (!m_Browsing) return;
    m_Browsing = false;
    m_Viewed = m_Newest;
}

void ZMessageLog::CopyPage(std::vector<ZTextEvent>& events, ZParagraphStyle& style) {
    const ZMessageLogPage& page = m_Pages[static_cast<std::size_t>(m_Browsing ? m_Viewed : m_Newest)];
    events = page.m_Events;
    style = page.m_Style;
}
