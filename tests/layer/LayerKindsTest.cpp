// The static-text, counter, progress-bar and multi-animation kinds on a layer
// of the layer manager: made by their file's extension, reached through the
// layer's operations and stepped by its frames.
#include <gtest/gtest.h>

#include "layer/CellControl.h"
#include "layer/Counter.h"
#include "layer/Layer.h"
#include "layer/MultiAnime.h"
#include "layer/ProgressBar.h"
#include "tests/layer/LayerBaseFixture.h"
#include "text/StaticText.h"

namespace {

class LayerKinds : public LayerScreenTest {
protected:
    // Loads the file on layer 1 and brings it on screen.
    ZLayer* Show(const std::string& name, int kind) {
        ZLayer* layer = m_Base->GetLayer(1);
        layer->LoadReady(name);
        EXPECT_EQ(layer->ReadyKind(), kind) << name;
        layer->ApplyReady();
        EXPECT_EQ(layer->CurrentKind(), kind) << name;
        return layer;
    }
};

TEST_F(LayerKinds, EachKindIsMadeByItsFileAndDrivenThroughTheLayer) {
    Put("t.zst", "$STT = \"AB\"\r\n");
    ZLayer* layer = Show("t.zst", kKindStaticText);
    ASSERT_NE(dynamic_cast<ZZstFile*>(&layer->LastLoaded()), nullptr);
    layer->SetTextString(0, "ABC");
    layer->RedrawTexts();
    EXPECT_EQ(layer->CurrentCells().CellCount(), 4);  // three letters and the string's cell

    // A dynamic item leaves once the layer's frames ended its animation.
    Put("n.zct", "$NMF = \"X2 D0\"\r\n#NMD = 0, 8, 0, 7, 0, -1, -1\r\n");
    layer = Show("n.zct", kKindCounters);
    auto* counters = dynamic_cast<ZZctFile*>(&layer->LastLoaded());
    ASSERT_NE(counters, nullptr);
    layer->AddDynCounter(0, 10, 20, 42 * int64_t{100000000});
    EXPECT_EQ(counters->DynItems().size(), 1u);
    m_Base->UpdateFrame();
    m_Base->UpdateFrame();
    EXPECT_TRUE(counters->DynItems().empty());

    Put("b.zpb", "#PBD = 0, 1, 100, 0, 10, 1, 0, 0, -4, 0\r\n#PBA = 0, 3, 10, 0, 0, 0\r\n");
    layer = Show("b.zpb", kKindBars);
    auto* bars = dynamic_cast<ZZpbFile*>(&layer->LastLoaded());
    ASSERT_NE(bars, nullptr);
    layer->SetBarValue(0, 50 * int64_t{100000000});
    EXPECT_EQ(bars->Bars()[0].m_OffsetX, 5);

    Put("m.zmb", ":3\r\n@CWT 20\r\n@ALP\r\n");
    layer = Show("m.zmb", kKindMultiAnime);
    ASSERT_NE(dynamic_cast<ZZmbFile*>(&layer->LastLoaded()), nullptr);
    layer->SetupAnimeItem(0, 1, 50, 0, 1);
    layer->PlayAnime(0, 3);
    m_Base->UpdateFrame();
    m_Base->UpdateFrame();
    EXPECT_EQ(layer->CurrentCells().GetAnimeId(1), 3);  // the follower, a frame behind
}

}  // namespace
