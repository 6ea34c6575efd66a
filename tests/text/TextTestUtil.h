// Shared helpers of the text tests: fixed letter advances and readable dumps.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "text/TextControl.h"

// Every letter is `width` x `height`; chosen letters (UTF-8 keys) get their own
// size. Installed for the lifetime of the object.
class FixedMeasurer : public ZLetterMeasurer {
public:
    explicit FixedMeasurer(int width = 28, int height = 28) : m_Width(width), m_Height(height) {
        SetLetterMeasurer(this);
    }
    ~FixedMeasurer() override { SetLetterMeasurer(nullptr); }
    void Set(const std::string& utf8Letter, int width, int height) {
        m_Sizes[vld::Utf8ToCp932(utf8Letter)] = {width, height};
    }
    void Measure(const ZLetterStyle& style, int32_t& width, int32_t& height) override {
        auto it = m_Sizes.find(style.m_Text);
        width = it != m_Sizes.end() ? it->second.first : m_Width;
        height = it != m_Sizes.end() ? it->second.second : m_Height;
        ++m_Calls;
    }
    int m_Calls = 0;

private:
    int m_Width;
    int m_Height;
    std::map<std::string, std::pair<int, int>> m_Sizes;
};

// Records as words: a letter as its UTF-8 text (ruby in brackets, joined by
// ','), a control record as its code.
inline std::string Describe(const std::vector<ZLetterInfo>& records) {
    std::string out;
    for (const ZLetterInfo& r : records) {
        if (!out.empty()) out += ' ';
        if (r.IsControl()) {
            out += std::to_string(r.m_Code);
            continue;
        }
        out += vld::Cp932ToUtf8(r.m_Character);
        if (!r.m_Ruby.empty()) {
            out += '[';
            for (std::size_t i = 0; i < r.m_Ruby.size(); ++i) {
                if (i) out += ',';
                out += vld::Cp932ToUtf8(r.m_Ruby[i]);
            }
            out += ']';
        }
    }
    return out;
}

inline std::string DescribeText(const std::string& utf8) {
    std::vector<ZLetterInfo> records;
    TextControl::SetLetterInfo(vld::Utf8ToCp932(utf8), records);
    return Describe(records);
}
