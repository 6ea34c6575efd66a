#include <gtest/gtest.h>

#include <vector>

#include "text/MessageLog.h"

namespace {

// A page whose single letter event carries `mark` as its value, so pages can
// be told apart after copying.
std::vector<ZTextEvent> Page(int mark) {
    ZTextEvent letter;
    letter.m_Kind = ZTextEvent::kLetter;
    letter.m_Value1 = mark;
    ZTextEvent final;
    final.m_Kind = ZTextEvent::kFinal;
    return {letter, final};
}

// The mark of the page CopyPage gives; -1 for the empty page.
int Shown(ZMessageLog& log) {
    std::vector<ZTextEvent> events;
    ZParagraphStyle style;
    log.CopyPage(events, style);
    return events.size() == 2 ? static_cast<int>(events[0].m_Value1) : -1;
}

}  // namespace

TEST(MessageLog, ResetLeavesOneEmptyPageThatBackCannotEnter) {
    ZMessageLog log;
    std::vector<ZTextEvent> events;
    ZParagraphStyle style;
    style.m_LineOverMode = 7;
    log.CopyPage(events, style);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Kind, ZTextEvent::kFinal);
    EXPECT_EQ(style.m_LineOverMode, 0);
    log.Back();
    EXPECT_FALSE(log.IsBrowsing());
    EXPECT_EQ(log.Viewed(), 0);
    log.Forward();  // not browsing: nothing
    EXPECT_EQ(log.Viewed(), 0);
    EXPECT_FALSE(log.IsBrowsing());
}

TEST(MessageLog, BrowsingBackAndForwardThroughThreePages) {
    ZMessageLog log;
    for (int i = 1; i <= 3; ++i) log.Push(Page(i), ZParagraphStyle());
    ASSERT_EQ(log.Newest(), 3);
    EXPECT_EQ(Shown(log), 3);
    // The current text is the newest page: the first step back shows the one before.
    struct Step {
        char move;  // b back, f forward, l leave
        int viewed;
        bool browsing;
        int shown;
    } steps[] = {
        {'b', 2, true, 2}, {'b', 1, true, 1}, {'b', 0, true, -1}, {'b', 0, true, -1},
        {'f', 1, true, 1}, {'f', 2, true, 2}, {'f', 3, false, 3}, {'f', 3, false, 3},
        {'b', 2, true, 2}, {'l', 3, false, 3}, {'l', 3, false, 3},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        if (s.move == 'b') log.Back();
        if (s.move == 'f') log.Forward();
        if (s.move == 'l') log.Leave();
        EXPECT_EQ(log.Viewed(), s.viewed);
        EXPECT_EQ(log.IsBrowsing(), s.browsing);
        EXPECT_EQ(Shown(log), s.shown);
    }
}

TEST(MessageLog, KeepsAtMostOneHundredPages) {
    ZMessageLog log;
    for (int i = 1; i <= 99; ++i) log.Push(Page(i), ZParagraphStyle());
    EXPECT_EQ(log.PageCount(), 100);
    EXPECT_EQ(Shown(log), 99);
    EXPECT_EQ(log.Page(0).m_Events.size(), 1u);  // the empty page is still there
    log.Push(Page(100), ZParagraphStyle());      // the 100th push drops the empty page
    EXPECT_EQ(log.PageCount(), 100);
    EXPECT_EQ(log.Newest(), 99);
    EXPECT_EQ(log.Page(0).m_Events[0].m_Value1, 1);
    log.Push(Page(101), ZParagraphStyle());      // the 101st drops the first text
    EXPECT_EQ(log.Page(0).m_Events[0].m_Value1, 2);
    EXPECT_EQ(Shown(log), 101);
}

TEST(MessageLog, AnotherAreaStartsAfresh) {
    ZMessageLog log;
    log.SetArea(10, 20, 300, 100);
    log.Push(Page(1), ZParagraphStyle());
    log.SetArea(10, 20, 300, 100);  // the same area keeps the history
    EXPECT_EQ(log.PageCount(), 2);
    log.Back();
    log.SetArea(10, 20, 300, 101);
    EXPECT_EQ(log.PageCount(), 1);
    EXPECT_FALSE(log.IsBrowsing());
    EXPECT_EQ(Shown(log), -1);
}

TEST(MessageLog, TextControlPushesAndBrowsesThroughTheInstalledHistory) {
    ZMessageLog log;
    SetTextHistory(&log);
    TextControl text;
    text.SetTextArea(0, 0, 400, 100, true);
    text.SetText("A", false, true);
    text.Clear();
    text.SetText("B", false, true);
    text.SetText("C", false, false);  // without the flag: no page
    EXPECT_EQ(log.PageCount(), 3);
    text.HistoryBack();
    ASSERT_FALSE(text.Page().empty());
    EXPECT_EQ(text.Page()[0].m_Style.m_Text, "A");
    text.HistoryForward();
    EXPECT_FALSE(log.IsBrowsing());
    EXPECT_EQ(text.Page()[0].m_Style.m_Text, "B");
    SetTextHistory(nullptr);
}
