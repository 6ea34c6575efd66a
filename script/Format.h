// Number and string formats: the display text of a fixed-point number or a
// string under a format written by the game's author ("W I5 F0 C", "R D2",
// "T6 R"). A format is parsed once (StrToFormat) and applied many times.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct ZNumConvertFormat {
    bool m_FullWidth = false;      // W
    bool m_PlusSign = false;       // P
    bool m_ZeroSign = false;       // Z
    bool m_MinusSign = true;       // M
    bool m_SignSpace = false;      // S
    bool m_Grouping = false;       // C
    bool m_ZeroSignEqual = false;  // the zero sign is '=' instead of the double-byte '±'
    int32_t m_PointMode = 0;       // 0 with decimals, 1 (A) always, 2 (N) never
    int32_t m_IntDigits = -1;      // X n: at most n integer digits (nines beyond); -1 none
    int32_t m_IntWidth = -1;       // I n: integer positions always present; -1 none
    int32_t m_Decimals = -1;       // D n (0..8); -1 as many as needed
    std::string m_Fill = " ";      // F c: one letter (one or two bytes)
    int64_t m_LowerBound = 0;      // L v
    bool m_HasLowerBound = false;
    int64_t m_UpperBound = 0;      // G v
    bool m_HasUpperBound = false;
    int32_t m_Rounding = 0;        // R O = 0 half up, R D = 1 cut off, R U = 2 up

    void Clear() { *this = ZNumConvertFormat(); }
    // Parses a format text (letters in either case, other bytes skipped).
    void StrToFormat(std::string_view text);
    // The most letters DoubleToStr can produce with this format.
    int MaxTextLength() const;
};

struct ZStrConvertFormat {
    bool m_FullWidth = false;      // W
    int32_t m_Width = -1;          // T n: pad to n bytes
    int32_t m_ByteLimit = -1;      // O n: cut to at most n bytes
    std::string m_Fill = " ";      // F c
    int32_t m_Alignment = 0;       // 0 left, 1 (C) centred, 2 (R) right
    bool m_EscapeMarkup = false;   // E: markup characters become escape tags

    void Clear() { *this = ZStrConvertFormat(); }
    void StrToFormat(std::string_view text);
};

class ZNumConvert {
public:
    // Formats a fixed-point number; null uses the default format (minus sign,
    // free decimals: -1.5 gives "-1.5", 1234 gives "1234").
    static std::string DoubleToStr(int64_t value, const ZNumConvertFormat* format = nullptr);
    static ZNumConvertFormat& DefaultFormat();
};

class ZStrConvert {
public:
    // Formats a string; null returns it unchanged.
    static std::string StrToStr(const std::string& text, const ZStrConvertFormat* format = nullptr);
    static ZStrConvertFormat& DefaultFormat();
};

// The half-width to full-width mapping of CP932 text: ASCII and half-width
// katakana become their full-width letters, a half-width katakana followed by
// a voiced or semi-voiced mark becomes the combined letter where one exists;
// double-byte letters and other bytes are copied. Returns false only when the
// text cannot be converted (never for CP932 input).
bool ToFullWidth(std::string_view text, std::string& out);
