// Dear ImGui's draw lists drawn on the CPU as GL draws them (the rules were
// read off Mesa's llvmpipe through SDL's GL renderer), and the main window's
// drawer that uses them on SDL's software renderer (SDL's dummy video driver
// in CI).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <string>
#include <vector>

#include "SoftwareRendererTest.h"
#include "platform/ImGuiRaster.h"
#include "platform/ImGuiSdl.h"

namespace {

// Draw data of quads, each one command with its own texture and clip.
class Quads {
public:
    Quads() : m_List(&m_Shared) {}

    void Add(ImVec2 a, ImVec2 b, ImU32 colour, void* texture = nullptr, ImVec2 uvA = {0, 0}, ImVec2 uvB = {0, 0},
             ImVec4 clip = {0, 0, 1000, 1000}) {
        const ImDrawVert corners[4] = {{a, uvA, colour},
                                       {{b.x, a.y}, {uvB.x, uvA.y}, colour},
                                       {b, uvB, colour},
                                       {{a.x, b.y}, {uvA.x, uvB.y}, colour}};
        Add(corners, texture, clip);
    }

    // Corners clockwise from the top left, as ImGui gives a rectangle or a
    // thick line.
    void Add(const ImDrawVert (&corners)[4], void* texture, ImVec4 clip = {0, 0, 1000, 1000}) {
        ImDrawCmd cmd;
        cmd.ClipRect = clip;
        cmd.TextureId = texture;
        cmd.VtxOffset = 0;
        cmd.IdxOffset = static_cast<unsigned>(m_List.IdxBuffer.Size);
        cmd.ElemCount = 6;
        const auto first = static_cast<ImDrawIdx>(m_List.VtxBuffer.Size);
        for (const ImDrawVert& v : corners) m_List.VtxBuffer.push_back(v);
        // As ImGui makes its rectangles: two triangles sharing a diagonal.
        for (int k : {0, 1, 2, 0, 2, 3}) m_List.IdxBuffer.push_back(static_cast<ImDrawIdx>(first + k));
        m_List.CmdBuffer.push_back(cmd);
    }

    ImDrawData& Data(int width, int height) {
        m_Lists[0] = &m_List;
        m_Data.Valid = true;
        m_Data.CmdLists = m_Lists;
        m_Data.CmdListsCount = 1;
        m_Data.TotalVtxCount = m_List.VtxBuffer.Size;
        m_Data.TotalIdxCount = m_List.IdxBuffer.Size;
        m_Data.DisplayPos = ImVec2(0, 0);
        m_Data.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        m_Data.FramebufferScale = ImVec2(1, 1);
        return m_Data;
    }

private:
    ImDrawListSharedData m_Shared;
    ImDrawList m_List;
    ImDrawList* m_Lists[1] = {};
    ImDrawData m_Data;
};

uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }

// The picture as rows of '#' (the colour) and '.' (anything else).
std::string Mask(const std::vector<uint32_t>& pixels, int width, uint32_t colour) {
    std::string rows;
    for (size_t i = 0; i < pixels.size(); ++i) {
        rows += Rgb(pixels[i]) == colour ? '#' : '.';
        if (static_cast<int>(i % width) == width - 1) rows += '\n';
    }
    return rows;
}

}  // namespace

TEST(ImGuiRasterTest, EdgesCoverThePixelsWhoseCentresTheyEncloseAsGlDoes) {
    struct Case {
        const char* what;
        ImVec2 a, b;
        ImVec4 clip;
        const char* covered;
    };
    const Case cases[] = {
        // A centre on the edge belongs to the left and bottom edges (GL's
        // origin is the bottom-left corner), not to the right and top ones.
        {"edges on pixel centres", {1.5f, 0.5f}, {4.5f, 2.5f}, {0, 0, 1000, 1000},
         "......\n.###..\n.###..\n......\n"},
        // SDL's software renderer truncates the corner and the size: a
        // pixel left of and above this.
        {"fractional edges", {1.4f, 0.6f}, {3.6f, 2.4f}, {0, 0, 1000, 1000}, "......\n.###..\n......\n......\n"},
        // The clip rectangle of the SDL_Renderer backend: corner and size
        // each truncated.
        {"clipped", {0.0f, 0.0f}, {6.0f, 4.0f}, {1.5f, 1.0f, 4.2f, 3.0f}, "......\n.##...\n.##...\n......\n"},
    };
    for (const Case& c : cases) {
        Quads quads;
        quads.Add(c.a, c.b, IM_COL32(255, 255, 255, 255), nullptr, {0, 0}, {0, 0}, c.clip);
        std::vector<uint32_t> pixels(6 * 4, 0xFF000000u);
        vld::RasterImGui(quads.Data(6, 4), pixels.data(), {0, 0, 6, 4}, [](void*) { return vld::ArgbImage{}; });
        EXPECT_EQ(Mask(pixels, 6, 0xFFFFFFu), c.covered) << c.what;
    }
}

TEST(ImGuiRasterTest, BlendingRoundsAsEightBitGlBlendingDoes) {
    struct Case {
        const char* what;
        ImU32 colour;
        uint32_t below, expected;
    };
    const Case cases[] = {
        // A popup's background over the game picture; SDL's software
        // renderer truncates each step and gives 0xFBFBFD.
        {"nearly opaque white", IM_COL32(255, 255, 255, 250), 0x4159ACu, 0xFBFCFDu},
        // 191 x 253 / 255 is 189.502, which GL rounds down.
        {"a product just above a half step", IM_COL32(0, 0, 0, 2), 0xBFBFBFu, 0xBDBDBDu},
        {"transparent", IM_COL32(255, 0, 0, 0), 0x123456u, 0x123456u},
    };
    for (const Case& c : cases) {
        Quads quads;
        quads.Add({0, 0}, {1, 1}, c.colour);
        std::vector<uint32_t> pixel(1, 0xFF000000u | c.below);
        vld::RasterImGui(quads.Data(1, 1), pixel.data(), {0, 0, 1, 1}, [](void*) { return vld::ArgbImage{}; });
        EXPECT_EQ(Rgb(pixel[0]), c.expected) << c.what;
    }
}

TEST(ImGuiRasterTest, TheTwoTrianglesOfAQuadDrawEachPixelOnce) {
    Quads quads;
    quads.Add({0.25f, 0.75f}, {5.75f, 4.25f}, IM_COL32(255, 255, 255, 128));
    std::vector<uint32_t> pixels(6 * 5, 0xFF000000u);
    vld::RasterImGui(quads.Data(6, 5), pixels.data(), {0, 0, 6, 5}, [](void*) { return vld::ArgbImage{}; });
    // Half white over black once everywhere, on the diagonal too.
    EXPECT_EQ(Mask(pixels, 6, 0x808080u), "......\n######\n######\n######\n......\n");
}

TEST(ImGuiRasterTest, TexturesAreReadAtPixelCentresFromTheNearestTexel) {
    // Six texels squeezed into two pixels, as an oversampled glyph is: the
    // centres fall on texels 1 and 4. The texture's colour times the
    // vertex colour.
    const uint32_t texels[6] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u, 0xFF000006u};
    int texture = 0;
    Quads quads;
    quads.Add({1, 0}, {3, 1}, IM_COL32(255, 255, 255, 255), &texture, {0, 0}, {1, 1});
    // Placed in a window of 4 x 1 whose part from column 1 is given.
    std::vector<uint32_t> pixels(3, 0xFF000000u);
    vld::RasterImGui(quads.Data(4, 1), pixels.data(), {1, 0, 3, 1}, [&](void* id) {
        return id == &texture ? vld::ArgbImage{texels, 6, 1} : vld::ArgbImage{};
    });
    EXPECT_EQ(Rgb(pixels[0]), 0x000002u);
    EXPECT_EQ(Rgb(pixels[1]), 0x000005u);
    EXPECT_EQ(Rgb(pixels[2]), 0x000000u);
}

TEST(ImGuiRasterTest, APixelCentreOnATexelsEdgeReadsTheTexelLeftOfItAndAboveIt) {
    // Two dialogs of a 640 x 500 window show which texel GL reads there: the
    // font preview, an image drawn 1:1 at half-pixel places, so that every
    // centre lies on an edge between texels; and the right-end tick of the
    // text-speed bar, a line whose texture runs from right to left, whose
    // sides lean by a few ten-thousandths of a pixel and whose centres lie
    // within a hair of the edges (the picture read off GL).
    struct Case {
        const char* what;
        ImDrawVert corners[4];
        std::vector<uint32_t> texels;
        int texWidth, texHeight;
        vld::PixelRect area;
        std::vector<uint32_t> expected;  // RGB over the area, rows top down
    };
    const uint32_t kGrey = 0xF0F0F0u, kWhite = IM_COL32(255, 255, 255, 255), kBlack = IM_COL32(0, 0, 0, 255);
    // Opaque texels numbered by row and column: 0x11 the top left one.
    std::vector<uint32_t> numbered;
    for (uint32_t row = 1; row <= 2; ++row)
        for (uint32_t column = 1; column <= 3; ++column) numbered.push_back(0xFF000000u | row << 4 | column);
    // The lines' texture: one opaque texel in the middle of a line 1 wide.
    std::vector<uint32_t> line(1024, 0x00FFFFFFu);
    line[32] = 0xFFFFFFFFu;
    const Case cases[] = {
        {"an image 1:1 at half-pixel places",
         {{{0.5f, 0.5f}, {0, 0}, kWhite},
          {{3.5f, 0.5f}, {1, 0}, kWhite},
          {{3.5f, 2.5f}, {1, 1}, kWhite},
          {{0.5f, 2.5f}, {0, 1}, kWhite}},
         numbered, 3, 2, {0, 0, 4, 3},
         {kGrey, kGrey, kGrey, kGrey,  //
          0x11, 0x11, 0x12, kGrey,     //
          0x21, 0x21, 0x22, kGrey}},
        {"a tick of the text-speed bar",
         {{{418.500183f, 232.0f}, {0.033203125f, 0}, kBlack},
          {{421.499817f, 232.0f}, {0.0302734375f, 0}, kBlack},
          {{421.500183f, 236.0f}, {0.0302734375f, 0}, kBlack},
          {{418.499817f, 236.0f}, {0.033203125f, 0}, kBlack}},
         line, 1024, 1, {417, 231, 5, 6},
         {kGrey, kGrey, kGrey, kGrey, kGrey,  //
          kGrey, kGrey, kGrey, 0, kGrey,      //
          kGrey, kGrey, kGrey, 0, kGrey,      //
          kGrey, kGrey, kGrey, 0, kGrey,      //
          kGrey, kGrey, 0, 0, kGrey,          //
          kGrey, kGrey, kGrey, kGrey, kGrey}},
    };
    for (const Case& c : cases) {
        int texture = 0;
        Quads quads;
        quads.Add(c.corners, &texture);
        std::vector<uint32_t> pixels(static_cast<size_t>(c.area.w) * static_cast<size_t>(c.area.h),
                                     0xFF000000u | kGrey);
        vld::RasterImGui(quads.Data(640, 500), pixels.data(), c.area, [&](void* id) {
            return id == &texture ? vld::ArgbImage{c.texels.data(), c.texWidth, c.texHeight} : vld::ArgbImage{};
        });
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(Rgb(pixels[i]), c.expected[i])
                << c.what << " at " << c.area.x + static_cast<int>(i) % c.area.w << ","
                << c.area.y + static_cast<int>(i) / c.area.w;
    }
}

TEST(ImGuiRasterTest, TheBoundsAreWhatTheListsDrawOnWithinTheWindow) {
    Quads quads;
    quads.Add({10.5f, 4.0f}, {20.0f, 8.0f}, IM_COL32(255, 255, 255, 255));
    quads.Add({30.0f, 2.0f}, {90.0f, 6.0f}, IM_COL32(255, 255, 255, 255), nullptr, {0, 0}, {0, 0},
              {0, 0, 50, 1000});
    const vld::PixelRect r = vld::ImGuiDrawBounds(quads.Data(64, 48), 40, 48);
    // A pixel more on each side of the corners for the rounding of edges,
    // cut at the second quad's clip and the window's edge.
    EXPECT_EQ(r.x, 9);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(r.x + r.w, 40);
    EXPECT_EQ(r.y + r.h, 9);
}

namespace {

// A hidden window with SDL's software renderer and an ImGui context.
class SoftwareWindow : public SoftwareRendererTest {
protected:
    SoftwareWindow() : SoftwareRendererTest(64, 48) {}
    void SetUp() override {
        SoftwareRendererTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) m_Context = ImGui::CreateContext();
    }
    void TearDown() override {
        if (m_Context) ImGui::DestroyContext(m_Context);
        SoftwareRendererTest::TearDown();
    }
    // Fills the window with a colour and draws the lists over it with the
    // drawer; the pixel at (x, y) after.
    uint32_t DrawOver(vld::SdlImGuiDrawer& drawer, ImDrawData& data, unsigned layout, uint32_t below, int x, int y) {
        SDL_SetRenderDrawColor(m_Renderer, (below >> 16) & 0xFF, (below >> 8) & 0xFF, below & 0xFF, 255);
        SDL_RenderClear(m_Renderer);
        drawer.Draw(&data, layout);
        uint32_t pixel = 0;
        const SDL_Rect at{x, y, 1, 1};
        SDL_RenderReadPixels(m_Renderer, &at, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        return Rgb(pixel);
    }

    ImGuiContext* m_Context = nullptr;
};

}  // namespace

TEST_F(SoftwareWindow, TheDrawerFollowsTheListsAndWhatLiesBelowThem) {
    vld::SdlImGuiDrawer drawer(m_Renderer);
    Quads half;
    half.Add({30, 20}, {40, 30}, IM_COL32(255, 255, 255, 128));
    ImDrawData& halfWhite = half.Data(64, 48);
    EXPECT_EQ(DrawOver(drawer, halfWhite, 1, 0x000000u, 35, 25), 0x808080u);
    // The same lists over another picture, then again over the same one.
    EXPECT_EQ(DrawOver(drawer, halfWhite, 1, 0xFF0000u, 35, 25), 0xFF8080u);
    EXPECT_EQ(DrawOver(drawer, halfWhite, 1, 0xFF0000u, 35, 25), 0xFF8080u);
    // Outside the lists the picture stays.
    EXPECT_EQ(DrawOver(drawer, halfWhite, 1, 0xFF0000u, 29, 25), 0xFF0000u);
    // A new layout over the same picture.
    Quads blue;
    blue.Add({30, 20}, {40, 30}, IM_COL32(0, 0, 255, 255));
    EXPECT_EQ(DrawOver(drawer, blue.Data(64, 48), 2, 0xFF0000u, 35, 25), 0x0000FFu);
}
