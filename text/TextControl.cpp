/*
 * Turns marked-up CP932 text into a page of display events that a text window steps through.
 * SetText runs the stages in a fixed order: expand the {expression} parts, split the result into
 * letter and control records, apply the paragraph tags, measure, break into lines, set heights and
 * vertical positions, and build the events. Each stage fills in fields of the same records that
 * the next one needs. NextEvent then walks the finished page, and the history calls replace that
 * page with a stored one. The measurer, history and render quality are globals shared by the text
 * controls.
 */
#include "text/TextControl.h"

#include <algorithm>
#include <cstddef>

#include "core/Cp932.h"
#include "platform/ErrorLog.h"
#include "script/Expression.h"
#include "script/Format.h"
#include "script/Variables.h"

namespace {

ZLetterMeasurer* g_Measurer = nullptr;
ZTextHistory* g_History = nullptr;
int32_t g_RenderQuality = 0;

// ---- tag tables -----------------------------------------------------------

// Gaps (codes without a name) are null so that no name, not even an empty
// one, matches them.
const char* const kEscapeNames[] = {"LT", "GT", "#", "$", "@", ";", "LV", "GV",
                                    "?",  "|",  "%", "&", "\\", "[", "]"};
// Indexed by the tag's code, so it must stay in step with kEscapeNames: "LV" is entry 6 and gives
// the { at position 6.
const char kEscapeLetters[] = "<>#$@;{}?|%&\\[]";
// A name's code is its table's base plus its position, so FONT is 50 and SPEED is 73. Inserting a
// name in the middle would shift the codes of the later ones away from the tagcode constants.
const char* const kStyleNames[] = {"FONT", "SIZE", "B",  "/B", "I",  "/I",     "U",   "/U",
                                   "D",    "/D",   "O",  "/O", "S",  "/S",     "G",   "/G",
                                   "F",    "/F",   "SHADOW", nullptr, "COL", "ECOL", "GCOL", "SPEED"};
const char* const kLineNames[] = {"TRACK", "TAB", "BR", "-", nullptr, "FEED", "BASELINE"};
const char* const kPageNames[] = {"ALIGN",        "LEFTINDENT", "RIGHTINDENT", "FIRSTINDENT",
                                  "AUTOINDENT",   "WORDRAP",    "/WORDRAP",    "FIRSTWORDRAP",
                                  "LASTWORDRAP",  "TABWIDTH",   "NORETURN",    "/NORETURN",
                                  "LINEOVERMODE", "CLICKSKIPMODE", "SCROLLSPEED", "AUTOVOICESTOP"};
// 200-204 come from special characters; their "-" is already taken by code 103.
const char* const kControlNames[] = {"-", "-", "-", "-", "-", "C", "WAIT", "EFFECT", "V", "/V", "/EFFECT"};

struct NameTable {
    const char* const* names;
    std::size_t count;
    int32_t base;
};
// Searched in this order and the first match wins, which is how "-" resolves to 103 in the line
// table before the entries at 200 are reached.
const NameTable kTables[] = {
    {kEscapeNames, std::size(kEscapeNames), 0},
    {kStyleNames, std::size(kStyleNames), 50},
    {kLineNames, std::size(kLineNames), 100},
    {kPageNames, std::size(kPageNames), 150},
    {kControlNames, std::size(kControlNames), 200},
};

// The match is exact and case-sensitive, so "b" does not find "B". The code is left untouched when
// nothing matches.
bool FindTagCode(const std::string& name, int32_t& code) {
    for (const NameTable& table : kTables) {
        for (std::size_t i = 0; i < table.count; ++i) {
            if (table.names[i] && name == table.names[i]) {
                code = table.base + static_cast<int32_t>(i);
                return true;
            }
        }
    }
    return false;
}

enum class ValueKind { kNone, kInteger, kPair, kWord, kString };

// Decides two things at once: whether DivideTag accepts a value after the name, and how
// ConvertTagValue stores it. A new tag that takes a value must be listed here, or its '=' is
// refused.
ValueKind KindOf(int32_t code) {
    using namespace tagcode;
    switch (code) {
        case kFont: case kSize: case kSpeed: case kTrack: case kFeed: case kBaselineTag:
        case kLeftIndent: case kRightIndent: case kFirstIndent: case kTabWidth:
        case kLineOverMode: case kClickSkipMode: case kScrollSpeed: case kAutoVoiceStop: case kWait:
            return ValueKind::kInteger;
        case kShadowOffset:
            return ValueKind::kPair;
        case kAlign:
            return ValueKind::kWord;
        case kColour: case kEdgeColour: case kGradientColour: case kAutoIndent: case kLineStartSet:
        case kLineEndSet: case kVoice:
            return ValueKind::kString;
        default:
            return ValueKind::kNone;
    }
}

int64_t DecimalToInt(std::string_view text) { return fixed::IntPart(ParseFixed(text)); }

// The characters inside double quotes; "" inside quotes is one quote.
std::string QuotedPart(std::string_view v) {
    // Text outside the quotes is dropped, so a value written without quotes gives an empty string.
    // For example "a""b" gives a"b, and "a" x "b" gives ab.
    std::string out;
    bool inside = false;
    for (std::size_t i = 0; i < v.size();) {
        std::size_t len = cp932::CharLength(v, i);
        if (len == 1 && v[i] == '"') {
            if (inside && i + 1 < v.size() && v[i + 1] == '"') {
                out += '"';
                i += 2;
                continue;
            }
            inside = !inside;
            ++i;
            continue;
        }
        if (inside) out.append(v.substr(i, len));
        i += len;
    }
    return out;
}

std::string LowerAscii(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size();) {
        // Stepping by whole characters matters because the second byte of a CP932 character can
        // fall in the range A to Z and must not be changed.
        std::size_t len = cp932::CharLength(v, i);
        if (len == 1 && v[i] >= 'A' && v[i] <= 'Z') {
            out += static_cast<char>(v[i] - 'A' + 'a');
        } else {
            out.append(v.substr(i, len));
        }
        i += len;
    }
    return out;
}

// Position of the first `c` that is not a trail byte, or npos.
std::size_t FindChar(std::string_view v, char c) {
    for (std::size_t i = 0; i < v.size(); i += cp932::CharLength(v, i)) {
        if (cp932::CharLength(v, i) == 1 && v[i] == c) return i;
    }
    return std::string_view::npos;
}

void ConvertTagValue(int32_t code, const std::string& value, ZLetterInfo& record) {
    switch (KindOf(code)) {
        case ValueKind::kInteger:
            record.m_Value1 = DecimalToInt(value);
            break;
        case ValueKind::kPair: {
            std::size_t comma = FindChar(value, ',');
            record.m_Value1 = DecimalToInt(value);
            // Without a comma the second value keeps the record's default.
            if (comma != std::string::npos) {
                record.m_Value2 = DecimalToInt(std::string_view(value).substr(comma + 1));
            }
            break;
        }
        case ValueKind::kWord: {
            std::string word = LowerAscii(value);
            // The comparison ignores case, so Center gives 1 and RIGHT gives 2. Every other word,
            // including an empty one, gives 0.
            record.m_Value1 = word == "center" ? 1 : word == "right" ? 2 : 0;
            break;
        }
        case ValueKind::kString:
        case ValueKind::kNone:
            record.m_String = QuotedPart(value);
            break;
    }
}

ZLetterInfo ControlRecord(int32_t code) {
    ZLetterInfo r;
    r.m_Character = std::string(1, ZLetterInfo::kControl);
    r.m_Code = code;
    return r;
}

// Appends the letter t[i, i + len) and its ruby; i ends after both. False when
// the ruby has no ']': the letter is dropped and reading ends.
bool AddLetter(std::string_view t, std::size_t& i, std::size_t len, std::vector<ZLetterInfo>& out) {
    ZLetterInfo r;
    r.m_Character = std::string(t.substr(i, len));
    i += len;
    // Ruby is taken only when the bracket follows the letter directly. It is split into single
    // characters without looking for tags, so [ab] gives two ruby entries.
    if (i < t.size() && t[i] == '[') {
        std::size_t j = i + 1;
        for (;;) {
            if (j >= t.size()) {
                i = t.size();
                return false;
            }
            std::size_t n = cp932::CharLength(t, j);
            if (n == 1 && t[j] == ']') break;
            r.m_Ruby.emplace_back(t.substr(j, n));
            j += n;
        }
        i = j + 1;
    }
    out.push_back(std::move(r));
    return true;
}

// One {expression[:format]} part as text, evaluated on the engine's variables.
std::string ExpandPart(const std::string& inner) {
    // The first colon parts the expression from its format; without one, substr with npos takes
    // the whole text as the expression. The type of the result, not the format, picks string or
    // number conversion.
    std::size_t colon = FindChar(inner, ':');
    const std::string_view expression = std::string_view(inner).substr(0, colon);
    // Before the engine's variables exist, expressions run on the compile-time store, so a text
    // can be expanded at that stage too.
    ZVariableAccess& store = g_VariableStore ? static_cast<ZVariableAccess&>(*g_VariableStore)
                                             : CompileTimeVariableStore();
    const ZValue value = EvaluateExpression(expression, store);
    const bool hasFormat = colon != std::string::npos;
    const std::string_view formatText =
        hasFormat ? std::string_view(inner).substr(colon + 1) : std::string_view();
    if (value.IsString()) {
        ZStrConvertFormat format;
        if (hasFormat) format.StrToFormat(formatText);
        return ZStrConvert::StrToStr(value.StringValue(), hasFormat ? &format : nullptr);
    }
    ZNumConvertFormat format;
    if (hasFormat) format.StrToFormat(formatText);
    return ZNumConvert::DoubleToStr(value.m_Number, hasFormat ? &format : nullptr);
}

// Tabs and breaks count as visible because they can fill a line on their own: a lone break must
// still make an empty line. Style and other control records do not.
bool IsVisible(const ZLetterInfo& r) {
    if (!r.IsControl()) return true;
    return r.m_Code == tagcode::kTab || r.m_Code == tagcode::kLineBreak || r.m_Code == tagcode::kParagraph;
}

// A letter is in a set when its bytes equal one character of the set.
bool InSet(const ZLetterInfo& r, std::string_view set) {
    if (r.IsControl()) return false;
    for (std::size_t i = 0; i < set.size();) {
        std::size_t len = cp932::CharLength(set, i);
        if (set.substr(i, len) == r.m_Character) return true;
        i += len;
    }
    return false;
}

// Returns the record count when no visible record is left; LayoutLines tests for that value before
// it indexes.
std::size_t NextVisible(const std::vector<ZLetterInfo>& recs, std::size_t i) {
    while (i < recs.size() && !IsVisible(recs[i])) ++i;
    return i;
}

// Highest visible index in (d, i), else d.
std::size_t PreviousVisible(const std::vector<ZLetterInfo>& recs, std::size_t i, std::size_t d) {
    // Record d itself is not tested, so the result may be a control record. As d is the start of
    // the line, a caller can then neither step back past it nor leave the line.
    while (i > d + 1) {
        --i;
        if (IsVisible(recs[i])) return i;
    }
    return d;
}

// Stands in while no measurer is set: a two-byte character is as wide as the letter size and a
// one-byte character half of it. At size 24, one of each gives a width of 36.
void PlaceholderMeasure(const ZLetterStyle& style, int32_t& width, int32_t& height) {
    int64_t w = 0;
    std::string_view t = style.m_Text;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t len = cp932::CharLength(t, i);
        w += len == 2 ? style.m_Size : style.m_Size / 2;
        i += len;
    }
    width = static_cast<int32_t>(w);
    height = style.m_Size;
}

}  // namespace

// ---- seams ----------------------------------------------------------------

void SetLetterMeasurer(ZLetterMeasurer* measurer) { g_Measurer = measurer; }
ZLetterMeasurer* GetLetterMeasurer() { return g_Measurer; }
void SetTextHistory(ZTextHistory* history) { g_History = history; }
ZTextHistory* GetTextHistory() { return g_History; }
// BuildTextEvents copies the value into each letter, so a change reaches only pages built
// afterwards.
void SetTextRenderQuality(int32_t quality) { g_RenderQuality = quality; }
int32_t GetTextRenderQuality() { return g_RenderQuality; }

// ---- styles ---------------------------------------------------------------

bool ZLetterStyle::IsSame(const ZLetterStyle& o) const {
    // Position, speed and fade-in are left out, so the same letter at two places compares equal. A
    // new field that alters how a letter looks must be added to this comparison.
    return m_Text == o.m_Text && m_Colour == o.m_Colour && m_EdgeColour == o.m_EdgeColour &&
           m_GradientColour == o.m_GradientColour && m_Bold == o.m_Bold && m_Italic == o.m_Italic &&
           m_Underline == o.m_Underline && m_StrikeOut == o.m_StrikeOut && m_Size == o.m_Size &&
           m_Font == o.m_Font && m_Quality == o.m_Quality && m_Gradient == o.m_Gradient &&
           m_Shadow == o.m_Shadow && m_Outline == o.m_Outline && m_ShadowX == o.m_ShadowX &&
           m_ShadowY == o.m_ShadowY && m_Ruby == o.m_Ruby;
}

void ZLetterStyle::Measure(int32_t& width, int32_t& height) const {
    if (g_Measurer) {
        g_Measurer->Measure(*this, width, height);
    } else {
        PlaceholderMeasure(*this, width, height);
    }
}

void ParagraphStyleDefaults(ZParagraphStyle& style) { style = ZParagraphStyle(); }

// Reads three pairs of hex digits and puts the first pair in the lowest byte: FF8000 gives
// 0x0080FF. A missing or malformed pair is logged and counts as 0, while the other pairs still
// apply.
uint32_t ParseTextColour(std::string_view text) {
    auto hex = [](char c, int& v) {
        if (c >= '0' && c <= '9') { v = c - '0'; return true; }
        if (c >= 'a' && c <= 'f') { v = c - 'a' + 10; return true; }
        if (c >= 'A' && c <= 'F') { v = c - 'A' + 10; return true; }
        return false;
    };
    uint32_t channel[3] = {0, 0, 0};
    for (std::size_t k = 0; k < 3; ++k) {
        int hi = 0, lo = 0;
        std::size_t p = k * 2;
        if (p + 1 < text.size() && hex(text[p], hi) && hex(text[p + 1], lo)) {
            channel[k] = static_cast<uint32_t>(hi * 16 + lo);
        } else {
            CErrorLog::WriteText(JP("色指定に誤りがある."));
        }
    }
    return channel[2] << 16 | channel[1] << 8 | channel[0];
}

// Codes that are not style tags fall through to the default and change nothing. MeasureLetters and
// BuildTextEvents rely on that and pass control records without sorting them first.
void ApplyStyleTag(const ZLetterInfo& r, ZLetterStyle& s) {
    using namespace tagcode;
    const int32_t v1 = static_cast<int32_t>(r.m_Value1);
    switch (r.m_Code) {
        case kFont: s.m_Font = v1; break;
        case kSize: s.m_Size = v1; break;
        case kBold: s.m_Bold = true; break;
        case kBoldOff: s.m_Bold = false; break;
        case kItalic: s.m_Italic = true; break;
        case kItalicOff: s.m_Italic = false; break;
        case kUnderline: s.m_Underline = true; break;
        case kUnderlineOff: s.m_Underline = false; break;
        case kStrike: s.m_StrikeOut = true; break;
        case kStrikeOff: s.m_StrikeOut = false; break;
        case kOutline: s.m_Outline = true; break;
        case kOutlineOff: s.m_Outline = false; break;
        case kShadow: s.m_Shadow = true; break;
        case kShadowOff: s.m_Shadow = false; break;
        case kGradient: s.m_Gradient = true; break;
        case kGradientOff: s.m_Gradient = false; break;
        case kFadeIn: s.m_FadeIn = true; break;
        case kFadeInOff: s.m_FadeIn = false; break;
        case kShadowOffset:
            s.m_ShadowX = v1;
            s.m_ShadowY = static_cast<int32_t>(r.m_Value2);
            break;
        case kColour: s.m_Colour = ParseTextColour(r.m_String); break;
        case kEdgeColour: s.m_EdgeColour = ParseTextColour(r.m_String); break;
        case kGradientColour: s.m_GradientColour = ParseTextColour(r.m_String); break;
        case kSpeed: s.m_Speed = v1; break;
        default: break;
    }
}

// Handles only settings that hold for the whole text. Track, feed and baseline can change from
// line to line, so LayoutLines and SetLineMetrics read those from the records as they walk.
void ApplyParagraphTag(const ZLetterInfo& r, ZParagraphStyle& p) {
    using namespace tagcode;
    const int32_t v1 = static_cast<int32_t>(r.m_Value1);
    switch (r.m_Code) {
        case kAlign: p.m_Align = v1; break;
        case kLeftIndent: p.m_LeftIndent = v1; break;
        case kRightIndent: p.m_RightIndent = v1; break;
        case kFirstIndent: p.m_FirstIndent = v1; break;
        case kAutoIndent: p.m_AutoIndent = r.m_String; break;
        case kWordWrap: p.m_WordWrap = true; break;
        case kWordWrapOff: p.m_WordWrap = false; break;
        case kLineStartSet: p.m_LineStartForbidden = r.m_String; break;
        case kLineEndSet: p.m_LineEndForbidden = r.m_String; break;
        case kTabWidth: p.m_TabWidth = v1; break;
        case kNoReturn: p.m_NoReturn = true; break;
        case kNoReturnOff: p.m_NoReturn = false; break;
        case kLineOverMode: p.m_LineOverMode = v1; break;
        case kClickSkipMode: p.m_ClickSkipMode = v1; break;
        case kScrollSpeed: p.m_ScrollSpeed = v1; break;
        case kAutoVoiceStop: p.m_AutoVoiceStop = v1; break;
        case kChoicePage: p.m_ChoicePage = true; break;
        default: break;
    }
}

void ApplyParagraphTags(ZParagraphStyle& p, const std::vector<ZLetterInfo>& letters, int32_t defaultSize,
                        bool alreadyRead) {
    // All tags are applied before layout starts, so a paragraph tag acts on the whole text
    // wherever it stands, and the last of several equal tags wins.
    for (const ZLetterInfo& r : letters) {
        if (r.IsControl()) ApplyParagraphTag(r, p);
    }
    // A negative indent means none was given. These defaults depend on word wrap and the left
    // indent, so they can be settled only after the last tag has been read. With word wrap on, the
    // right indent becomes one letter size, which leaves room for a mark that hangs past the
    // limit.
    if (p.m_RightIndent < 0) p.m_RightIndent = p.m_WordWrap ? defaultSize : 0;
    if (p.m_FirstIndent < 0) p.m_FirstIndent = p.m_LeftIndent;
    p.m_AlreadyRead = alreadyRead;
}

// ---- markup ---------------------------------------------------------------

bool TextControl::SearchEndOfToken(std::string_view t, std::size_t& pos, std::string& out, char terminator) {
    // Collects text up to a terminator that stands outside double quotes. The quotes stay in the
    // result for QuotedPart to remove later: with '>' as terminator, "a>b"> gives "a>b" and leaves
    // pos after the last '>'. A doubled quote flips the state twice and so changes nothing.
    out.clear();
    bool inside = false;
    std::size_t i = pos;
    while (i < t.size()) {
        std::size_t len = cp932::CharLength(t, i);
        if (len == 1) {
            char c = t[i];
            if (c == '"') {
                inside = !inside;
            } else if (c == terminator && !inside) {
                pos = i + 1;
                return true;
            }
        }
        out.append(t.substr(i, len));
        i += len;
    }
    pos = t.size();
    return false;
}

// Replaces each {expression} by its value in a single pass; a brace inside a value is not expanded
// again. SetLetterInfo looks for tags only after this, so a value containing <B> acts as a tag.
std::string TextControl::ExpandText(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        std::size_t len = cp932::CharLength(t, i);
        if (len == 1 && t[i] == '{') {
            std::size_t p = i + 1;
            std::string inner;
            bool closed = SearchEndOfToken(t, p, inner, '}');
            if (!closed) CErrorLog::WriteText(JP("TextControl::SearchEndOfToken() 予期せぬ終端"));
            out += ExpandPart(inner);
            // Without a closing brace the rest of the text was taken as the expression, so its
            // value is still appended but nothing is left to read.
            if (!closed) break;
            i = p;
            continue;
        }
        out.append(t.substr(i, len));
        i += len;
    }
    return out;
}

// On entry pos is at the '<'. On success it ends just after the closing '>', and at an unexpected
// end it moves to the end of the text, which stops the caller.
TextControl::TagResult TextControl::DivideTag(std::string_view t, std::size_t& pos, int32_t& code,
                                              std::string& value) {
    value.clear();
    std::string name;
    std::size_t i = pos + 1;
    while (i < t.size()) {
        std::size_t len = cp932::CharLength(t, i);
        if (len == 1) {
            char c = t[i];
            if (c == '=' || c == '>') break;
            // Blanks are dropped anywhere in the name, so < SIZE = 20> is read as SIZE.
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
        }
        name.append(t.substr(i, len));
        i += len;
    }
    if (i >= t.size()) {
        CErrorLog::WriteText(JP("TextControl::DivideTag() 予期せぬ終端"));
        pos = t.size();
        return TagResult::kUnexpectedEnd;
    }
    if (!FindTagCode(name, code)) {
        CErrorLog::WriteText(JP("TextControl::DivideTag() 未知のタグ"));
        // Left on the '=' or '>' that ended the name, so the caller goes on reading from there.
        pos = i;
        return TagResult::kUnknown;
    }
    if (KindOf(code) == ValueKind::kNone) {
        if (t[i] != '>') {
            CErrorLog::WriteText(JP("TextControl::DivideTag() 設定値不要なタグに値を設定している"));
            pos = i;
            return TagResult::kValueNotWanted;
        }
        pos = i + 1;
        return TagResult::kOk;
    }
    // A valued tag written without its value ("<SIZE>") ends at that '>' with
    // an empty value, rather than reading on to a later '>'.
    if (t[i] == '>') {
        pos = i + 1;
        return TagResult::kOk;
    }
    std::size_t p = i + 1;
    if (!SearchEndOfToken(t, p, value, '>')) {
        CErrorLog::WriteText(JP("TextControl::DivideTag() 予期せぬ終端"));
        pos = t.size();
        return TagResult::kUnexpectedEnd;
    }
    pos = p;
    return TagResult::kOk;
}

// Appends records to out without clearing it. Records already read are kept when the text ends
// early inside a tag or a ruby.
void TextControl::SetLetterInfo(std::string_view text, std::vector<ZLetterInfo>& out) {
    using namespace tagcode;
    const std::string expanded = ExpandText(text);
    const std::string_view t = expanded;
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t len = cp932::CharLength(t, i);
        // Two-byte characters skip the switch because their second byte can equal '|' or '\\',
        // which would otherwise be taken for a special character.
        if (len == 2) {
            if (!AddLetter(t, i, 2, out)) return;
            continue;
        }
        const bool last = i + 1 == n;
        switch (t[i]) {
            case '<': {
                std::size_t p = i;
                int32_t code = 0;
                std::string value;
                TagResult result = DivideTag(t, p, code, value);
                if (result == TagResult::kUnexpectedEnd) return;
                i = p;
                if (result == TagResult::kUnknown) continue;
                // An escape becomes a plain letter, so <LT> shows a '<' that is never read as the
                // start of a tag. It is stored without AddLetter, so a '[' after it is read as a
                // letter and not as ruby.
                if (code <= kEscapeLast) {
                    ZLetterInfo r;
                    r.m_Character = std::string(1, kEscapeLetters[code]);
                    out.push_back(std::move(r));
                } else {
                    ZLetterInfo r = ControlRecord(code);
                    ConvertTagValue(code, value, r);
                    out.push_back(std::move(r));
                }
                continue;
            }
            case '|':
                out.push_back(ControlRecord(kParagraph));
                ++i;
                continue;
            case '#':
                // Only as the last byte of the text do '#' and '&' become page controls. Elsewhere
                // the break leaves the switch and they are added as letters.
                if (!last) break;
                out.push_back(ControlRecord(kPageWait));
                ++i;
                continue;
            case '&':
                if (!last) break;
                out.push_back(ControlRecord(kPageClear));
                ++i;
                continue;
            case '\\':
                // One backslash gives two records: the wait for a click, then the paragraph break
                // that follows it.
                out.push_back(ControlRecord(kClickWait));
                out.push_back(ControlRecord(kParagraph));
                ++i;
                continue;
            case '%':
            case '?':
                // At the end of the text '?' marks a choice page and '%' is an ordinary letter.
                // Elsewhere both start a choice on a new paragraph, except at the very start,
                // where the paragraph would add an empty line. So ?A%B gives choice, A, paragraph,
                // disabled choice, B.
                if (last) {
                    if (t[i] == '%') break;
                    out.push_back(ControlRecord(kChoicePage));
                } else {
                    if (i > 0) out.push_back(ControlRecord(kParagraph));
                    out.push_back(ControlRecord(t[i] == '?' ? kChoice : kChoiceDisabled));
                }
                ++i;
                continue;
            case '\t':
                out.push_back(ControlRecord(kTab));
                ++i;
                continue;
            default:
                break;
        }
        if (!AddLetter(t, i, 1, out)) return;
    }
}

// Sets the styles that later SetText calls start from; a text already laid out does not change.
// Both defaults are reset first, so tags from an earlier call do not linger, and letters in the
// text are ignored.
void TextControl::SetDefaultTags(std::string_view text) {
    using namespace tagcode;
    m_DefaultLetterStyle.Reset();
    ParagraphStyleDefaults(m_DefaultParagraphStyle);
    std::vector<ZLetterInfo> records;
    SetLetterInfo(text, records);
    for (const ZLetterInfo& r : records) {
        if (!r.IsControl()) continue;
        const int32_t code = r.m_Code;
        if (code >= 50 && code <= 99) {
            ApplyStyleTag(r, m_DefaultLetterStyle);
        } else if (code == kTrack) {
            m_DefaultParagraphStyle.m_Track = static_cast<int32_t>(r.m_Value1);
        } else if (code == kFeed) {
            m_DefaultParagraphStyle.m_Feed = static_cast<int32_t>(r.m_Value1);
        } else if (code == kBaselineTag) {
            // Track, feed and baseline are stored here by hand because ApplyParagraphTag does not
            // handle them. SetText passes them on as starting values for the layout.
            m_DefaultParagraphStyle.m_Baseline = static_cast<int32_t>(r.m_Value1);
        } else if ((code >= 150 && code <= 199) || code == kChoicePage) {
            ApplyParagraphTag(r, m_DefaultParagraphStyle);
        }
    }
}

// ---- layout ---------------------------------------------------------------

TextControl::TextControl() { Clear(); }

// Only the width is kept, and it takes effect at the next SetText. The full rectangle goes to the
// history, which uses it to tell one text area from another.
void TextControl::SetTextArea(int32_t x, int32_t y, int32_t width, int32_t height, bool history) {
    m_Width = width;
    if (history && g_History) g_History->SetArea(x, y, width, height);
}

void TextControl::SetText(std::string_view text, bool alreadyRead, bool history) {
    // The list starts with one entry at record 0. LayoutLines adds an entry after each line, so
    // line k covers the records from entry k up to entry k + 1, and the last entry is only an end
    // mark.
    m_Lines.assign(1, ZTextLine{});
    m_ParagraphStyle = m_DefaultParagraphStyle;
    m_Letters.clear();
    SetLetterInfo(text, m_Letters);
    const int32_t size = m_DefaultLetterStyle.m_Size;
    ApplyParagraphTags(m_ParagraphStyle, m_Letters, size, alreadyRead);
    MeasureLetters(m_Letters);
    LayoutLines(m_Letters, m_Lines, m_ParagraphStyle, m_DefaultParagraphStyle.m_Track, m_Width);
    SetLineMetrics(m_Letters, m_Lines, size, m_DefaultParagraphStyle.m_Feed, m_DefaultParagraphStyle.m_Baseline);
    // Events are appended to m_Page and neither it nor the cursor is reset. Call Clear first for a
    // fresh page, or DropFinalEvent first to continue the present one; in the second case the
    // history receives the joined page.
    BuildTextEvents(m_Page, m_Letters, m_Lines, m_DefaultLetterStyle);
    if (history && g_History) g_History->Push(m_Page, m_ParagraphStyle);
}

void TextControl::MeasureLetters(std::vector<ZLetterInfo>& letters) const {
    ZLetterStyle run = m_DefaultLetterStyle;
    for (ZLetterInfo& r : letters) {
        if (r.IsControl()) {
            // BuildTextEvents follows the style tags over the same records from the same default,
            // so a letter is displayed in the style it was measured with.
            ApplyStyleTag(r, run);
            continue;
        }
        run.m_Text = r.m_Character;
        run.m_Ruby = r.m_Ruby;
        run.Measure(r.m_Width, r.m_Height);
    }
}

// Fills lines greedily, one pass of the outer loop per line, with d as the line's first record and
// end as the next line's. With a limit of 100, no track and letters 30 wide, x reaches 30, 60, 90
// and then 120, so the fourth letter overflows and starts the next line. The style is changed too,
// as automatic indents are written into it.
void TextControl::LayoutLines(std::vector<ZLetterInfo>& recs, std::vector<ZTextLine>& lines, ZParagraphStyle& p,
                              int32_t track, int32_t width) const {
    using namespace tagcode;
    if (lines.empty()) lines.push_back(ZTextLine{});
    const std::size_t n = recs.size();
    const int64_t limit = int64_t{width} - p.m_RightIndent;
    // Without a tab width a tab steps to the next multiple of the letter size.
    const int64_t defaultTab = std::max<int64_t>(1, m_DefaultLetterStyle.m_Size);
    int64_t t = track;
    // The track in effect before each record, to restart a line at its break.
    std::vector<int64_t> trackBefore(n + 1, t);
    std::size_t d = 0;
    bool firstOfParagraph = true;
    bool autoIndentUsed = false;
    while (d < n) {
        const bool first = firstOfParagraph;
        // Only the start of the text and a paragraph break give the first indent. Wrapped lines
        // and lines after a plain line break start at the left indent.
        int64_t x = first ? p.m_FirstIndent : p.m_LeftIndent;
        bool lineStart = true;
        std::size_t end = n;
        std::size_t walked = d;  // records [d, walked) were placed on this line
        firstOfParagraph = false;
        auto place = [&](ZLetterInfo& r) {
            r.m_X = static_cast<int32_t>(x);
            r.m_LineStart = lineStart;
        };
        for (std::size_t j = d; j < n; ++j) {
            trackBefore[j] = t;
            walked = j + 1;
            ZLetterInfo& r = recs[j];
            if (r.IsControl()) {
                const int32_t code = r.m_Code;
                if (code == kTrack) {
                    t = r.m_Value1;
                    place(r);
                } else if (code == kTab) {
                    const int64_t tw = p.m_TabWidth > 0 ? p.m_TabWidth : defaultTab;
                    // Always moves to a later stop: with a width of 40, x 50 goes to 80 and x 40
                    // also goes to 80. A tab is not tested against the limit; a letter after it
                    // meets that test.
                    x = tw * (x / tw + 1);
                    lineStart = false;
                    place(r);
                } else if (code == kLineBreak || code == kParagraph) {
                    place(r);
                    end = j + 1;
                    if (code == kParagraph) {
                        firstOfParagraph = true;
                        autoIndentUsed = false;
                    }
                    break;
                } else {
                    place(r);
                }
                continue;
            }
            place(r);
            // The track after the letter is counted as well, so a letter can overflow by its
            // spacing alone.
            x += int64_t{r.m_Width} + t;
            lineStart = false;
            if (x <= limit || p.m_NoReturn) {
                // Once per paragraph, and only on its first line, a letter from the auto-indent
                // set moves the left indent to just after itself, so the following lines align
                // with the text behind it. With a limit of 300 this happens only while x is below
                // 200. The new indent stays in force for later paragraphs until another match
                // replaces it.
                if (!autoIndentUsed && first && !p.m_AutoIndent.empty() && x < (2 * limit) / 3 &&
                    InSet(r, p.m_AutoIndent)) {
                    p.m_LeftIndent = static_cast<int32_t>(x);
                    autoIndentUsed = true;
                }
                continue;
            }
            // Overflow at j: choose the break.
            std::size_t k = j;
            bool decided = false;
            // A mark that must not start a line hangs past the limit if the next visible record
            // may start one. If two such marks follow each other, the break moves back to the
            // letter before them: with A, B and two marks, overflowing at the first mark, the line
            // keeps A and the next one starts with B.
            if (InSet(r, p.m_LineStartForbidden)) {
                const std::size_t m = NextVisible(recs, j + 1);
                if (m == n || !InSet(recs[m], p.m_LineStartForbidden)) {
                    end = m;  // the mark hangs past the limit
                    decided = true;
                } else {
                    k = PreviousVisible(recs, j, d);
                }
            }
            if (!decided) {
                // A letter that must not end a line moves down with the one after it. For A, B, an
                // opening bracket and C, with C overflowing, prev is the bracket and the line ends
                // after B.
                const std::size_t prev = PreviousVisible(recs, k, d);
                end = InSet(recs[prev], p.m_LineEndForbidden) ? prev : k;
            }
            break;
        }
        // A line holds at least one visible record.
        bool hasVisible = false;
        for (std::size_t j = d; j < end; ++j) {
            if (IsVisible(recs[j])) {
                hasVisible = true;
                break;
            }
        }
        // A letter wider than the whole area would give an empty line and the outer loop would not
        // advance. Taking the first visible record in any case ensures progress.
        if (!hasVisible) end = std::min(n, NextVisible(recs, d) + 1);
        // The walk may have passed track tags that now belong to the next line. They will be read
        // again there, so the track goes back to its value at the break.
        if (end < walked) {
            t = trackBefore[end];  // the records from end on start the next line again
        }
        // Control records kept on the line behind a hanging mark.
        for (std::size_t j = walked; j < end; ++j) {
            if (recs[j].IsControl() && recs[j].m_Code == kTrack) t = recs[j].m_Value1;
            place(recs[j]);
        }

        if (p.m_Align > 0 && end > d) {
            std::size_t m = end - 1;
            if (recs[m].IsControl() && (recs[m].m_Code == kParagraph || recs[m].m_Code == kLineBreak) && m > 0) --m;
            int64_t shift = limit - recs[m].m_X;
            if (p.m_Align == 1) shift /= 2;
            for (std::size_t j = d; j <= m && m >= d; ++j) {
                recs[j].m_X = static_cast<int32_t>(recs[j].m_X + shift);
            }
        }
        // Only the start of the next line is known here; SetLineMetrics fills in height and feed.
        lines.push_back(ZTextLine{static_cast<int32_t>(end), 0, 0});
        d = end;
    }
}

// Runs in three passes, because the gap below a line depends on the height of the next one, and a
// letter's position depends on the tallest letter of its line.
void TextControl::SetLineMetrics(std::vector<ZLetterInfo>& recs, std::vector<ZTextLine>& lines, int32_t size,
                                 int32_t feed, int32_t baseline) {
    if (lines.empty()) lines.push_back(ZTextLine{});
    const std::size_t count = lines.size() - 1;
    int32_t f = feed;
    for (std::size_t k = 0; k < count; ++k) {
        int32_t h = 0;
        for (int32_t i = lines[k].m_First; i < lines[k + 1].m_First; ++i) {
            const ZLetterInfo& r = recs[i];
            if (!r.IsControl()) {
                h = std::max(h, r.m_Height);
            } else if (r.m_Code == tagcode::kFeed) {
                // A feed tag applies to the whole line it stands on, even when it comes last, and
                // to the lines after it.
                f = static_cast<int32_t>(r.m_Value1);
            }
        }
        // A line without letters, such as a lone break, takes the default letter size as its
        // height.
        lines[k].m_Height = h > 0 ? h : size;
        lines[k].m_Feed = f;
    }
    lines[count].m_Height = size;
    lines[count].m_Feed = f;
    for (std::size_t k = 0; k < count; ++k) {
        const int64_t fk = lines[k].m_Feed;
        // A positive feed is the distance from one line to the next and is turned into a gap by
        // taking off the next line's height: 40 with a next height of 24 leaves 16. Zero or a
        // negative feed gives the gap directly, so -8 means 8. The last line uses the end mark's
        // height.
        lines[k].m_Feed = static_cast<int32_t>(fk > 0 ? fk - lines[k + 1].m_Height : -fk);
    }
    int64_t b = baseline;
    for (std::size_t k = 0; k < count; ++k) {
        for (int32_t i = lines[k].m_First; i < lines[k + 1].m_First; ++i) {
            ZLetterInfo& r = recs[i];
            if (r.IsControl()) {
                if (r.m_Code == tagcode::kBaselineTag) b = r.m_Value1;
                continue;
            }
            r.m_Y = static_cast<int32_t>(int64_t{lines[k].m_Height} - r.m_Height - b);
        }
    }
}

// Walks the records with i and the lines with k. Letters and controls from code 200 up become
// events; lower controls, tabs and breaks included, only update the running style and leave no
// event. Line ends come from the line table, not from the break records.
void TextControl::BuildTextEvents(std::vector<ZTextEvent>& page, const std::vector<ZLetterInfo>& recs,
                                  const std::vector<ZTextLine>& lines, const ZLetterStyle& defaultStyle) {
    ZLetterStyle run = defaultStyle;
    const std::size_t n = recs.size();
    std::size_t i = 0;
    std::size_t k = 0;
    int32_t lineHeight = 0;
    int32_t lineFeed = 0;
    auto first = [&](std::size_t line) -> std::size_t {
        // Past the last entry the end of the records is returned, so the comparisons below need no
        // bounds check of their own.
        return line < lines.size() ? static_cast<std::size_t>(lines[line].m_First) : n;
    };
    for (;;) {
        if (k < lines.size() && i == first(k)) {
            lineHeight = lines[k].m_Height;
            lineFeed = lines[k].m_Feed;
        }
        ZTextEvent ev;
        ev.m_LineHeight = lineHeight;
        ev.m_LineFeed = lineFeed;
        if (i < first(k + 1) && i < n) {
            const ZLetterInfo& r = recs[i];
            ++i;
            if (r.IsControl() && r.m_Code < 200) {
                ApplyStyleTag(r, run);
                continue;
            }
            ev.m_Style = run;
            ev.m_Style.m_X = r.m_X;
            ev.m_Style.m_Y = r.m_Y;
            ev.m_LineStart = r.m_LineStart;
            if (r.IsControl()) {
                ev.m_Kind = ZTextEvent::kControl;
                ev.m_Code = r.m_Code;
                ev.m_Value1 = r.m_Value1;
                ev.m_Value2 = r.m_Value2;
                ev.m_String = r.m_String;
                ev.m_Selectable = r.m_Code == tagcode::kChoice;
                ev.m_Style.m_Text.clear();
            } else {
                ev.m_Kind = ZTextEvent::kLetter;
                ev.m_Style.m_Text = r.m_Character;
                ev.m_Style.m_Quality = g_RenderQuality;
                ev.m_Style.m_Ruby = r.m_Ruby;
                ev.m_Width = r.m_Width;
                ev.m_Height = r.m_Height;
            }
        } else if (i < n) {
            // Does not consume a record: it only moves on to the next line, whose height and feed
            // are loaded at the top of the loop. The event itself still carries the metrics of the
            // line it ends.
            ev.m_Kind = ZTextEvent::kLineEnd;
            ev.m_LineStart = recs[i].m_LineStart;
            ++k;
        } else {
            ev.m_Kind = ZTextEvent::kTextEnd;
            ev.m_LineStart = false;
            ++k;
        }
        page.push_back(std::move(ev));
        if (i >= n) break;
    }
    // The loop stops right after a last letter or control event and adds no text end then. It does
    // add one when the records are empty or end in a style tag. This makes up the difference, so
    // the page closes with one text end and one final event.
    if (page.empty() || page.back().m_Kind != ZTextEvent::kTextEnd) {
        ZTextEvent end;
        end.m_Kind = ZTextEvent::kTextEnd;
        end.m_LineHeight = lineHeight;
        end.m_LineFeed = lineFeed;
        page.push_back(std::move(end));
    }
    ZTextEvent fin;
    fin.m_Kind = ZTextEvent::kFinal;
    page.push_back(std::move(fin));
}

// ---- the page -------------------------------------------------------------

void TextControl::Clear() {
    m_Page.clear();
    ParagraphStyleDefaults(m_ParagraphStyle);
    m_Cursor = 0;
    m_Current = -1;
    m_Next = -1;
}

// The cursor stays on the final event, so further calls return it again. On a page of letter, text
// end and final, four calls make events 0, 1, 2 and 2 current, with 1, 2, 2 and 2 as the next one.
// At the end of a page without a final event nothing changes.
void TextControl::NextEvent() {
    const int32_t count = static_cast<int32_t>(m_Page.size());
    if (m_Cursor >= count) return;
    m_Current = m_Cursor;
    m_Next = m_Cursor + 1 < count ? m_Cursor + 1 : m_Cursor;
    if (m_Page[m_Current].m_Kind != ZTextEvent::kFinal) ++m_Cursor;
}

// Opens a finished page for more text. If reading had stopped on the final event, say index 2 of
// 3, the cursor stays at 2, which is where the first event of the added text will go. The current
// and next indices become -1 if they pointed at the removed event.
bool TextControl::DropFinalEvent() {
    if (m_Page.empty() || m_Page.back().m_Kind != ZTextEvent::kFinal) return false;
    m_Page.pop_back();
    const int32_t count = static_cast<int32_t>(m_Page.size());
    if (m_Cursor > count) m_Cursor = count;
    if (m_Current >= count) m_Current = -1;
    if (m_Next >= count) m_Next = -1;
    return true;
}

// The reference points into the page, so it must not be kept across a call that adds events to the
// page or clears it.
const ZTextEvent& TextControl::CurrentEvent() const {
    return m_Current >= 0 && m_Current < static_cast<int32_t>(m_Page.size()) ? m_Page[m_Current] : m_WorkEvent;
}

const ZTextEvent& TextControl::PeekEvent() const {
    return m_Next >= 0 && m_Next < static_cast<int32_t>(m_Page.size()) ? m_Page[m_Next] : m_WorkEvent;
}

void TextControl::_under_CopyHistoryPage() {
    // Without a history the page stays as Clear left it, empty and with the default style.
    if (g_History) g_History->CopyPage(m_Page, m_ParagraphStyle);
}

void TextControl::HistoryBack() {
    // Clear comes first because the copy replaces only the page and its style; the cursor has to
    // be rewound for reading to start at the first event of the copied page.
    Clear();
    if (g_History) g_History->Back();
    _under_CopyHistoryPage();
}

void TextControl::HistoryForward() {
    Clear();
    if (g_History) g_History->Forward();
    _under_CopyHistoryPage();
}

void TextControl::HistoryLeave() {
    Clear();
    // Leaving ends browsing before the copy, so the newest page is the one copied, and it is read
    // again from its start.
    if (g_History) g_History->Leave();
    _under_CopyHistoryPage();
}
