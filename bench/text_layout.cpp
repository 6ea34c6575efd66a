// Markup and layout of one message page (about 200 letters with tags, ruby
// and forbidden marks) with fixed letter advances, so that only the text
// engine is measured: once per message line shown.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Encoding.h"
#include "text/TextControl.h"

namespace {

class FixedAdvance : public ZLetterMeasurer {
public:
    void Measure(const ZLetterStyle& style, int32_t& width, int32_t& height) override {
        width = style.m_Size;
        height = style.m_Size + (style.m_Ruby.empty() ? 0 : style.m_Size / 2);
    }
};

std::string Page() {
    std::string utf8;
    for (int i = 0; i < 4; ++i) {
        utf8 += "「吾輩は<B>猫</B>である。」名前はまだ無い。どこで生[う]れたかとんと見当がつかぬ。"
                "<COL=\"FFDEAD\">何でも薄暗い<COL=\"FFFFFF\">じめじめした所でニャーニャー泣いていた事だけは記憶している。\\";
    }
    return vld::Utf8ToCp932(utf8);
}

void BM_SetTextPage(benchmark::State& state) {
    FixedAdvance measure;
    SetLetterMeasurer(&measure);
    const std::string text = Page();
    TextControl tc;
    tc.SetDefaultTags("<SIZE=24><FEED=32><AUTOINDENT=\"\x81\x75\">");
    tc.SetTextArea(0, 0, 560, 120, false);
    for (auto _ : state) {
        tc.Clear();
        tc.SetText(text, false, false);
        benchmark::DoNotOptimize(tc.Page().data());
    }
    SetLetterMeasurer(nullptr);
}
BENCHMARK(BM_SetTextPage);

}  // namespace

BENCHMARK_MAIN();
