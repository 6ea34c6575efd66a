// The picture and animation-set contents on a layer: what loading makes, and
// the cell and image operations a script reaches them through.
#include "layer/ZanFile.h"

#include <gtest/gtest.h>

#include "layer/CellControl.h"
#include "layer/ImageContent.h"
#include "layer/Layer.h"
#include "tests/layer/LayerBaseFixture.h"

namespace {

using layertest::Bmp;

class Contents : public LayerScreenTest {};

// The values come from the 6 x 3 bitmap put under that name, and loading alone must make one image
// and one cell that shows it.
TEST_F(Contents, APictureIsImageZeroInCellZero) {
    Put("pic.bmp", Bmp(6, 3, [](int, int) { return 0x101010u; }));
    ZLayer* layer = m_Base->GetLayer(0);
    layer->LoadReady(":+:pic.bmp");
    ASSERT_EQ(layer->ReadyKind(), kKindImage);
    ZCellControl& cells = layer->OtherCells();
    ASSERT_EQ(cells.CgCount(), 1);
    ASSERT_EQ(cells.CellCount(), 1);
    EXPECT_EQ(cells.GetCellCgIndex(0), 0);
    EXPECT_EQ(cells.GetCellInfo(0)->m_Mode, 1);
    int w = 0, h = 0;
    layer->GetImageSize(&w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    // The position set on the layer has to arrive as the offset of its cells.
    layer->SetPosition(4, 5);
    EXPECT_EQ(cells.OffsetX(), 4);
    EXPECT_EQ(cells.OffsetY(), 5);
}

TEST_F(Contents, AnAnimationSetMakesImagesNotCellsAndCountsOnlyGrow) {
    // The two quoted entries become images 0 and 1, and the line ":1" is the label looked up
    // below.
    Put("anim/set.zan", "$CGF = \"<2*2:FF0000\", \"<3*3:00FF00\"\r\n#ALL = 0, 0, 1, 1\r\n:1\r\n");
    ZLayer* layer = m_Base->GetLayer(2);
    layer->LoadReady("anim/set.zan");
    ASSERT_EQ(layer->ReadyKind(), kKindAnime);
    ZCellControl& cells = layer->OtherCells();
    EXPECT_EQ(cells.CgCount(), 2);
    EXPECT_EQ(cells.CellCount(), 0);
    EXPECT_GE(cells.AnimeFile()->FindNumberedLabel(1), 0);  // the animations live in the same file

    // The larger count must come first: asking for 3 after 5 shows that a smaller request removes
    // nothing.
    layer->SetCellCount(5);
    layer->SetCellCount(3);
    EXPECT_EQ(cells.CellCount(), 5);
    ZLayerContent& zan = layer->LastLoaded();
    // Growing to 4 also makes room for images 2 and 3, which the next calls fill; the file gave
    // only 0 and 1.
    zan.SetCgCount(4);
    zan.SetCgCount(1);
    EXPECT_EQ(cells.CgCount(), 4);
    zan.LoadCg(2, 7, 8, "<5*1:0000FF");
    EXPECT_EQ(cells.GetCg(2)->m_Width, 5);
    EXPECT_EQ(cells.GetCg(2)->m_OffsetX, 7);
    zan.MakeSolidCg(3, -1, -2, 4, 4, 0x80FFFFFFu, true);
    EXPECT_TRUE(cells.GetCg(3)->m_Plane->HasAlpha());
    EXPECT_EQ(cells.GetCg(3)->m_OffsetY, -2);
    // The key is set with a top byte of 00 and tested with FF, so the match must not depend on
    // that byte.
    zan.SetCgAttributes(1, 2, true, 0x00123456u);
    EXPECT_EQ(cells.GetCg(1)->m_Default.m_Mode, 2);
    EXPECT_TRUE(cells.GetCg(1)->m_Plane->IsKey(0xFF123456u));
    // Checked on both sides of the call, so that giving cell 1 a depth is what turns draw order
    // on.
    EXPECT_FALSE(cells.IsDrawOrderOn());
    zan.SetAnimePosZ(1, 0, 0, 9);
    EXPECT_TRUE(cells.IsDrawOrderOn());
    EXPECT_EQ(cells.GetCellInfo(1)->m_Priority, 9);
}

}  // namespace
