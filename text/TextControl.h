// Text markup and paragraph layout.
//
// Every text the player shows is written in one markup language. TextControl
// expands {expression[:format]} parts, cuts the text into letter records
// (letters, ruby and control records for tags and special characters),
// measures the letters with their letter style, breaks them into lines with the
// Japanese line-breaking rules (forbidden line starts and ends, hanging marks),
// aligns them, gives the lines heights, feeds and baselines, and turns the
// result into a page of display events that a text layer walks one at a time.
//
// All texts are CP932 bytes. Every scan steps over the second byte of a
// double-byte letter (0x5C, 0x5B, 0x7B... as trail bytes are plain letters), and
// a lone lead byte at the end of a text is a one-byte letter.
//
// Engine-wide seams (set once by the system start-up, or by tests):
//   * SetLetterMeasurer: how ZLetterStyle::Measure sizes a run. ZTextDraw
//     installs itself here; tests install fixed advances. Without one, a
//     placeholder gives a double-byte letter the style's size in width, a
//     one-byte letter half of it, and the size as height.
//   * SetTextHistory: the message history behind the history flag of
//     SetTextArea / SetText and the History* operations. Without one those
//     flags do nothing and History* only clear the page.
//   * SetTextRenderQuality: the game definition's text quality (#GTA), copied
//     into every letter event.
// {expression[:format]} parts are evaluated on the engine's variable store
// (g_VariableStore, or the store without variables while there is none) and
// written with the number or string format.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Encoding.h"

// Style of a run of letters. Colours are 0x00BBGGRR (red in the low byte).
struct ZLetterStyle {
    int32_t m_Quality = 0;   // 0 renders at 1x, 1 at 2x, 2 at 4x
    int32_t m_X = 0;         // position of the run within the text area
    int32_t m_Y = 0;
    int32_t m_Size = 28;     // letter height in pixels
    uint32_t m_Colour = 0x00FFFFFF;
    uint32_t m_EdgeColour = 0x00000000;      // outline and shadow
    uint32_t m_GradientColour = 0x00000000;  // colour at the bottom of a gradient
    int32_t m_Font = -1;     // font number; -1 the default font
    bool m_Bold = false;
    bool m_Italic = false;
    bool m_Underline = false;
    bool m_StrikeOut = false;
    bool m_Gradient = false;
    bool m_Shadow = false;
    bool m_Outline = false;
    bool m_FadeIn = false;   // each letter's image fades in when it is made
    int32_t m_ShadowX = 1;
    int32_t m_ShadowY = 1;
    std::string m_Text;      // the letters of the run
    int32_t m_Speed = -1;    // typing delay in ms per letter; -1 takes the setting
    std::vector<std::string> m_Ruby;  // one string per ruby character

    void Reset() { *this = ZLetterStyle(); }
    // Same picture: everything but the position, fade-in and speed.
    bool IsSame(const ZLetterStyle& other) const;
    // Size of the image the run makes (ruby included), through the measurer.
    void Measure(int32_t& width, int32_t& height) const;
};

// The measuring seam of ZLetterStyle::Measure (see the top of this file).
class ZLetterMeasurer {
public:
    virtual ~ZLetterMeasurer() = default;
    virtual void Measure(const ZLetterStyle& style, int32_t& width, int32_t& height) = 0;
};
// Not owned; null restores the placeholder measure.
void SetLetterMeasurer(ZLetterMeasurer* measurer);
ZLetterMeasurer* GetLetterMeasurer();

// Style of one page; a new one holds the defaults.
struct ZParagraphStyle {
    int32_t m_Track = 0;         // extra space after every letter
    int32_t m_Feed = 1;          // > 0: bottom-to-bottom distance of lines; <= 0: minus the gap
    int32_t m_Baseline = 0;      // letters are raised this much above the line bottom
    int32_t m_Align = 0;         // 0 left, 1 centre, 2 right
    int32_t m_TabWidth = 0;      // 0: none set (a tab then steps by the default letter size)
    int32_t m_LeftIndent = 0;
    int32_t m_RightIndent = -1;  // < 0: decided by ApplyParagraphTags
    int32_t m_FirstIndent = -1;  // < 0: the left indent
    std::string m_AutoIndent;    // letters after which later lines indent
    bool m_WordWrap = true;
    // Marks that may not begin a line; the last one is the full-width space.
    std::string m_LineStartForbidden = JP("）』」。、？！　");
    std::string m_LineEndForbidden = JP("（「『");  // marks that may not end a line
    bool m_NoReturn = false;     // letters never overflow
    bool m_ChoicePage = false;   // the text ended with '?'
    bool m_AlreadyRead = false;
    int32_t m_LineOverMode = 0;
    int32_t m_ClickSkipMode = 0;
    int32_t m_ScrollSpeed = 10;  // ms per pixel of scrolling
    int32_t m_AutoVoiceStop = 1;
};
void ParagraphStyleDefaults(ZParagraphStyle& style);

// One letter record: a letter (one or two bytes) or a control record
// (character "\x08") made by a tag or special character.
struct ZLetterInfo {
    static constexpr char kControl = 8;

    std::string m_Character;  // the letter's bytes; "\x08" for a control record
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_X = 0;          // left edge within the text area
    int32_t m_Y = 0;          // top within its line
    int64_t m_Value1 = 0;     // integer, pair's x, or alignment word number
    int64_t m_Value2 = 0;     // pair's y
    int32_t m_Code = 0;       // tag code; 0 for a letter
    std::string m_String;     // string or colour value
    bool m_LineStart = true;
    std::vector<std::string> m_Ruby;

    void Reset() { *this = ZLetterInfo(); }
    bool IsControl() const { return m_Character.size() == 1 && m_Character[0] == kControl; }
};

// Tag codes (the name tables give 0-14, 50-73, 100-106, 150-165, 200-210).
namespace tagcode {
constexpr int32_t kEscapeLast = 14;
constexpr int32_t kFont = 50, kSize = 51, kBold = 52, kBoldOff = 53, kItalic = 54, kItalicOff = 55,
                  kUnderline = 56, kUnderlineOff = 57, kStrike = 58, kStrikeOff = 59, kOutline = 60,
                  kOutlineOff = 61, kShadow = 62, kShadowOff = 63, kGradient = 64, kGradientOff = 65,
                  kFadeIn = 66, kFadeInOff = 67, kShadowOffset = 68, kColour = 70, kEdgeColour = 71,
                  kGradientColour = 72, kSpeed = 73;
constexpr int32_t kTrack = 100, kTab = 101, kLineBreak = 102, kParagraph = 103, kFeed = 105,
                  kBaselineTag = 106;
constexpr int32_t kAlign = 150, kLeftIndent = 151, kRightIndent = 152, kFirstIndent = 153,
                  kAutoIndent = 154, kWordWrap = 155, kWordWrapOff = 156, kLineStartSet = 157,
                  kLineEndSet = 158, kTabWidth = 159, kNoReturn = 160, kNoReturnOff = 161,
                  kLineOverMode = 162, kClickSkipMode = 163, kScrollSpeed = 164, kAutoVoiceStop = 165;
constexpr int32_t kPageClear = 200, kPageWait = 201, kChoicePage = 202, kChoice = 203,
                  kChoiceDisabled = 204, kClickWait = 205, kWait = 206, kEffect = 207, kVoice = 208,
                  kVoiceStop = 209, kEffectEnd = 210;
}  // namespace tagcode

// Sets the letter-style field of codes 50-73; other codes do nothing.
void ApplyStyleTag(const ZLetterInfo& record, ZLetterStyle& style);
// Sets the paragraph field of codes 150-165 and the choice page of 202.
void ApplyParagraphTag(const ZLetterInfo& record, ZParagraphStyle& style);
// Applies every control record in text order, then settles the indents.
void ApplyParagraphTags(ZParagraphStyle& style, const std::vector<ZLetterInfo>& letters,
                        int32_t defaultSize, bool alreadyRead);
// "RRGGBB" (either case) as 0x00BBGGRR; a bad pair is logged and counts 0.
uint32_t ParseTextColour(std::string_view text);

// One display event of a page.
struct ZTextEvent {
    enum Kind : int32_t { kBuilt = -1, kControl = 0, kLetter = 1, kLineEnd = 2, kTextEnd = 3, kFinal = 4 };

    int32_t m_Kind = kBuilt;
    int32_t m_LineHeight = 0;
    int32_t m_LineFeed = 0;    // from the bottom of this line to the top of the next
    bool m_Selectable = false; // control 203
    int32_t m_Code = 0;        // control events: 200 and up
    int64_t m_Value1 = 0;
    int64_t m_Value2 = 0;
    std::string m_String;
    ZLetterStyle m_Style;      // letter: run style with the letter, x, y, quality, ruby
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_LineStart = false;  // line end: whether the next line's first record begins a line
};

// One line boundary of the line list: first record, height and feed.
struct ZTextLine {
    int32_t m_First = 0;
    int32_t m_Height = 0;
    int32_t m_Feed = 0;
};

// The message history behind TextControl (the engine's one backlog).
class ZTextHistory {
public:
    virtual ~ZTextHistory() = default;
    virtual void SetArea(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void Push(const std::vector<ZTextEvent>& events, const ZParagraphStyle& style) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Leave() = 0;
    // The page being viewed (or the newest one).
    virtual void CopyPage(std::vector<ZTextEvent>& events, ZParagraphStyle& style) = 0;
};
void SetTextHistory(ZTextHistory* history);  // not owned
ZTextHistory* GetTextHistory();

void SetTextRenderQuality(int32_t quality);
int32_t GetTextRenderQuality();

class TextControl {
public:
    TextControl();

    // Markup stage.
    static void SetLetterInfo(std::string_view text, std::vector<ZLetterInfo>& out);
    static std::string ExpandText(std::string_view text);
    // Copies from pos up to terminator outside double quotes. True: pos is left
    // after the terminator. False: out holds the rest and pos is the end.
    static bool SearchEndOfToken(std::string_view text, std::size_t& pos, std::string& out,
                                 char terminator);
    enum class TagResult {
        kOk,              // code and value set; pos after the '>'
        kUnexpectedEnd,   // logged; no record, reading ends
        kUnknown,         // logged; no record, pos at the '=' or '>' ending the name
        kValueNotWanted,  // logged; code set, pos at the '='
    };
    // pos at the '<'.
    static TagResult DivideTag(std::string_view text, std::size_t& pos, int32_t& code,
                               std::string& value);
    void SetDefaultTags(std::string_view text);

    // Layout.
    void SetTextArea(int32_t x, int32_t y, int32_t width, int32_t height, bool history);
    void SetText(std::string_view text, bool alreadyRead, bool history);
    void Clear();
    bool IsEmpty() const { return m_Page.empty(); }
    // Removes a final event that ends the page, so that a text appended after
    // it is reached by NextEvent; false when the page ends otherwise.
    bool DropFinalEvent();
    void NextEvent();
    const ZTextEvent& CurrentEvent() const;
    const ZTextEvent& PeekEvent() const;
    const ZParagraphStyle& ParagraphStyle() const { return m_ParagraphStyle; }
    void HistoryBack();
    void HistoryForward();
    void HistoryLeave();

    const std::vector<ZTextEvent>& Page() const { return m_Page; }
    const std::vector<ZTextLine>& Lines() const { return m_Lines; }
    const std::vector<ZLetterInfo>& Letters() const { return m_Letters; }
    int32_t Width() const { return m_Width; }
    const ZLetterStyle& DefaultLetterStyle() const { return m_DefaultLetterStyle; }
    const ZParagraphStyle& DefaultParagraphStyle() const { return m_DefaultParagraphStyle; }

    // Pipeline steps, public so that each can be checked on its own.
    void MeasureLetters(std::vector<ZLetterInfo>& letters) const;
    void LayoutLines(std::vector<ZLetterInfo>& letters, std::vector<ZTextLine>& lines,
                     ZParagraphStyle& style, int32_t track, int32_t width) const;
    static void SetLineMetrics(std::vector<ZLetterInfo>& letters, std::vector<ZTextLine>& lines,
                               int32_t defaultSize, int32_t feed, int32_t baseline);
    static void BuildTextEvents(std::vector<ZTextEvent>& page, const std::vector<ZLetterInfo>& letters,
                                const std::vector<ZTextLine>& lines, const ZLetterStyle& defaultStyle);

private:
    void _under_CopyHistoryPage();

    int32_t m_Cursor = 0;
    int32_t m_Current = -1;  // index into m_Page; -1 the work event
    int32_t m_Next = -1;
    ZTextEvent m_WorkEvent;
    ZParagraphStyle m_ParagraphStyle;
    std::vector<ZTextEvent> m_Page;
    int32_t m_Width = 0;
    ZLetterStyle m_DefaultLetterStyle;
    ZParagraphStyle m_DefaultParagraphStyle;
    // Records and lines of the last SetText, kept for inspection.
    std::vector<ZLetterInfo> m_Letters;
    std::vector<ZTextLine> m_Lines;
};
