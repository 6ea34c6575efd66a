/*
 * Turns format texts into option sets and applies them to fixed-point numbers (eight decimals in
 * an int64_t) and CP932 strings. Both StrToFormat methods pass their text through
 * ForEachFormatLetter, whose callback reads any operand by moving the shared position. DoubleToStr
 * clamps, rounds, splits the magnitude into digits, builds the text and adds the sign; StrToStr
 * widens, cuts, pads and then escapes. The order of these steps decides what the limits and widths
 * count. Both use ToFullWidth for the W option, and each converter class also offers one shared,
 * changeable default format.
 */
#include "script/Format.h"

#include <algorithm>

#include "core/Cp932.h"
#include "platform/ErrorLog.h"
#include "script/Expression.h"

namespace {

// Format texts are read up to this many bytes.
constexpr std::size_t kFormatTextLimit = 255;
// Widths and byte limits of string formats are capped here (the size of a message block).
constexpr int32_t kStrFormatValueCap = 100000;

// Full-width CP932 letters of the ASCII bytes 0x20..0x7E, two bytes each.
constexpr unsigned char kFullAscii[95][2] = {
    {0x81, 0x40}, {0x81, 0x49}, {0xFA, 0x57}, {0x81, 0x94}, {0x81, 0x90}, {0x81, 0x93}, {0x81, 0x95},
    {0xFA, 0x56}, {0x81, 0x69}, {0x81, 0x6A}, {0x81, 0x96}, {0x81, 0x7B}, {0x81, 0x43}, {0x81, 0x7C},
    {0x81, 0x44}, {0x81, 0x5E}, {0x82, 0x4F}, {0x82, 0x50}, {0x82, 0x51}, {0x82, 0x52}, {0x82, 0x53},
    {0x82, 0x54}, {0x82, 0x55}, {0x82, 0x56}, {0x82, 0x57}, {0x82, 0x58}, {0x81, 0x46}, {0x81, 0x47},
    {0x81, 0x83}, {0x81, 0x81}, {0x81, 0x84}, {0x81, 0x48}, {0x81, 0x97}, {0x82, 0x60}, {0x82, 0x61},
    {0x82, 0x62}, {0x82, 0x63}, {0x82, 0x64}, {0x82, 0x65}, {0x82, 0x66}, {0x82, 0x67}, {0x82, 0x68},
    {0x82, 0x69}, {0x82, 0x6A}, {0x82, 0x6B}, {0x82, 0x6C}, {0x82, 0x6D}, {0x82, 0x6E}, {0x82, 0x6F},
    {0x82, 0x70}, {0x82, 0x71}, {0x82, 0x72}, {0x82, 0x73}, {0x82, 0x74}, {0x82, 0x75}, {0x82, 0x76},
    {0x82, 0x77}, {0x82, 0x78}, {0x82, 0x79}, {0x81, 0x6D}, {0x81, 0x5F}, {0x81, 0x6E}, {0x81, 0x4F},
    {0x81, 0x51}, {0x81, 0x4D}, {0x82, 0x81}, {0x82, 0x82}, {0x82, 0x83}, {0x82, 0x84}, {0x82, 0x85},
    {0x82, 0x86}, {0x82, 0x87}, {0x82, 0x88}, {0x82, 0x89}, {0x82, 0x8A}, {0x82, 0x8B}, {0x82, 0x8C},
    {0x82, 0x8D}, {0x82, 0x8E}, {0x82, 0x8F}, {0x82, 0x90}, {0x82, 0x91}, {0x82, 0x92}, {0x82, 0x93},
    {0x82, 0x94}, {0x82, 0x95}, {0x82, 0x96}, {0x82, 0x97}, {0x82, 0x98}, {0x82, 0x99}, {0x82, 0x9A},
    {0x81, 0x6F}, {0x81, 0x62}, {0x81, 0x70}, {0x81, 0x60},
};

// Full-width letters of the half-width katakana 0xA1..0xDF.
constexpr unsigned char kFullKana[63][2] = {
    {0x81, 0x42}, {0x81, 0x75}, {0x81, 0x76}, {0x81, 0x41}, {0x81, 0x45}, {0x83, 0x92}, {0x83, 0x40},
    {0x83, 0x42}, {0x83, 0x44}, {0x83, 0x46}, {0x83, 0x48}, {0x83, 0x83}, {0x83, 0x85}, {0x83, 0x87},
    {0x83, 0x62}, {0x81, 0x5B}, {0x83, 0x41}, {0x83, 0x43}, {0x83, 0x45}, {0x83, 0x47}, {0x83, 0x49},
    {0x83, 0x4A}, {0x83, 0x4C}, {0x83, 0x4E}, {0x83, 0x50}, {0x83, 0x52}, {0x83, 0x54}, {0x83, 0x56},
    {0x83, 0x58}, {0x83, 0x5A}, {0x83, 0x5C}, {0x83, 0x5E}, {0x83, 0x60}, {0x83, 0x63}, {0x83, 0x65},
    {0x83, 0x67}, {0x83, 0x69}, {0x83, 0x6A}, {0x83, 0x6B}, {0x83, 0x6C}, {0x83, 0x6D}, {0x83, 0x6E},
    {0x83, 0x71}, {0x83, 0x74}, {0x83, 0x77}, {0x83, 0x7A}, {0x83, 0x7D}, {0x83, 0x7E}, {0x83, 0x80},
    {0x83, 0x81}, {0x83, 0x82}, {0x83, 0x84}, {0x83, 0x86}, {0x83, 0x88}, {0x83, 0x89}, {0x83, 0x8A},
    {0x83, 0x8B}, {0x83, 0x8C}, {0x83, 0x8D}, {0x83, 0x8F}, {0x83, 0x93}, {0x81, 0x4A}, {0x81, 0x4B},
};

constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;

// How far the combined letter lies after the plain one in CP932 (ガ = カ + 1,
// パ = ハ + 2), 0 when the pair has no combined letter.
int CombinedOffset(unsigned char kana, unsigned char mark) {
    if (mark == kVoicedMark) {
        if (kana >= 0xB6 && kana <= 0xC4) return 1;  // ｶ..ﾄ
        if (kana >= 0xCA && kana <= 0xCE) return 1;  // ﾊ..ﾎ
        // The -1 is a flag, not a distance: AppendKana turns it into a fixed letter, and being
        // non-zero it still makes ToFullWidth swallow the mark.
        if (kana == 0xB3) return -1;                 // ｳ
    }
    if (mark == kSemiVoicedMark && kana >= 0xCA && kana <= 0xCE) return 2;
    return 0;
}

// The table index is kana - 0xA1, so kana must lie in 0xA1..0xDF, and offset must come from
// CombinedOffset for the same letter.
void AppendKana(std::string& out, unsigned char kana, int offset) {
    if (offset < 0) {  // ｳﾞ: ヴ lies apart from ウ
        out += "\x83\x94";
        return;
    }
    const unsigned char* f = kFullKana[kana - 0xA1];
    out += static_cast<char>(f[0]);
    // Only the trail byte moves. The highest letter that takes an offset of 2 is 0x83 0x7A, giving
    // 0x7C, so the lead byte stays valid. ﾊ with the semi-voiced mark goes from 0x6E to 0x70.
    out += static_cast<char>(f[1] + offset);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at text[i]; the value is capped at cap. Advances i.
int32_t ReadDigits(std::string_view text, std::size_t& i, int32_t cap) {
    // Capping after each digit keeps the product small however long the number is, and the digits
    // beyond the cap are still consumed: "25" with cap 8 runs 2, then 8. With no digit at text[i]
    // the result is 0 and i stays put.
    int64_t v = 0;
    while (i < text.size() && IsDigit(text[i])) {
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), cap);
        ++i;
    }
    return static_cast<int32_t>(v);
}

// The fill letter at text[i] (two bytes for a lead byte). Advances i.
std::string ReadFill(std::string_view text, std::size_t& i) {
    const std::size_t n = cp932::CharLength(text, i);
    std::string fill(text.substr(i, n));
    i += n;
    return fill;
}

// The fill after F; with nothing after it the fill is a space and false says
// the format text was cut off.
bool ReadFillAfter(std::string_view text, std::size_t& i, std::string& fill) {
    if (i >= text.size()) {
        // Set explicitly, because an earlier F in the same text may have left another fill.
        fill = " ";
        return false;
    }
    fill = ReadFill(text, i);
    return true;
}

// Calls onLetter(upper-case letter, position after it) for every ASCII letter
// of a format text; other bytes (double-byte letters whole) are skipped. The
// callback may advance the position and returns false to stop the parsing.
template <typename OnLetter>
void ForEachFormatLetter(std::string_view text, OnLetter onLetter) {
    // The callers cut their own text to the same limit, because their callbacks index that copy
    // with the position handed out here.
    text = text.substr(0, std::min(text.size(), kFormatTextLimit));
    std::size_t i = 0;
    while (i < text.size()) {
        const char raw = text[i];
        if (!IsAsciiLetter(raw)) {
            // A trail byte can equal an ASCII letter, as in ア (0x83 0x41, where 0x41 is 'A'), so
            // stepping by single bytes would read false format letters.
            i += cp932::CharLength(text, i);
            continue;
        }
        // Moved before the call, so the callback finds its operand at i; whatever it consumes is
        // skipped by the loop.
        ++i;
        if (!onLetter(Upper(raw), i)) return;
    }
}

// Serves as the rounding unit (index 8 - d) and as the divisor that picks out single digits; the
// indexes used run from 0 to 8.
constexpr uint64_t kPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

}  // namespace

bool ToFullWidth(std::string_view text, std::string& out) {
    out.clear();
    // No input byte grows to more than two output bytes, so this is enough for the whole result.
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = cp932::CharLength(text, i);
        if (n == 2) {
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(kFullAscii[c - 0x20][0]);
            out += static_cast<char>(kFullAscii[c - 0x20][1]);
        } else if (c >= 0xA1 && c <= 0xDF) {
            // At the end of the text the mark is 0, which matches neither mark, so the last kana
            // is converted alone.
            const unsigned char mark = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            const int offset = CombinedOffset(c, mark);
            AppendKana(out, c, offset);
            // A combined pair uses up two input bytes: ｶﾞ (0xB6 0xDE) becomes the single letter
            // 0x83 0x4B. A mark that combines with nothing stays for the next turn and becomes a
            // full-width mark of its own.
            if (offset != 0) ++i;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return true;
}

// ---------------------------------------------------------------------------

void ZNumConvertFormat::StrToFormat(std::string_view text) {
    // Starts from the defaults, so nothing from an earlier parse survives. That includes
    // m_ZeroSignEqual, which no letter sets: a caller who wants '=' must set it after this call.
    Clear();
    // So "D2" shows -1.5 as "1.50", while "D2M" shows "-1.50".
    m_MinusSign = false;  // a parsed format shows '-' only with M
    text = text.substr(0, std::min(text.size(), kFormatTextLimit));
    // Ends the parse when an operand is missing at the end of the text. Options read before that
    // point stay in force.
    auto cutOff = [&]() {
        CErrorLog::WriteText("ZNumConvertFormat::StrToFormat");
        return false;
    };
    ForEachFormatLetter(text, [&](char c, std::size_t& i) {
        switch (c) {
        case 'W': m_FullWidth = true; break;
        case 'P': m_PlusSign = true; break;
        case 'Z': m_ZeroSign = true; break;
        case 'M': m_MinusSign = true; break;
        case 'S': m_SignSpace = true; break;
        case 'C': m_Grouping = true; break;
        // A and N write the same field, so the later one in the text wins.
        case 'A': m_PointMode = 1; break;
        case 'N': m_PointMode = 2; break;
        case 'D': case 'I': case 'X': {
            // Only the end of the text counts as a missing operand. In "DC" the D finds no digit
            // and gives 0 decimals, then C turns grouping on.
            if (i >= text.size()) return cutOff();
            const int32_t v = ReadDigits(text, i, c == 'D' ? 8 : 10);
            (c == 'D' ? m_Decimals : c == 'I' ? m_IntWidth : m_IntDigits) = v;
            break;
        }
        case 'G': case 'L': {
            if (i >= text.size()) return cutOff();
            // Takes the longest run of digits, signs and points, so "G100L-5" splits into 100 and
            // -5. The bound is switched on whatever the run holds, even when it is empty.
            const std::size_t start = i;
            while (i < text.size() && (IsDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) ++i;
            const int64_t v = ParseFixed(text.substr(start, i - start));
            if (c == 'G') { m_UpperBound = v; m_HasUpperBound = true; }
            else { m_LowerBound = v; m_HasLowerBound = true; }
            break;
        }
        case 'F':
            if (!ReadFillAfter(text, i, m_Fill)) return cutOff();
            break;
        case 'R': {
            if (i >= text.size()) return cutOff();
            // The next letter is consumed only if it names a rounding mode, otherwise it is parsed
            // as an option. Spacing therefore matters: "RD2" cuts off and skips the 2, while "R
            // D2" leaves the rounding alone and sets two decimals.
            const char r = Upper(text[i]);
            if (r == 'O' || r == 'D' || r == 'U') {
                m_Rounding = r == 'O' ? 0 : r == 'D' ? 1 : 2;
                ++i;
            }
            break;
        }
        default: break;
        }
        return true;
    });
}

// Adds up the widest case of each part, before any widening by W. "X3D2M" gives 2 decimals + 3
// integer digits + point + sign = 7, the length of "-999.99". The grouping share is rounded
// generously: nine digits count three commas though two are printed.
int ZNumConvertFormat::MaxTextLength() const {
    int n = m_Decimals >= 0 ? m_Decimals : 8;
    int ints = m_IntDigits > 0 ? m_IntDigits : 9;
    ints = std::max(ints, m_IntWidth);
    if (m_Grouping) ints += ints / 3;
    n += ints;
    if (m_PointMode == 1 || (m_PointMode == 0 && m_Decimals != 0)) n += 1;
    // At most one sign is printed, so only the longest possible one is added; '±' takes two bytes.
    if (m_ZeroSign) n += m_ZeroSignEqual ? 1 : 2;
    else if (m_PlusSign || m_MinusSign || m_SignSpace) n += 1;
    return n;
}

// C and R differ from the number formats: here they choose centring and right alignment in one
// field, so the later one wins. Left alignment has no letter and is what remains without them.
void ZStrConvertFormat::StrToFormat(std::string_view text) {
    Clear();
    text = text.substr(0, std::min(text.size(), kFormatTextLimit));
    auto cutOff = [&]() {
        CErrorLog::WriteText("ZStrConvertFormat::StrToFormat");
        return false;
    };
    ForEachFormatLetter(text, [&](char c, std::size_t& i) {
        switch (c) {
        case 'C': m_Alignment = 1; break;
        case 'R': m_Alignment = 2; break;
        case 'E': m_EscapeMarkup = true; break;
        case 'W': m_FullWidth = true; break;
        case 'O': case 'T':
            // An operand of 0, also read when no digit follows, switches the option off, since
            // StrToStr acts only on values above 0.
            if (i >= text.size()) return cutOff();
            (c == 'O' ? m_ByteLimit : m_Width) = ReadDigits(text, i, kStrFormatValueCap);
            break;
        case 'F':
            if (!ReadFillAfter(text, i, m_Fill)) return cutOff();
            break;
        default: break;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------

ZNumConvertFormat& ZNumConvert::DefaultFormat() {
    // One object for the whole program, handed out for writing: a change shows in every later
    // DoubleToStr call that passes no format.
    static ZNumConvertFormat format;
    return format;
}

ZStrConvertFormat& ZStrConvert::DefaultFormat() {
    // StrToStr does not consult this object for a null format, so changes here reach only the
    // calls that pass it explicitly.
    static ZStrConvertFormat format;
    return format;
}

std::string ZNumConvert::DoubleToStr(int64_t value, const ZNumConvertFormat* format) {
    const ZNumConvertFormat& f = format ? *format : DefaultFormat();
    // If the bounds cross, the upper one wins because it is applied last.
    if (f.m_HasLowerBound && value < f.m_LowerBound) value = f.m_LowerBound;
    if (f.m_HasUpperBound && value > f.m_UpperBound) value = f.m_UpperBound;

    const uint64_t kMax = static_cast<uint64_t>(fixed::kMax);
    // Negating in unsigned arithmetic keeps the lowest int64_t value defined; its magnitude is
    // then capped like any other.
    uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    m = std::min(m, kMax);

    // Round to d decimals. Half up compares twice the remainder with the unit,
    // so that with eight decimals (unit 1) nothing is added.
    int d = f.m_Decimals >= 0 ? std::min(f.m_Decimals, 8) : 8;
    // u is the weight of the last decimal kept. For 1.005 with two decimals m is 100500000 and u
    // is 1000000, so q is 100 and r is 500000; twice r reaches u and the result is 1.01. Working
    // on the magnitude makes both half up and up move negative numbers away from zero.
    const uint64_t u = kPow10[8 - d];
    uint64_t q = m / u;
    const uint64_t r = m % u;
    if (f.m_Rounding == 0 && 2 * r >= u) ++q;
    else if (f.m_Rounding == 2 && r > 0) ++q;
    m = std::min(q * u, kMax);  // a carry into a tenth integer digit is capped again
    // Tested after rounding, so -0.004 with two decimals counts as zero: it prints "0.00" without
    // a minus, or with the zero sign under Z.
    const bool zero = m == 0;

    const uint64_t ip = m / 100000000u;
    const uint64_t fp = m % 100000000u;
    int digitsInt[9], digitsDec[8];
    // The two arrays run in opposite directions: digitsInt[0] is the units digit, digitsDec[0] the
    // tenths.
    for (int i = 0; i < 9; ++i) digitsInt[i] = static_cast<int>(ip / kPow10[i] % 10);
    for (int k = 0; k < 8; ++k) digitsDec[k] = static_cast<int>(fp / kPow10[7 - k] % 10);
    // Free decimals end at the last non-zero digit: 1.5 gives d = 1, and 2 gives d = 0 and so no
    // point by default.
    if (f.m_Decimals < 0) {
        d = 0;
        for (int k = 0; k < 8; ++k)
            if (digitsDec[k] != 0) d = k + 1;
    }

    std::string text;
    bool started = false, overflow = false;
    for (int i = 8; i >= 0; --i) {
        const int digit = digitsInt[i];
        // The test for i == 0 keeps the units digit, so a half prints as "0.5" and not ".5".
        if (digit != 0 || started || overflow || i == 0) {
            if (f.m_IntDigits > 0 && i >= f.m_IntDigits) {
                // The digit beyond the limit prints nothing but turns all later digits into nines,
                // decimals included: 1234.56 under "X3D2" gives "999.99".
                overflow = true;
            } else {
                text += static_cast<char>(overflow ? '9' : '0' + digit);
                started = true;
            }
        } else if (i < f.m_IntWidth) {
            text += f.m_Fill;
        }
        // Before the first digit a comma position takes a fill instead, which keeps the length
        // steady: under "I5F0C" 1234 gives "01,234" and 12 gives "000012".
        if (f.m_Grouping && i % 3 == 0 && i != 0) {
            if (started) text += ',';
            else if (i < f.m_IntWidth) text += f.m_Fill;
        }
    }
    // Mode 2 drops only the point, not the decimals: 1.5 under "D2N" gives "150".
    if (f.m_PointMode == 1 || (f.m_PointMode == 0 && d > 0)) text += '.';
    for (int k = 0; k < d; ++k) text += static_cast<char>(overflow ? '9' : '0' + digitsDec[k]);

    std::string sign;
    // The tests run from special to general, and the space is used only when no other sign
    // applies. The sign goes in front of the fills, so -12 under "I5M" gives "-", three spaces and
    // "12".
    if (zero && f.m_ZeroSign) sign = f.m_ZeroSignEqual ? "=" : "\x81\x7D";  // '±'
    else if (!zero && value > 0 && f.m_PlusSign) sign = "+";
    else if (!zero && value < 0 && f.m_MinusSign) sign = "-";
    else if (f.m_SignSpace) sign = " ";
    text = sign + text;

    // Done last, so that sign, commas and fills are widened together with the digits; double-byte
    // letters already in the text are copied.
    if (f.m_FullWidth) {
        std::string wide;
        if (ToFullWidth(text, wide)) text = std::move(wide);
        else CErrorLog::WriteText("ZNumConvert::DoubleToStr");
    }
    return text;
}

std::string ZStrConvert::StrToStr(const std::string& input, const ZStrConvertFormat* format) {
    if (!format) return input;
    const ZStrConvertFormat& f = *format;
    std::string text = input;
    // Looks at the current text on each call, because widening changes its size: "ABCD" passes a
    // limit of 6 at first, but has eight bytes once widened and is then cut.
    const auto limitCuts = [&]() { return f.m_ByteLimit > 0 && static_cast<std::size_t>(f.m_ByteLimit) < text.size(); };
    if (f.m_FullWidth || limitCuts()) {
        if (f.m_FullWidth) {
            std::string wide;
            if (ToFullWidth(text, wide)) {
                text = std::move(wide);
            } else {
                CErrorLog::WriteText("ZStrConvert::StrToStr");
                text.clear();
            }
        }
        if (limitCuts()) text = cp932::Cut(text, static_cast<std::size_t>(f.m_ByteLimit));
    }

    // The sign test must come first, as -1 turned into std::size_t would be a huge width.
    if (f.m_Width > 0 && static_cast<std::size_t>(f.m_Width) > text.size()) {
        std::size_t n = static_cast<std::size_t>(f.m_Width) - text.size();
        bool oddBlank = false;
        // A double-byte fill covers two bytes, so an odd gap leaves one byte for a plain space: a
        // gap of 5 takes two fills and one space.
        if (f.m_Fill.size() == 2) {
            oddBlank = n % 2 == 1;
            n /= 2;
        }
        auto fills = [&](std::size_t count) {
            std::string s;
            for (std::size_t k = 0; k < count; ++k) s += f.m_Fill;
            return s;
        };
        if (f.m_Alignment == 2) {
            text = (oddBlank ? " " : "") + fills(n) + text;
        } else if (f.m_Alignment == 1) {
            // When the fills cannot be shared evenly, the right side gets the extra one: three
            // fills split into one and two.
            text = fills(n / 2) + text + fills(n - n / 2) + (oddBlank ? " " : "");
        } else {
            text = text + fills(n) + (oddBlank ? " " : "");
        }
    }

    if (f.m_EscapeMarkup) {
        // Written to a second string, so the brackets of inserted tags are not escaped again. Tags
        // also come after padding and do not count towards m_Width or m_ByteLimit.
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = cp932::CharLength(text, i);
            const char c = text[i];
            // Double-byte letters are copied whole, since a trail byte can look like markup: ソ is
            // 0x83 0x5C, and 0x5C is the backslash.
            if (n == 1) {
                const char* name = nullptr;
                // Declared outside the switch because name may point into it until the tag is
                // written.
                std::string self(1, c);
                switch (c) {
                case '<': name = "LT"; break;
                case '>': name = "GT"; break;
                case '{': name = "LV"; break;
                case '}': name = "GV"; break;
                case '#': case '$': case '@': case ';': case '?': case '|':
                case '%': case '&': case '\\': case '[': case ']':
                    name = self.c_str();
                    break;
                default: break;
                }
                if (name) {
                    out += '<';
                    out += name;
                    out += '>';
                    ++i;
                    continue;
                }
            }
            out.append(text, i, n);
            i += n;
        }
        text = std::move(out);
    }
    return text;
}
