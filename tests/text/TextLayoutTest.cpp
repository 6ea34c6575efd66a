// Layout: line breaking, indents, tabs, alignment, line metrics, display
// events, the event cursor and the history seam.
#include <gtest/gtest.h>

#include "tests/text/TextTestUtil.h"

namespace {

// The letters of each line, as UTF-8.
std::vector<std::string> LineTexts(const TextControl& tc) {
    std::vector<std::string> out;
    const auto& lines = tc.Lines();
    const auto& recs = tc.Letters();
    // The last entry of Lines() only closes the list: its m_First bounds the line before it. Hence
    // the loop stops one early, and "A|B" gives three entries for two lines. Writing k + 1 <
    // size() also avoids an unsigned wrap when there are no lines.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        std::string s;
        for (int32_t i = lines[k].m_First; i < lines[k + 1].m_First; ++i) {
            if (!recs[i].IsControl()) s += vld::Cp932ToUtf8(recs[i].m_Character);
        }
        out.push_back(s);
    }
    return out;
}

// The x of every letter record, in order.
std::vector<int32_t> LetterXs(const TextControl& tc) {
    std::vector<int32_t> out;
    for (const ZLetterInfo& r : tc.Letters()) {
        if (!r.IsControl()) out.push_back(r.m_X);
    }
    return out;
}

// Lays out one case from a clean start: Clear drops the previous text and its paragraph style, and
// the area is set before the text, since lines are broken against its width. Both closing false
// flags keep the area and the page out of an installed history.
void Lay(TextControl& tc, int width, const std::string& utf8) {
    tc.Clear();
    tc.SetTextArea(0, 0, width, 400, false);
    tc.SetText(vld::Utf8ToCp932(utf8), false, false);
}

// One row of the breaking table. The name is only printed when the comparison fails, while the
// text is written in UTF-8 and converted by Lay.
struct BreakCase {
    const char* name;
    const char* text;  // laid out in an area 300 wide with no right indent
    std::vector<std::string> lines;
};

// With letters 28 wide, ten end at 280 and an eleventh at 308, past the limit of 300. One closing
// mark may hang there, but two take the letter before them down, and an opening mark may not end a
// line even where it fits. With track 2 the tenth letter runs from 270 to 298 and stays; with
// track 3 it runs from 279 to 307 and wraps.
TEST(TextLayout, LineBreakingRules) {
    FixedMeasurer measure(28, 28);
    measure.Set("W", 400, 28);
    // Without this tag the default right indent of 28 would cut the limit to 272, and only nine
    // letters would fit.
    const char* const r0 = "<RIGHTINDENT=0>";
    const BreakCase cases[] = {
        {"ten letters fit", "ABCDEFGHIJK", {"ABCDEFGHIJ", "K"}},
        {"full stop hangs", "ABCDEFGHIJ。X", {"ABCDEFGHIJ。", "X"}},
        {"hanging at the very end", "ABCDEFGHIJ。", {"ABCDEFGHIJ。"}},
        {"two closing marks move with the letter before", "ABCDEFGHIJ」。X", {"ABCDEFGHI", "J」。X"}},
        {"opening mark moves down", "ABCDEFGHI「JK", {"ABCDEFGHI", "「JK"}},
        {"empty sets break before the letter", "<FIRSTWORDRAP=\"\"><LASTWORDRAP=\"\">ABCDEFGHIJ。",
         {"ABCDEFGHIJ", "。"}},
        {"a letter wider than the area", "AWB", {"A", "W", "B"}},
        {"paragraph and line breaks", "AB|C<BR>D", {"AB", "C", "D"}},
        {"two paragraph breaks", "A||B", {"A", "", "B"}},
        {"no return never breaks", "<NORETURN>ABCDEFGHIJKLM", {"ABCDEFGHIJKLM"}},
        {"track counts", "<TRACK=2>ABCDEFGHIJK", {"ABCDEFGHIJ", "K"}},
        {"track 3 pushes the tenth letter", "<TRACK=3>ABCDEFGHIJK", {"ABCDEFGHI", "JK"}},
    };
    TextControl tc;
    for (const BreakCase& c : cases) {
        Lay(tc, 300, std::string(r0) + c.text);
        EXPECT_EQ(LineTexts(tc), c.lines) << c.name;
    }
}

TEST(TextLayout, ElevenLettersAndTheLimit) {
    FixedMeasurer measure(28, 28);
    TextControl tc;
    Lay(tc, 300, "<RIGHTINDENT=0>ABCDEFGHIJK");
    EXPECT_EQ(LetterXs(tc), (std::vector<int32_t>{0, 28, 56, 84, 112, 140, 168, 196, 224, 252, 0}));
    // The default right indent with word wrap is the default letter size.
    Lay(tc, 328, "ABCDEFGHIJK");
    // Eleven letters need 308 and would fit in 328, so the wrap shows that the indent of 28 was
    // taken off, leaving 300.
    EXPECT_EQ(LineTexts(tc), (std::vector<std::string>{"ABCDEFGHIJ", "K"}));
}

TEST(TextLayout, IndentsAndAutoIndent) {
    FixedMeasurer measure(28, 28);
    TextControl tc;
    Lay(tc, 300, "<RIGHTINDENT=0><LEFTINDENT=20><FIRSTINDENT=50>ABCDEFGHIJ|KL");
    EXPECT_EQ(LineTexts(tc), (std::vector<std::string>{"ABCDEFGH", "IJ", "KL"}));
    EXPECT_EQ(LetterXs(tc), (std::vector<int32_t>{50, 78, 106, 134, 162, 190, 218, 246, 20, 48, 50, 78}));

    // After 「 on the first line the later lines, also of later paragraphs, begin at its right edge.
    Lay(tc, 300, "<RIGHTINDENT=0><AUTOINDENT=\"「\">「ABCDEFGHIJKLM|NOPQRSTUVWXYZ");
    // The mark is 28 wide, so J and X, which follow wraps, begin at 28. The second paragraph still
    // fits ten letters on its first line because that line begins at 0.
    EXPECT_EQ(LineTexts(tc), (std::vector<std::string>{"「ABCDEFGHI", "JKLM", "NOPQRSTUVW", "XYZ"}));
    std::vector<int32_t> xs = LetterXs(tc);
    EXPECT_EQ(xs[10], 28);  // J
    EXPECT_EQ(xs[14], 0);   // N: a paragraph's first line keeps the first indent
    EXPECT_EQ(xs[24], 28);  // X
    EXPECT_EQ(tc.ParagraphStyle().m_LeftIndent, 28);

    // Only in the first two thirds of the limit.
    Lay(tc, 300, "<RIGHTINDENT=0><AUTOINDENT=\"「\">ABCDEFG「HIJKLM");
    // Here the mark is the eighth letter, running from 196 to 224, and two thirds of 300 is 200.
    // Its right edge lies beyond that, so the left indent stays 0.
    EXPECT_EQ(tc.ParagraphStyle().m_LeftIndent, 0);
}

TEST(TextLayout, TabsAndAlignment) {
    FixedMeasurer measure(28, 28);
    TextControl tc;
    // A tab moves to the next stop even when the pen already stands on one. With stops every 28, A
    // ends at 28 and the tab goes on to 56; a second tab goes to 84. A width of zero or less falls
    // back to these default stops.
    struct Case {
        const char* text;  // laid out 300 wide with no right indent
        std::vector<int32_t> xs;
    } cases[] = {
        {"<TABWIDTH=100>A\tB\tC", {0, 100, 200}},
        {"<TABWIDTH=100>\tB", {100}},
        // No tab width: the next multiple of the default letter size, never a division by zero.
        {"A\tB", {0, 56}},
        {"<TABWIDTH=0>\tB", {28}},
        {"<TABWIDTH=-5>A\t\tB", {0, 84}},
        // The last letter's left edge goes to the limit.
        {"<ALIGN=right>AB", {272, 300}},
        {"<ALIGN=right>AB|C", {272, 300, 300}},
        // With a click wait at the end the letters end at the limit.
        {"<ALIGN=right>AB\\", {244, 272}},
        {"<ALIGN=center>AB", {136, 164}},
        {"<ALIGN=left>AB", {0, 28}},
    };
    // For right alignment, B at 28 is moved by 300 - 28 = 272. A closing click wait stands at 56,
    // after B, so the shift is only 244. Centring halves 272 to 136. Each line is shifted on its
    // own, which puts the lone C at 300.
    for (const Case& c : cases) {
        Lay(tc, 300, std::string("<RIGHTINDENT=0>") + c.text);
        EXPECT_EQ(LetterXs(tc), c.xs) << c.text;
    }
}

TEST(TextLayout, LineFeedsAndBaseline) {
    FixedMeasurer measure(28, 28);
    TextControl tc;
    struct Case {
        const char* text;
        // The stored feed is the gap from the bottom of this line to the top of the next, so it
        // can be negative. A positive tag value is the distance between tops, giving 32 - 28 = 4;
        // a negative one gives the gap directly.
        int32_t feed;  // of the first line's events
    } cases[] = {
        {"<FEED=32>A|B", 4},   // tops 32 apart
        {"<FEED=-4>A|B", 4},   // a gap of 4: also 32 apart
        {"A|B", -27},          // default feed 1: tops 1 apart
        {"<FEED=40>A|<FEED=20>B", 12},
    };
    for (const Case& c : cases) {
        Lay(tc, 300, c.text);
        // Two lines and the closing entry.
        ASSERT_EQ(tc.Lines().size(), 3u) << c.text;
        EXPECT_EQ(tc.Lines()[0].m_Height, 28);
        EXPECT_EQ(tc.Lines()[0].m_Feed, c.feed) << c.text;
        // Events carry a copy of their line's metrics, which must agree with the line table.
        EXPECT_EQ(tc.Page()[0].m_LineFeed, c.feed) << c.text;
        EXPECT_EQ(tc.Page()[0].m_LineHeight, 28) << c.text;
    }
    // A feed set in the second line counts from there on; the first line keeps its own.
    Lay(tc, 300, "<FEED=40>A|<FEED=20>B|C");
    EXPECT_EQ(tc.Lines()[0].m_Feed, 12);
    // 20 - 28 = -8: the line has no tag after B, so the new feed holds for all of it.
    EXPECT_EQ(tc.Lines()[1].m_Feed, -8);

    measure.Set("b", 28, 20);
    Lay(tc, 300, "Ab|<BASELINE=3>Ab");
    std::vector<int32_t> ys;
    for (const ZLetterInfo& r : tc.Letters()) {
        if (!r.IsControl()) ys.push_back(r.m_Y);
    }
    // Letter y counts from the top of its own line, and letters share a bottom edge: b, 20 high in
    // a line of 28, sits at 8. A baseline of 3 lifts both letters by 3, to -3 and 5.
    EXPECT_EQ(ys, (std::vector<int32_t>{0, 8, -3, 5}));

    // The line of only a tag takes the default size.
    Lay(tc, 300, "<SIZE=40>");
    EXPECT_EQ(tc.Lines()[0].m_Height, 28);
}

// Gives the event kinds as plain numbers so that a whole page compares at once: 0 control, 1
// letter, 2 line end, 3 text end, 4 final.
std::vector<int32_t> Kinds(const TextControl& tc) {
    std::vector<int32_t> out;
    for (const ZTextEvent& e : tc.Page()) out.push_back(e.m_Kind);
    return out;
}

TEST(TextLayout, EventsOfAPage) {
    FixedMeasurer measure(28, 28);
    TextControl tc;
    struct Case {
        const char* text;
        std::vector<int32_t> kinds;
    } cases[] = {
        {"", {3, 4}},
        {"<B>", {3, 4}},
        {"A", {1, 3, 4}},
        {"A||B", {1, 2, 2, 1, 3, 4}},
        {"A\\B#", {1, 0, 2, 1, 0, 3, 4}},
        {"A<B>", {1, 3, 4}},
    };
    // Style tags alone make no event, and even an empty text closes with 3 and 4. A wait mark adds
    // a line end only when text follows it: the backslash before B gives 0, 2, while the closing #
    // gives just 0. The empty line of "A||B" has its own line end.
    for (const Case& c : cases) {
        Lay(tc, 300, c.text);
        EXPECT_EQ(Kinds(tc), c.kinds) << c.text;
    }
}

TEST(TextLayout, LetterAndControlEventContents) {
    FixedMeasurer measure(28, 28);
    measure.Set("漢", 30, 40);
    // The quality is global and copied into each letter's style, so the test sets it back to 0 at
    // its end for the tests that follow.
    SetTextRenderQuality(2);
    TextControl tc;
    tc.SetDefaultTags("<SIZE=26><COL=\"112233\">");
    Lay(tc, 300, "A<B>漢[かん]<WAIT=500>?B<V=\"a.ogg\">C");
    const auto& page = tc.Page();
    ASSERT_EQ(page.size(), 10u);

    const ZTextEvent& a = page[0];
    EXPECT_EQ(a.m_Kind, ZTextEvent::kLetter);
    EXPECT_EQ(a.m_Style.m_Text, "A");
    EXPECT_EQ(a.m_Style.m_Size, 26);
    // The tag lists red first, while the style holds red in the lowest byte, so the pairs come out
    // reversed.
    EXPECT_EQ(a.m_Style.m_Colour, 0x00332211u);
    EXPECT_FALSE(a.m_Style.m_Bold);
    EXPECT_EQ(a.m_Style.m_Quality, 2);
    EXPECT_EQ(a.m_LineHeight, 40);
    EXPECT_EQ(a.m_Style.m_Y, 12);
    EXPECT_TRUE(a.m_LineStart);

    const ZTextEvent& kan = page[1];
    EXPECT_EQ(kan.m_Style.m_Text, JP("漢"));
    EXPECT_TRUE(kan.m_Style.m_Bold);
    EXPECT_EQ(kan.m_Style.m_X, 28);
    EXPECT_EQ(kan.m_Style.m_Y, 0);
    EXPECT_EQ(kan.m_Width, 30);
    EXPECT_EQ(kan.m_Height, 40);
    EXPECT_EQ(kan.m_Style.m_Ruby, (std::vector<std::string>{JP("か"), JP("ん")}));
    EXPECT_FALSE(kan.m_LineStart);

    const ZTextEvent& wait = page[2];
    EXPECT_EQ(wait.m_Kind, ZTextEvent::kControl);
    EXPECT_EQ(wait.m_Code, tagcode::kWait);
    EXPECT_EQ(wait.m_Value1, 500);
    EXPECT_EQ(wait.m_Style.m_Text, "");
    // A control takes the pen position after the letter before it: 28 + 30 = 58.
    EXPECT_EQ(wait.m_Style.m_X, 58);
    EXPECT_FALSE(wait.m_Selectable);

    // '?' with text after it: a line end, then the selectable choice mark.
    EXPECT_EQ(page[3].m_Kind, ZTextEvent::kLineEnd);
    EXPECT_EQ(page[3].m_LineHeight, 40);
    EXPECT_TRUE(page[3].m_LineStart);
    EXPECT_EQ(page[4].m_Code, tagcode::kChoice);
    EXPECT_TRUE(page[4].m_Selectable);
    // The choice mark begins a new line holding only letters 28 high, so the 40 of the first line
    // no longer applies.
    EXPECT_EQ(page[4].m_LineHeight, 28);
    EXPECT_EQ(page[5].m_Style.m_Text, "B");
    EXPECT_EQ(page[6].m_Code, tagcode::kVoice);
    EXPECT_EQ(page[6].m_String, "a.ogg");
    EXPECT_EQ(page[7].m_Style.m_Text, "C");
    EXPECT_EQ(page[8].m_Kind, ZTextEvent::kTextEnd);
    EXPECT_EQ(page[9].m_Kind, ZTextEvent::kFinal);
    SetTextRenderQuality(0);
}

TEST(TextLayout, EventCursor) {
    FixedMeasurer measure(28, 28);
    TextControl tc;
    EXPECT_TRUE(tc.IsEmpty());
    tc.NextEvent();  // nothing to take
    EXPECT_EQ(tc.CurrentEvent().m_Kind, ZTextEvent::kBuilt);
    EXPECT_EQ(tc.PeekEvent().m_Kind, ZTextEvent::kBuilt);

    tc.SetTextArea(0, 0, 300, 100, false);
    tc.SetText("A", false, false);
    EXPECT_FALSE(tc.IsEmpty());
    // Each pair is the current kind and the peeked kind after one step. At the final event the
    // cursor stays put, so further steps are harmless and both keep giving 4.
    const std::vector<std::pair<int32_t, int32_t>> steps = {{1, 3}, {3, 4}, {4, 4}, {4, 4}};
    for (const auto& [current, next] : steps) {
        tc.NextEvent();
        EXPECT_EQ(tc.CurrentEvent().m_Kind, current);
        EXPECT_EQ(tc.PeekEvent().m_Kind, next);
    }
    tc.Clear();
    EXPECT_TRUE(tc.IsEmpty());
    EXPECT_EQ(tc.CurrentEvent().m_Kind, ZTextEvent::kBuilt);
}

TEST(TextLayout, PageStyleStartsFromTheDefaults) {
    FixedMeasurer measure(28, 28);
    TextControl tc;
    tc.SetDefaultTags("<ALIGN=right><SCROLLSPEED=3>");
    tc.SetTextArea(0, 0, 300, 100, false);
    tc.SetText("<ALIGN=center>A?", true, false);
    EXPECT_EQ(tc.ParagraphStyle().m_Align, 1);
    EXPECT_EQ(tc.ParagraphStyle().m_ScrollSpeed, 3);
    EXPECT_TRUE(tc.ParagraphStyle().m_ChoicePage);
    EXPECT_TRUE(tc.ParagraphStyle().m_AlreadyRead);
    EXPECT_EQ(tc.ParagraphStyle().m_RightIndent, 28);
    tc.Clear();
    // Clear resets the alignment to plain 0 and not to the default tags; the next SetText applies
    // those again, which brings back 2 for right.
    EXPECT_EQ(tc.ParagraphStyle().m_Align, 0);
    tc.SetText("B", false, false);
    EXPECT_EQ(tc.ParagraphStyle().m_Align, 2);
    EXPECT_FALSE(tc.ParagraphStyle().m_ChoicePage);
}

// A history that logs its calls as one string, so their order is checked too. It is installed for
// exactly its own lifetime, and the destructor removes the global pointer before it could dangle.
class RecordingHistory : public ZTextHistory {
public:
    RecordingHistory() { SetTextHistory(this); }
    ~RecordingHistory() override { SetTextHistory(nullptr); }
    void SetArea(int32_t x, int32_t y, int32_t w, int32_t h) override {
        m_Calls += "area(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                   std::to_string(h) + ")";
    }
    void Push(const std::vector<ZTextEvent>& events, const ZParagraphStyle&) override {
        m_Calls += "push(" + std::to_string(events.size()) + ")";
        m_Pages.push_back(events);
    }
    void Back() override { m_Calls += "back"; }
    void Forward() override { m_Calls += "forward"; }
    void Leave() override { m_Calls += "leave"; }
    // Hands out the first pushed page whatever the browsing calls were, so a Push must come first.
    // The alignment of 2 marks the style as coming from here.
    void CopyPage(std::vector<ZTextEvent>& events, ZParagraphStyle& style) override {
        m_Calls += "copy";
        events = m_Pages.front();
        style.m_Align = 2;
    }
    std::string m_Calls;
    std::vector<std::vector<ZTextEvent>> m_Pages;
};

TEST(TextLayout, HistorySeam) {
    FixedMeasurer measure(28, 28);
    RecordingHistory history;
    TextControl tc;
    tc.SetTextArea(1, 2, 300, 4, false);
    tc.SetTextArea(1, 2, 300, 4, true);
    tc.SetText("AB", false, false);
    tc.Clear();
    tc.SetText("AB", false, true);
    // Only the calls with a true flag arrive. The four events are A, B, the text end and the final
    // one.
    EXPECT_EQ(history.m_Calls, "area(1,2,300,4)push(4)");
    tc.Clear();
    tc.SetText("C", false, false);
    history.m_Calls.clear();
    tc.HistoryBack();
    tc.HistoryForward();
    tc.HistoryLeave();
    // Each browsing step first moves the history and then fetches the page it shows.
    EXPECT_EQ(history.m_Calls, "backcopyforwardcopyleavecopy");
    ASSERT_EQ(tc.Page().size(), 4u);
    EXPECT_EQ(tc.ParagraphStyle().m_Align, 2);
    // The copied page replaced "C" and the cursor was rewound, so the first step takes A.
    tc.NextEvent();
    EXPECT_EQ(tc.CurrentEvent().m_Style.m_Text, "A");
}

TEST(TextLayout, MeasuresWithTheRunStyle) {
    // Letters are measured with the style in effect, ruby included.
    struct SizeByStyle : ZLetterMeasurer {
        SizeByStyle() { SetLetterMeasurer(this); }
        ~SizeByStyle() override { SetLetterMeasurer(nullptr); }
        void Measure(const ZLetterStyle& s, int32_t& w, int32_t& h) override {
            w = s.m_Size + (s.m_Bold ? 1 : 0) + static_cast<int32_t>(s.m_Ruby.size()) * 100;
            h = s.m_Size;
        }
    } measure;
    TextControl tc;
    tc.SetTextArea(0, 0, 1000, 100, false);
    tc.SetText("A<SIZE=10>B<B>C</B>D[xy]", false, false);
    std::vector<int32_t> widths;
    for (const ZLetterInfo& r : tc.Letters()) {
        if (!r.IsControl()) widths.push_back(r.m_Width);
    }
    // A has the default size 28, B has 10, bold adds 1 for C, and D has two ruby letters: 10 + 2 x
    // 100 = 210. A style that leaked past its closing tag would make D 211.
    EXPECT_EQ(widths, (std::vector<int32_t>{28, 10, 11, 210}));
}

}  // namespace
