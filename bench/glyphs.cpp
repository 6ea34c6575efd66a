// A page of 100 outlined letters at size 24: drawn by the glyph renderer with
// its rendered-run cache off (every letter rasterised, supersampled and
// stamped), with the cache warm, and, for scale, plain FreeType loading and
// rendering the same letters with nothing else around it.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "platform/Encoding.h"
#include "platform/Font.h"
#include "text/TextDraw.h"

namespace {

// Draws the same page through the text renderer with its cache off and on, then loads and renders
// the same characters with FreeType alone. The text is cut to 100 letters in each case, and items
// are counted in letters, so the three rates can be compared directly.
const char* kPageUtf8 =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
    "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで聞くとそれは書生という";

std::vector<std::string> PageLetters() {
    std::string cp932 = vld::Utf8ToCp932(kPageUtf8);
    std::vector<std::string> letters;
    // Steps by two bytes because each letter of this text is double-byte in CP932; a single-byte
    // character would put all later pairs out of step.
    for (size_t i = 0; i + 1 < cp932.size() && letters.size() < 100; i += 2) letters.push_back(cp932.substr(i, 2));
    return letters;
}

ZLetterStyle PageStyle() {
    ZLetterStyle s;
    s.m_Size = 24;
    s.m_Font = 0;
    s.m_Outline = true;
    s.m_Colour = 0x00FFFFFF;
    s.m_EdgeColour = 0x00000000;
    return s;
}

void DrawPage(ZTextDraw& draw, const std::vector<std::string>& letters, CSurface32& screen) {
    ZLetterStyle s = PageStyle();
    for (size_t i = 0; i < letters.size(); ++i) {
        s.m_Text = letters[i];
        // Lays out 25 letters a row, 25 pixels apart, with rows 30 apart: letter 57 goes to x =
        // 175, y = 60.
        draw.DrawRun(static_cast<int>(i % 25) * 25, static_cast<int>(i / 25) * 30, s, screen);
    }
}

void BM_PageUncached(benchmark::State& state) {
    ZTextDraw draw;
    draw.SetCacheEnabled(false);
    CSurface32 screen(640, 480);
    auto letters = PageLetters();
    for (auto _ : state) {
        DrawPage(draw, letters, screen);
        benchmark::DoNotOptimize(screen.Pixels());
    }
    state.SetItemsProcessed(state.iterations() * letters.size());
}
BENCHMARK(BM_PageUncached);

void BM_PageCached(benchmark::State& state) {
    ZTextDraw draw;
    CSurface32 screen(640, 480);
    auto letters = PageLetters();
    // Fills the cache before timing starts, so the loop measures repeat drawing.
    DrawPage(draw, letters, screen);
    for (auto _ : state) {
        DrawPage(draw, letters, screen);
        benchmark::DoNotOptimize(screen.Pixels());
    }
    state.SetItemsProcessed(state.iterations() * letters.size());
}
BENCHMARK(BM_PageCached);

void BM_PageRawFreeType(benchmark::State& state) {
    vld::FontSpec spec;
    spec.face = vld::Utf8ToCp932("ＭＳ ゴシック");
    spec.height = 24;
    vld::Font font;
    // This font is created just for its file path, which FreeType then opens itself.
    font.Create(spec);
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, font.FilePath().c_str(), 0, &face)) {
        state.SkipWithError("no face");
        return;
    }
    // A width of 0 means the same as the height, here the 24 pixels of PageStyle.
    FT_Set_Pixel_Sizes(face, 0, 24);
    std::vector<uint32_t> codepoints;
    // The trip through CP932 gives the characters the other two cases draw.
    std::string utf8 = vld::Cp932ToUtf8(vld::Utf8ToCp932(kPageUtf8));
    for (size_t i = 0; i < utf8.size() && codepoints.size() < 100;) {
        unsigned char c = utf8[i];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte: for E5 90 BE, n is 3, the mask is 0x0F, and the
        // loop builds 0x543E.
        uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        codepoints.push_back(cp);
        i += n;
    }
    for (auto _ : state) {
        for (uint32_t cp : codepoints) {
            FT_Load_Char(face, cp, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * codepoints.size());
    // The face goes first, since closing the library would destroy it too.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_PageRawFreeType);

}  // namespace

BENCHMARK_MAIN();
