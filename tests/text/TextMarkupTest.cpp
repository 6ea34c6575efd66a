// Markup stage: letter records, tags and their values, colours, default tags.
#include <gtest/gtest.h>

#include "platform/ErrorLog.h"
#include "script/Variables.h"
#include "tests/text/TextTestUtil.h"

namespace {

// Describe() prints a control record as its code, so letters that are digits look like codes: in
// "5 0 103 204 O F F" the 5 and 0 are letters of "50%OFF", while 103 and 204 are codes.
struct RecordCase {
    const char* text;      // UTF-8
    const char* expected;  // Describe() of the records
};

// Place decides what a mark means. '%' and '?' before other letters give 204 and 203, with 103 in
// front when text comes before them, as in "50%OFF" against "%A". A last '%' stays a letter and a
// last '?' gives 202. '#' and '&' count only at the end: "A#" gives 201, "#A" two letters.
TEST(TextMarkup, RecordsOfSpecialCharactersAndTags) {
    const RecordCase cases[] = {
        {"<B>A</B>B", "52 A 53 B"},
        {"50%OFF", "5 0 103 204 O F F"},
        {"50%", "5 0 %"},
        {"%A", "204 A"},
        {"?A", "203 A"},
        {"Q?はい?いいえ?", "Q 103 203 は い 103 203 い い え 202"},
        {"|A", "103 A"},
        {"A#", "A 201"},
        {"#A", "# A"},
        {"A&", "A 200"},
        {"&A", "& A"},
        {"A\\B", "A 205 103 B"},
        {"A\tB", "A 101 B"},
        {"A<BR>B<->C<TAB>", "A 102 B 103 C 101"},
        {"<C><WAIT=5><EFFECT></EFFECT><V=\"a\"></V>", "205 206 207 210 208 209"},
        {"<FONT=1><SIZE=2><I></I><U></U><D></D><O></O><S></S><G></G><F></F>",
         "50 51 54 55 56 57 58 59 60 61 62 63 64 65 66 67"},
        {"<ALIGN=1><LEFTINDENT=1><RIGHTINDENT=1><FIRSTINDENT=1><AUTOINDENT=1><WORDRAP></WORDRAP>",
         "150 151 152 153 154 155 156"},
        {"<FIRSTWORDRAP=1><LASTWORDRAP=1><TABWIDTH=1><NORETURN></NORETURN><LINEOVERMODE=1>"
         "<CLICKSKIPMODE=1><SCROLLSPEED=1><AUTOVOICESTOP=1>",
         "157 158 159 160 161 162 163 164 165"},
        {"<SHADOW=1,1><COL=\"\"><ECOL=\"\"><GCOL=\"\"><SPEED=1><TRACK=1><FEED=1><BASELINE=1>",
         "68 70 71 72 73 100 105 106"},
        // Escapes are plain letters and take no ruby.
        {"<LT><GT><#><$><@><;><LV><GV><?><|><%><&><\\><[><]>", "< > # $ @ ; { } ? | % & \\ [ ]"},
        {"<LT>[x]", "< [ x ]"},
        // Ruby belongs to the letter before '['; markup is not read inside.
        {"漢[かん]字", "漢[か,ん] 字"},
        {"a[<B>]b", "a[<,B,>] b"},
        {"B漢[か", "B"},
        // Trail bytes that look like markup are plain letters.
        {"ボール表示ソーポ", "ボ ー ル 表 示 ソ ー ポ"},
        {"マゾ[ソ]", "マ ゾ[ソ]"},
        // Blanks in a tag name are left out.
        {"< B >x", "52 x"},
        // A valued tag without a value ends at its own '>'.
        {"<SIZE>AB>", "51 A B >"},
        {"", ""},
    };
    for (const RecordCase& c : cases) {
        // DescribeText() converts the row to CP932 before parsing, so trail bytes equal to ASCII
        // marks do reach the parser: ー ends in 0x5B, the code of '[', and ソ in 0x5C, the
        // backslash.
        EXPECT_EQ(DescribeText(c.text), c.expected) << c.text;
    }
}

// The bytes are given as CP932 directly, because a lone lead byte has no UTF-8 form to convert
// from. 0x81 opens a two-byte letter; with nothing after it, it must stay a letter of one byte.
TEST(TextMarkup, LoneLeadByteAtTheEndIsOneLetter) {
    std::vector<ZLetterInfo> records;
    TextControl::SetLetterInfo(std::string("A\x81", 2), records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].m_Character, "\x81");
    records.clear();
    // A lead byte right before the '[' of a ruby still pairs with it.
    TextControl::SetLetterInfo(std::string("\x81[", 2), records);
    // 0x5B is '[' but also a valid second byte, and 0x81 0x5B is the letter ー, so one record is
    // expected and not a letter with an open ruby.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_Character, "\x81[");
}

struct MessageCase {
    const char* text;
    const char* expected;
    const char* message;  // UTF-8, the kit error log's last message
};

// An unneeded value leaves the tag itself valid: "<B=1>" records 52, then "= 1 >" as letters. An
// unknown name is dropped with its '<', so "<XYZ>x" goes on at '>'. A tag still open at the end of
// the text, also one whose only '>' stands in quotes, is dropped with the rest and leaves just the
// A.
TEST(TextMarkup, MalformedTagsLogAndGoOn) {
    const MessageCase cases[] = {
        {"<B=1>", "52 = 1 >", "TextControl::DivideTag() 設定値不要なタグに値を設定している"},
        {"<XYZ>x", "> x", "TextControl::DivideTag() 未知のタグ"},
        {"<XYZ=1>x", "= 1 > x", "TextControl::DivideTag() 未知のタグ"},
        {"A<B", "A", "TextControl::DivideTag() 予期せぬ終端"},
        {"A<SIZE=3", "A", "TextControl::DivideTag() 予期せぬ終端"},
        {"A<V=\">\"", "A", "TextControl::DivideTag() 予期せぬ終端"},
    };
    for (const MessageCase& c : cases) {
        // Several rows expect the same message, so one left over from the row before could pass
        // for a new one if the log were not emptied.
        CErrorLog::Clear();
        EXPECT_EQ(DescribeText(c.text), c.expected) << c.text;
        EXPECT_EQ(vld::Cp932ToUtf8(CErrorLog::LastMessage()), c.message) << c.text;
    }
}

struct ValueCase {
    const char* text;
    int32_t code;
    int64_t value1;
    int64_t value2;
    const char* string;  // UTF-8
};

// Numbers are cut toward zero: 32.9 gives 32, -2.5 gives -2. ALIGN takes its words in upper or
// lower case but not in quotes: Center gives 1, the quoted word 0. V keeps only the quoted part,
// so x"a>b"y gives a>b without the '>' ending the tag, and a doubled quote inside stands for one.
TEST(TextMarkup, TagValuesByKind) {
    const ValueCase cases[] = {
        {"<SIZE=32.9>", 51, 32, 0, ""},
        {"<SIZE=-2.5>", 51, -2, 0, ""},
        {"<SIZE= 5>", 51, 5, 0, ""},
        {"<SHADOW=3,2>", 68, 3, 2, ""},
        {"<SHADOW=-1>", 68, -1, 0, ""},
        {"<ALIGN=Center>", 150, 1, 0, ""},
        {"<ALIGN=RIGHT>", 150, 2, 0, ""},
        {"<ALIGN=\"center\">", 150, 0, 0, ""},
        {"<V=voice.ogg>", 208, 0, 0, ""},
        {"<V=\"表.ogg\">", 208, 0, 0, "表.ogg"},
        {"<V=\"a\"\"b\">", 208, 0, 0, "a\"b"},
        {"<V=x\"a>b\"y>", 208, 0, 0, "a>b"},
        {"<COL=\"FFDEAD\">", 70, 0, 0, "FFDEAD"},
        {"<AUTOINDENT=\"「（\">", 154, 0, 0, "「（"},
        {"<WAIT=1000>", 206, 1000, 0, ""},
    };
    for (const ValueCase& c : cases) {
        std::vector<ZLetterInfo> records;
        TextControl::SetLetterInfo(vld::Utf8ToCp932(c.text), records);
        // An ASSERT, because records[0] is read next. It ends the whole test, not just this row.
        ASSERT_EQ(records.size(), 1u) << c.text;
        const ZLetterInfo& r = records[0];
        EXPECT_TRUE(r.IsControl()) << c.text;
        EXPECT_EQ(r.m_Code, c.code) << c.text;
        EXPECT_EQ(r.m_Value1, c.value1) << c.text;
        EXPECT_EQ(r.m_Value2, c.value2) << c.text;
        EXPECT_EQ(vld::Cp932ToUtf8(r.m_String), c.string) << c.text;
    }
    // Values and expressions are not cut at any buffer size.
    const std::string longName(5000, 'v');
    std::vector<ZLetterInfo> records;
    // The tag gives one record and the braces expand to 5000 letters with a record each, so 5001
    // are expected.
    TextControl::SetLetterInfo("<V=\"" + longName + "\">{\"" + longName + "\"}", records);
    ASSERT_EQ(records.size(), 1u + longName.size());
    EXPECT_EQ(records[0].m_String, longName);
}

// On success out holds the token without its end mark, and pos stands just behind the mark. The
// first '}' is passed over because it is between quotes.
TEST(TextMarkup, SearchEndOfTokenSkipsQuotesAndTrailBytes) {
    const std::string text = vld::Utf8ToCp932("a\"}\"ソ}rest");
    std::size_t pos = 0;
    std::string out;
    ASSERT_TRUE(TextControl::SearchEndOfToken(text, pos, out, '}'));
    EXPECT_EQ(out, vld::Utf8ToCp932("a\"}\"ソ"));
    EXPECT_EQ(text.substr(pos), "rest");

    // The search starts on a quote that is never closed, so the '}' after it does not count. The
    // call fails, yet out is replaced by the rest of the text and pos moves to its end, 4.
    pos = 2;
    EXPECT_FALSE(TextControl::SearchEndOfToken("ab\"}", pos, out, '}'));
    EXPECT_EQ(out, "\"}");
    EXPECT_EQ(pos, 4u);
}

TEST(TextMarkup, ExpandTextReplacesBracedParts) {
    ZVariableStore store;
    store.DefineWork("#x", 2);
    store.DefineWork("$s", 1);
    store.SetNumberAt(fixed::FromInt(42), "#x", 1);
    store.SetStringAt(JP("表<"), "$s", 0);
    // ExpandText() finds variables through this global pointer, and the store is local to the
    // test. The checks here are EXPECTs, which do not return early, so the pointer is cleared
    // before the store goes away.
    g_VariableStore = &store;
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"a{1+2}b", "a3b"},
        {"{#x[1]:I5 F0}", "00042"},
        {"{#x[1]/4}", "10.5"},
        {"{\"a}b\"}", "a}b"},
        {"{\"ab\":T4 R}", "  ab"},
        {"{$s}", "表<"},
        {"{$s:E}", "表<LT>"},
        {"ボ{1}", "ボ1"},  // ボ ends in 0x7B, which is no brace
    };
    for (const Case& c : cases) {
        // #x[1] is 42, so a quarter of it prints as 10.5: fractions are kept. The E option turns
        // '<' in a value into <LT>, which the markup stage reads as a letter and not as the start
        // of a tag.
        EXPECT_EQ(vld::Cp932ToUtf8(TextControl::ExpandText(vld::Utf8ToCp932(c.text))), c.expanded) << c.text;
    }
    CErrorLog::Clear();
    // Without its '}' the expression runs to the end of the text and is still worked out: 2*3
    // gives the 6.
    EXPECT_EQ(TextControl::ExpandText("a{2*3"), "a6");
    EXPECT_EQ(vld::Cp932ToUtf8(CErrorLog::LastMessage()), "TextControl::SearchEndOfToken() 予期せぬ終端");
    // Expanded text is read for markup.
    EXPECT_EQ(DescribeText("{\"<B>\"}x"), "52 x");
    g_VariableStore = nullptr;
}

// The first pair of digits goes to the lowest byte, so FFDEAD gives 0x00ADDEFF. Pairs are read one
// by one, and a bad or incomplete pair counts as 0: FFDEA keeps FF and DE but loses the single A,
// and GG00FF keeps only its last pair.
TEST(TextMarkup, ParseTextColour) {
    struct Case {
        const char* text;
        uint32_t colour;
        bool logged;
    } cases[] = {
        {"FFDEAD", 0x00ADDEFF, false},
        {"ffdead", 0x00ADDEFF, false},
        {"102030", 0x00302010, false},
        {"FFDEA", 0x0000DEFF, true},
        {"GG00FF", 0x00FF0000, true},
        {"", 0, true},
    };
    for (const Case& c : cases) {
        CErrorLog::Clear();
        EXPECT_EQ(ParseTextColour(c.text), c.colour) << c.text;
        EXPECT_EQ(CErrorLog::LastMessage() == JP("色指定に誤りがある."), c.logged) << c.text;
    }
}

TEST(TextMarkup, StyleTagsSetTheLetterStyle) {
    std::vector<ZLetterInfo> records;
    TextControl::SetLetterInfo(
        "<FONT=3><SIZE=20><B><I><U><D><O><S><G><F><SHADOW=2,-3><COL=\"FF0000\"><ECOL=\"00FF00\">"
        "<GCOL=\"0000FF\"><SPEED=40><ALIGN=right>",
        records);
    ZLetterStyle s;
    for (const ZLetterInfo& r : records) ApplyStyleTag(r, s);
    EXPECT_EQ(s.m_Font, 3);
    EXPECT_EQ(s.m_Size, 20);
    EXPECT_TRUE(s.m_Bold && s.m_Italic && s.m_Underline && s.m_StrikeOut && s.m_Outline && s.m_Shadow &&
                s.m_Gradient && s.m_FadeIn);
    EXPECT_EQ(s.m_ShadowX, 2);
    EXPECT_EQ(s.m_ShadowY, -3);
    EXPECT_EQ(s.m_Colour, 0x000000FFu);
    EXPECT_EQ(s.m_EdgeColour, 0x0000FF00u);
    EXPECT_EQ(s.m_GradientColour, 0x00FF0000u);
    EXPECT_EQ(s.m_Speed, 40);

    // s keeps the flags set above, so finding them off proves the closing tags and not the
    // defaults of a fresh style.
    records.clear();
    TextControl::SetLetterInfo("</B></I></U></D></O></S></G></F>", records);
    for (const ZLetterInfo& r : records) ApplyStyleTag(r, s);
    EXPECT_FALSE(s.m_Bold || s.m_Italic || s.m_Underline || s.m_StrikeOut || s.m_Outline || s.m_Shadow ||
                 s.m_Gradient || s.m_FadeIn);
}

TEST(TextMarkup, IsSameIgnoresPositionFadeAndSpeed) {
    ZLetterStyle a;
    a.m_Text = "A";
    a.m_Ruby = {"x"};
    struct Case {
        void (*change)(ZLetterStyle&);
        bool same;
    } cases[] = {
        {[](ZLetterStyle& s) { s.m_X = 5; s.m_Y = 6; s.m_FadeIn = true; s.m_Speed = 9; }, true},
        {[](ZLetterStyle& s) { s.m_Text = "B"; }, false},
        {[](ZLetterStyle& s) { s.m_Colour = 1; }, false},
        {[](ZLetterStyle& s) { s.m_EdgeColour = 1; }, false},
        {[](ZLetterStyle& s) { s.m_GradientColour = 1; }, false},
        {[](ZLetterStyle& s) { s.m_Quality = 1; }, false},
        {[](ZLetterStyle& s) { s.m_Size = 1; }, false},
        {[](ZLetterStyle& s) { s.m_Font = 1; }, false},
        {[](ZLetterStyle& s) { s.m_ShadowY = 3; }, false},
        {[](ZLetterStyle& s) { s.m_Outline = true; }, false},
        {[](ZLetterStyle& s) { s.m_Ruby = {"x", "y"}; }, false},
        {[](ZLetterStyle& s) { s.m_Ruby = {"y"}; }, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The copy differs from a only in what the row changes, so a wrong result points to those
        // fields. Ruby has two rows because both its length and its content count.
        ZLetterStyle b = a;
        cases[i].change(b);
        EXPECT_EQ(a.IsSame(b), cases[i].same) << "case " << i;
    }
}

// A right indent of -1 means not set and becomes the third argument, so
// <RIGHTINDENT=7><RIGHTINDENT=-1> ends at 24. The first-line indent follows the left one unless it
// has its own tag: <LEFTINDENT=10> sets both to 10.
TEST(TextMarkup, ParagraphTagsSettleIndents) {
    struct Case {
        const char* text;
        int32_t right, first, left;
    } cases[] = {
        {"", 24, 0, 0},
        {"</WORDRAP>", 0, 0, 0},
        {"<LEFTINDENT=10>", 24, 10, 10},
        {"<LEFTINDENT=10><FIRSTINDENT=4><RIGHTINDENT=7>", 7, 4, 10},
        {"<RIGHTINDENT=7><RIGHTINDENT=-1>", 24, 0, 0},  // the last one wins
    };
    for (const Case& c : cases) {
        std::vector<ZLetterInfo> records;
        TextControl::SetLetterInfo(c.text, records);
        ZParagraphStyle p;
        ApplyParagraphTags(p, records, 24, true);
        EXPECT_EQ(p.m_RightIndent, c.right) << c.text;
        EXPECT_EQ(p.m_FirstIndent, c.first) << c.text;
        EXPECT_EQ(p.m_LeftIndent, c.left) << c.text;
        EXPECT_TRUE(p.m_AlreadyRead);
    }
    std::vector<ZLetterInfo> records;
    TextControl::SetLetterInfo(vld::Utf8ToCp932("<ALIGN=center><TABWIDTH=40><NORETURN><LINEOVERMODE=1>"
                                                "<CLICKSKIPMODE=2><SCROLLSPEED=5><AUTOVOICESTOP=2>"
                                                "<FIRSTWORDRAP=\"。\"><LASTWORDRAP=\"\">A?"),
                               records);
    ZParagraphStyle p;
    ApplyParagraphTags(p, records, 24, false);
    EXPECT_EQ(p.m_Align, 1);
    EXPECT_EQ(p.m_TabWidth, 40);
    EXPECT_TRUE(p.m_NoReturn);
    EXPECT_EQ(p.m_LineOverMode, 1);
    EXPECT_EQ(p.m_ClickSkipMode, 2);
    EXPECT_EQ(p.m_ScrollSpeed, 5);
    EXPECT_EQ(p.m_AutoVoiceStop, 2);
    EXPECT_EQ(p.m_LineStartForbidden, JP("。"));
    EXPECT_EQ(p.m_LineEndForbidden, "");
    EXPECT_TRUE(p.m_ChoicePage);
}

TEST(TextMarkup, ParagraphDefaults) {
    ZParagraphStyle p;
    // Fields are changed first so that the reset has something to undo.
    p.m_Feed = 9;
    p.m_LineStartForbidden.clear();
    ParagraphStyleDefaults(p);
    EXPECT_EQ(p.m_Feed, 1);
    EXPECT_EQ(p.m_RightIndent, -1);
    EXPECT_EQ(p.m_ScrollSpeed, 10);
    EXPECT_EQ(p.m_LineStartForbidden, std::string("\x81\x6a\x81\x78\x81\x76\x81\x42\x81\x41\x81\x48\x81\x49\x81\x40"));
    EXPECT_EQ(p.m_LineEndForbidden, JP("（「『"));
}

TEST(TextMarkup, SetDefaultTagsFillsBothDefaults) {
    TextControl tc;
    // One string feeds both defaults: size, bold and colour go to the letter style, the spacing,
    // align and scroll tags to the paragraph style. The letters of Hello do not end up in the
    // default style.
    tc.SetDefaultTags("<SIZE=24><B><COL=\"FF0000\"><TRACK=2><FEED=32><BASELINE=3><ALIGN=right>"
                      "<SCROLLSPEED=4>Hello<WAIT=9>");
    const ZLetterStyle& s = tc.DefaultLetterStyle();
    EXPECT_EQ(s.m_Size, 24);
    EXPECT_TRUE(s.m_Bold);
    EXPECT_EQ(s.m_Colour, 0x000000FFu);
    EXPECT_EQ(s.m_Text, "");
    const ZParagraphStyle& p = tc.DefaultParagraphStyle();
    EXPECT_EQ(p.m_Track, 2);
    EXPECT_EQ(p.m_Feed, 32);
    EXPECT_EQ(p.m_Baseline, 3);
    EXPECT_EQ(p.m_Align, 2);
    EXPECT_EQ(p.m_ScrollSpeed, 4);
    // A second call starts from the reset defaults.
    tc.SetDefaultTags("<I>");
    // Bold and the feed of 32 came from the first call, so finding them gone shows that tags of
    // two calls do not add up.
    EXPECT_FALSE(tc.DefaultLetterStyle().m_Bold);
    EXPECT_TRUE(tc.DefaultLetterStyle().m_Italic);
    EXPECT_EQ(tc.DefaultParagraphStyle().m_Feed, 1);
}

}  // namespace
