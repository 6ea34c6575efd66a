#include <gtest/gtest.h>

#include "platform/ErrorLog.h"
#include "platform/Encoding.h"
#include "script/Expression.h"
#include "script/Format.h"

namespace {

constexpr int64_t kOne = fixed::kOne;

std::string Num(const char* format, int64_t value) {
    ZNumConvertFormat f;
    f.StrToFormat(format);
    return ZNumConvert::DoubleToStr(value, &f);
}

TEST(NumberFormat, Letters) {
    struct Case { const char* format; int64_t value; const char* want; } cases[] = {
        {"D2", 100500000, "1.01"},                 // half up
        {"D2 RD", 100500000, "1.00"},              // cut off
        {"R D2", 100500000, "1.01"},               // R without its letter keeps half up
        {"rd d2", 100500000, "1.00"},              // letters in either case
        {"D2 RU", 100100000, "1.01"},              // round up
        {"D0", 250000000, "3"},
        {"D0 M", -250000000, "-3"},
        {"D2", 99999999999999999LL, "999999999.99"},   // a rounding carry stays capped
        {"D0", 99999999999999999LL, "999999999"},
        {"", 25000000, "0.25"},
        {"", 3 * kOne, "3"},
        {"A", 3 * kOne, "3."},
        {"N D2", 150000000, "150"},
        {"I5 F0", 42 * kOne, "00042"},
        {"I5", 42 * kOne, "   42"},
        {"C", 1234567 * kOne, "1,234,567"},
        {"C", 123456789 * kOne, "123,456,789"},
        {"I5 F0 C", 42 * kOne, "000042"},
        {"X3", 1234 * kOne, "999"},
        {"X3", 1000 * kOne, "999"},
        {"X3", 999 * kOne, "999"},
        {"X3 D1", 123450000000LL, "999.9"},
        {"X5 C", 100000 * kOne, "99,999"},
        {"", -5 * kOne, "5"},                      // a parsed format shows '-' only with M
        {"S", -5 * kOne, " 5"},
        {"P", 5 * kOne, "+5"},
        {"P M", -5 * kOne, "-5"},
        {"Z", 0, "\x81\x7D" "0"},                  // the double-byte zero sign
        {"Z D2", 400000, "\x81\x7D" "0.00"},       // 0.004 rounds to zero
        {"P D2", 400000, "0.00"},
        {"L0", -3 * kOne, "0"},
        {"G100", 250 * kOne, "100"},
        {"L-1.5 M", -3 * kOne, "-1.5"},
        {"", INT64_MIN, "999999999.99999999"},     // capped before formatting
        {"W P", 12 * kOne, "\x81\x7B\x82\x50\x82\x51"},
        {"F\x81\x96 I4", 7 * kOne, "\x81\x96\x81\x96\x81\x96" "7"},   // a double-byte fill
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.format, c.value), c.want) << c.format << " " << c.value;
}

TEST(NumberFormat, DefaultFormat) {
    struct Case { int64_t value; const char* want; } cases[] = {
        {-150000000, "-1.5"}, {1234 * kOne, "1234"}, {1, "0.00000001"}, {0, "0"},
        {-1, "-0.00000001"}, {123456789 * kOne + 12345678, "123456789.12345678"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZNumConvert::DoubleToStr(c.value), c.want) << c.value;
}

TEST(NumberFormat, MaxTextLengthAndCutOffFormats) {
    struct Case { const char* format; int want; } cases[] = {
        {"M", 19},        // 8 decimals, 9 digits, point, sign
        {"D2 X3", 6},
        {"D0 X3", 3},
        {"C", 8 + 12 + 1},
        {"Z", 8 + 9 + 1 + 2},
        {"I10 X3 D0", 10},  // the integer width counts when it is larger
    };
    for (const auto& c : cases) {
        ZNumConvertFormat f;
        f.StrToFormat(c.format);
        EXPECT_EQ(f.MaxTextLength(), c.want) << c.format;
    }
    ZNumConvertFormat cleared;
    EXPECT_EQ(cleared.MaxTextLength(), 19);

    for (const char* cut : {"D", "I", "X2 F", "R", "G"}) {
        CErrorLog::Clear();
        ZNumConvertFormat f;
        f.StrToFormat(cut);
        EXPECT_EQ(CErrorLog::LastMessage(), "ZNumConvertFormat::StrToFormat") << cut;
    }
    CErrorLog::Clear();
    ZStrConvertFormat s;
    s.StrToFormat("T");
    EXPECT_EQ(CErrorLog::LastMessage(), "ZStrConvertFormat::StrToFormat");
}

TEST(StringFormat, PaddingCuttingAndEscapes) {
    const std::string star = "\x81\x96";  // a double-byte fill letter
    const std::string hyo = "\x95\x5C";   // a letter whose second byte is '\'
    struct Case { std::string format; std::string text; std::string want; } cases[] = {
        {"T6 R", "ab", "    ab"},
        {"T6", "ab", "ab    "},
        {"T6 C", "ab", "  ab  "},
        {"T7 C", "ab", "  ab   "},
        {"T5 F" + star, "ab", "ab" + star + " "},
        {"T5 R F" + star, "ab", " " + star + "ab"},
        {"T6 F" + star, "ab", "ab" + star + star},
        {"T2", "abc", "abc"},
        {"O2", "a" + hyo, "a"},
        {"O3", "a" + hyo, "a" + hyo},
        {"O1", "abc", "a"},
        {"E", "50%", "50<%>"},
        {"E", "<a>{b}", "<LT>a<GT><LV>b<GV>"},
        {"E", "#$@;?|&\\[]", "<#><$><@><;><?><|><&><\\><[><]>"},
        {"E", hyo + "x", hyo + "x"},
        {"W", "A1 ~", "\x82\x60\x82\x50\x81\x40\x81\x60"},
        {"W O4", "abc", "\x82\x81\x82\x82"},
    };
    for (const auto& c : cases) {
        ZStrConvertFormat f;
        f.StrToFormat(c.format);
        EXPECT_EQ(ZStrConvert::StrToStr(c.text, &f), c.want) << c.format << " / " << c.text;
    }
    EXPECT_EQ(ZStrConvert::StrToStr("as is"), "as is");
    // Huge widths are capped instead of overflowing.
    ZStrConvertFormat big;
    big.StrToFormat("T99999999999999");
    EXPECT_LE(big.m_Width, 100000);
}

TEST(FullWidth, AsciiAndHalfWidthKatakana) {
    // Every printable ASCII letter matches its full-width form in CP932.
    std::string ascii, wantUtf8;
    for (int c = 0x20; c <= 0x7E; ++c) {
        if (c == '"' || c == '\'') continue;  // checked below: CP932 has two codes for these
        ascii += static_cast<char>(c);
        char32_t wide = c == 0x20 ? U'\u3000' : static_cast<char32_t>(0xFF01 + c - 0x21);
        // UTF-8 of a BMP letter above U+0800.
        wantUtf8 += static_cast<char>(0xE0 | (wide >> 12));
        wantUtf8 += static_cast<char>(0x80 | ((wide >> 6) & 0x3F));
        wantUtf8 += static_cast<char>(0x80 | (wide & 0x3F));
    }
    std::string out;
    ASSERT_TRUE(ToFullWidth(ascii, out));
    EXPECT_EQ(vld::Cp932ToUtf8(out), wantUtf8);
    ASSERT_TRUE(ToFullWidth("\"'", out));
    EXPECT_EQ(out, "\xFA\x57\xFA\x56");

    struct Case { const char* halfUtf8; const char* fullUtf8; } cases[] = {
        {"ｱｲｳｴｵ", "アイウエオ"},
        {"ｶﾞｷﾞｸﾞｹﾞｺﾞ", "ガギグゲゴ"},
        {"ｻﾞﾀﾞﾂﾞﾄﾞ", "ザダヅド"},
        {"ﾊﾞﾋﾟﾌﾞﾍﾟﾎﾞ", "バピブペボ"},
        {"ｳﾞ", "ヴ"},
        {"ﾜﾞｱﾟ", "ワ゛ア゜"},           // no combined letter: the mark becomes full width
        {"｡｢｣､･ｦｧｯｰﾝﾞﾟ", "。「」、・ヲァッーン゛゜"},
        {"漢字ｶﾅ", "漢字カナ"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ToFullWidth(vld::Utf8ToCp932(c.halfUtf8), out));
        EXPECT_EQ(vld::Cp932ToUtf8(out), c.fullUtf8) << c.halfUtf8;
    }
    // A lone lead byte at the end is one letter and is copied; nothing past it is read.
    ASSERT_TRUE(ToFullWidth(std::string("a\x82"), out));
    EXPECT_EQ(out, "\x82\x81\x82");
}

}  // namespace
