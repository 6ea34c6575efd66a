// Markup and layout of random CP932 bytes: the first byte picks the area
// width, an optional 0x00 splits default tags from the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/TextControl.h"

namespace {

// Advances from the letter's bytes, zero widths included.
class BytesMeasurer : public ZLetterMeasurer {
public:
    // A letter "A" (65) gets width 1 and height 1, while "@" (64) gets width 0. Each ruby byte
    // adds one to the height.
    void Measure(const ZLetterStyle& style, int32_t& width, int32_t& height) override {
        unsigned sum = 0;
        for (unsigned char c : style.m_Text) sum += c;
        width = static_cast<int32_t>(sum % 64);
        height = static_cast<int32_t>((sum / 64) % 48) + static_cast<int32_t>(style.m_Ruby.size());
    }
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static BytesMeasurer measurer;
    SetLetterMeasurer(&measurer);
    if (size == 0) return 0;
    // Runs from -64 to 956 in steps of 4, so negative and zero widths are laid out too; a first
    // byte of 16 gives 0.
    const int32_t width = static_cast<int32_t>(data[0]) * 4 - 64;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string defaults;
    std::size_t zero = rest.find('\0');
    if (zero != std::string::npos) {
        defaults = rest.substr(0, zero);
        rest.erase(0, zero + 1);
    }

    TextControl tc;
    tc.SetDefaultTags(defaults);
    tc.SetTextArea(0, 0, width, 100, false);
    tc.SetText(rest, (data[0] & 1) != 0, false);

    const auto& lines = tc.Lines();
    const auto& letters = tc.Letters();
    Check(!lines.empty() && lines.front().m_First == 0);
    // The last line is an end mark: its m_First is the letter count, so a text without letters has
    // just this one line.
    Check(static_cast<std::size_t>(lines.back().m_First) == letters.size());
    // Strictly rising starts mean that no line before the end mark is empty.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) Check(lines[k].m_First < lines[k + 1].m_First);

    const auto& page = tc.Page();
    Check(page.size() >= 2);
    Check(page.back().m_Kind == ZTextEvent::kFinal);
    Check(page[page.size() - 2].m_Kind == ZTextEvent::kTextEnd);
    // Steps further than the page is long: the final event must stay current once it is reached.
    for (std::size_t i = 0; i < page.size() + 2; ++i) tc.NextEvent();
    Check(tc.CurrentEvent().m_Kind == ZTextEvent::kFinal);

    (void)TextControl::ExpandText(rest);
    SetLetterMeasurer(nullptr);
    return 0;
}
