/*
 * Tests how a layer moves content between the slot it shows and the slot it prepares, after a
 * table test of how extensions map to kinds. Fake contents, registered in place of the factories,
 * write each load, alpha change and deletion into a shared journal, which the tests compare in
 * order. LoadReady fills the pending slot, ApplyReady makes it current, and LoadCurrent replaces
 * the shown content directly. SetCellAlpha goes to whichever slot LastLoaded names. The journal is
 * reached through a global pointer, which must stay set for as long as a fake lives.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "LayerTestUtil.h"
#include "core/Log.h"
#include "layer/Layer.h"
#include "platform/Encoding.h"

namespace {

TEST(KindFromExtension, TheExtensionChoosesTheKind) {
    vld::SetDebugWindowKind(vld::DebugWindowKind::Headless);
    struct Case {
        const char* name;
        int kind;
    };
    // Kind -1 stands for an unknown extension, while a name without one counts as kind 0. Only the
    // last dot of the last path part decides: a.zan.old is -1, and the dot in dir.x\picture
    // belongs to the folder, which gives 0. Letter case is ignored, so BG.ZAN is 1.
    const std::vector<Case> cases = {
        {"a.zan", 1}, {"a.zbt", 2}, {"a.ztx", 3}, {"a.zpb", 4}, {"a.zdg", 5}, {"a.zst", 6},
        {"a.zct", 7}, {"a.zsv", 8}, {"a.zmb", 9}, {"a.zcm", 10}, {"BG.ZAN", 1}, {"a.Zcm", 10},
        {"a.bmp", 0}, {"a.zga", 0}, {"a.jpg", 0}, {"a.JPEG", 0}, {"a.png", 0}, {"picture", 0},
        {"dir.x\\picture", 0}, {"dir.zan/b.bmp", 0}, {"a.txt", -1}, {"a.zan.old", -1}, {"a.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        EXPECT_EQ(KindFromExtension(c.name), c.kind);
        // The message must appear for the -1 cases and be absent for the others. The capture is
        // made anew for each case, so an earlier case's line cannot count here.
        EXPECT_EQ(log.Contains(JP("未知のファイル形式を読み込もうとしています.")), c.kind == -1);
    }
}

// A content that records what it was asked, and shows one cell.
struct Journal {
    std::vector<std::string> events;
};
// Factories are called without arguments, so the fakes find their journal here. LayerSlots sets it
// for the length of one test.
Journal* g_Journal = nullptr;

class FakeContent : public ZFileContent {
public:
    explicit FakeContent(const char* kind) : m_Kind(kind) {}
    // Writes through g_Journal without a null check, so a fake must be destroyed before TearDown
    // resets the pointer.
    ~FakeContent() override { g_Journal->events.push_back(std::string("delete ") + m_Name); }
    void Load(const std::string& fileName) override {
        m_Name = fileName;
        g_Journal->events.push_back(m_Kind + " load " + fileName);
        // m_CellControl must be set before Load runs, as it is used at once. One white 10 x 10 CG
        // and one cell showing it are enough for the pixel check at (5, 5) and for telling a
        // filled cell control from a cleared one by its counts.
        m_CellControl->AddCgs(1, 0);
        m_CellControl->MakeSolidCg(0, 10, 10, 0xFFFFFFFFu, false);
        m_CellControl->AddCells(1, 0);
        m_CellControl->SetCellCg(0, 0);
    }
    void SetCellAlpha(int cell, int alpha) override {
        g_Journal->events.push_back(m_Name + " alpha");
        m_CellControl->SetCellAlpha(cell, alpha);
    }
    // A constant true shows which slot the layer asks: it reports not busy while a fake is only
    // pending, and busy once that fake is current.
    bool IsBusy() override { return true; }
    ZCellControl* Cells() const { return m_CellControl; }
    const ZScriptFile* File() const { return &m_File; }

private:
    std::string m_Kind;
    std::string m_Name;
};

// The kind is a template argument because it cannot be passed at the call. MakeFake<2> yields
// "kind2", the prefix of its load events; the constructor copies the text, so the temporary string
// may end with the statement.
template <int Kind>
std::unique_ptr<ZLayerContent> MakeFake() {
    return std::make_unique<FakeContent>(("kind" + std::to_string(Kind)).c_str());
}

class LayerSlots : public CellTest {
protected:
    void SetUp() override {
        g_Journal = &m_Journal;
        // The factories outlive the test, so all of them are saved before the first is replaced.
        for (int kind = 0; kind < kKindCount; ++kind) m_Saved[static_cast<size_t>(kind)] = GetContentFactory(kind);
        SetContentFactory(0, MakeFake<0>);
        SetContentFactory(2, MakeFake<2>);
        SetContentFactory(3, MakeFake<3>);
        SetContentFactory(5, MakeFake<5>);
        SetContentFactory(8, MakeFake<8>);
        // With no factory for kind 1, loading anim.zan must be refused although its extension is
        // known.
        SetContentFactory(1, nullptr);  // a kind not built
    }
    void TearDown() override {
        // The layer goes first, while g_Journal is still set, because destroying its contents adds
        // delete events.
        m_Layer.reset();
        for (int kind = 0; kind < kKindCount; ++kind) SetContentFactory(kind, m_Saved[static_cast<size_t>(kind)]);
        g_Journal = nullptr;
    }
    // Null when the slot holds something other than a fake, such as the empty content.
    FakeContent* Current() { return dynamic_cast<FakeContent*>(&m_Layer->Current()); }
    FakeContent* Ready() { return dynamic_cast<FakeContent*>(&m_Layer->Ready()); }
    std::vector<std::string>& Events() { return m_Journal.events; }

    Journal m_Journal;
    std::array<ZContentFactory, kKindCount> m_Saved{};
    std::unique_ptr<ZLayer> m_Layer = std::make_unique<ZLayer>();
};

TEST_F(LayerSlots, ReadyContentIsShownWhenApplied) {
    ZLayer& layer = *m_Layer;
    EXPECT_TRUE(layer.IsEmpty());
    EXPECT_EQ(layer.CurrentKind(), -1);
    EXPECT_FALSE(layer.IsBusy());
    layer.LoadReady("bg.bmp");
    ASSERT_NE(Ready(), nullptr);
    // The address is kept to show that applying exchanges the two cell controls instead of copying
    // cells: the same object must be the current one afterwards.
    ZCellControl* prepared = &layer.OtherCells();
    EXPECT_EQ(Ready()->Cells(), prepared);
    EXPECT_EQ(prepared->AnimeFile(), Ready()->File());
    EXPECT_EQ(&layer.LastLoaded(), &layer.Ready());
    EXPECT_FALSE(layer.IsBusy());  // the current slot answers
    layer.ApplyReady();
    EXPECT_EQ(&layer.CurrentCells(), prepared);
    EXPECT_EQ(layer.CurrentKind(), 0);
    // In the ready slot -2 means that nothing is pending, so an apply changes nothing, while -1
    // means that emptiness is pending and an apply clears the layer.
    EXPECT_EQ(layer.ReadyKind(), -2);
    EXPECT_EQ(layer.CurrentFileName(), "bg.bmp");
    EXPECT_TRUE(layer.IsBusy());
    EXPECT_FALSE(layer.IsEmpty());

    // Drawn from the current cell control.
    m_Screen.Use(40, 40);
    CSurface32 screen(40, 40);
    m_Tiles.MarkAll();
    layer.Draw(screen, m_Tiles);
    EXPECT_EQ(screen.GetPixel(5, 5), 0xFFFFFFFFu);
    layer.Hide();
    EXPECT_FALSE(layer.IsVisible());
    layer.Show();
    EXPECT_TRUE(layer.IsVisible());
    EXPECT_TRUE(layer.CurrentCells().IsFirstFrame());

    // Two loads before one apply: only the second is shown.
    layer.LoadReady("b.zbt");
    layer.LoadReady("c.zbt");
    layer.ApplyReady();
    // The pending b.zbt is deleted before c.zbt loads, but bg.bmp stays on screen until the apply
    // and so is deleted last.
    EXPECT_EQ(Events(), (std::vector<std::string>{"kind0 load bg.bmp", "kind2 load b.zbt", "delete b.zbt",
                                                  "kind2 load c.zbt", "delete bg.bmp"}));
    // Buttons are loaded again even when current (only pictures and message windows are compared).
    layer.LoadReady("c.zbt");
    EXPECT_EQ(layer.ReadyKind(), 2);
    EXPECT_EQ(Events().back(), "kind2 load c.zbt");
}

TEST_F(LayerSlots, TheCurrentPictureByTheSameNameIsNotLoadedAgain) {
    ZLayer& layer = *m_Layer;
    layer.LoadReady("bg.bmp");
    layer.ApplyReady();
    FakeContent* shown = Current();
    layer.LoadReady("other.bmp");  // pending
    layer.LoadReady("bg.bmp");
    // The pending content is gone, nothing is pending, and the script talks to what is shown.
    EXPECT_EQ(layer.ReadyKind(), -2);
    EXPECT_TRUE(layer.Ready().IsNull());
    EXPECT_EQ(&layer.LastLoaded(), &layer.Current());
    EXPECT_EQ(layer.OtherCells().CgCount(), 0);
    layer.SetCellAlpha(0, 100);
    layer.ApplyReady();
    EXPECT_EQ(Current(), shown);
    // The list has neither a second load nor a deletion of bg.bmp, and the alpha change reached
    // the shown picture, not the dropped one.
    EXPECT_EQ(Events(), (std::vector<std::string>{"kind0 load bg.bmp", "kind0 load other.bmp",
                                                  "delete other.bmp", "bg.bmp alpha"}));
    // Letter case matters.
    layer.LoadReady("BG.bmp");
    // Names are compared exactly, unlike extensions: BG.bmp is still kind 0 but counts as another
    // picture.
    EXPECT_EQ(layer.ReadyKind(), 0);
    EXPECT_EQ(Events().back(), "kind0 load BG.bmp");
    // A message window is compared too.
    layer.ApplyReady();
    layer.LoadReady("w.ztx");
    layer.ApplyReady();
    Events().clear();
    layer.LoadReady("w.ztx");
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(layer.ReadyKind(), -2);
}

TEST_F(LayerSlots, ClearingAndTheForwardedOperations) {
    ZLayer& layer = *m_Layer;
    layer.LoadReady("a.bmp");
    layer.ApplyReady();
    layer.LoadReady("b.bmp");
    layer.SetCellAlpha(0, 10);  // to the ready content
    layer.ClearReady();
    EXPECT_EQ(layer.ReadyKind(), -1);
    layer.SetCellAlpha(0, 20);  // to the current content again
    EXPECT_EQ(Events(), (std::vector<std::string>{"kind0 load a.bmp", "kind0 load b.bmp", "b.bmp alpha",
                                                  "delete b.bmp", "a.bmp alpha"}));
    // Applying the cleared slot empties the layer and clears the cell control that was shown.
    ZCellControl* shown = &layer.CurrentCells();
    layer.ApplyReady();
    EXPECT_EQ(layer.CurrentKind(), -1);
    EXPECT_TRUE(layer.IsEmpty());
    EXPECT_EQ(shown->CellCount(), 0);
    EXPECT_EQ(shown->CgCount(), 0);
    EXPECT_EQ(Events().back(), "delete a.bmp");
    // Nothing is pending now: another apply changes nothing.
    layer.ApplyReady();
    EXPECT_EQ(layer.CurrentKind(), -1);

    layer.LoadReady("c.bmp");
    layer.ApplyReady();
    // Takes effect at once, without an apply.
    layer.ClearCurrent();
    EXPECT_TRUE(layer.IsEmpty());
    EXPECT_EQ(layer.CurrentFileName(), "");
}

TEST_F(LayerSlots, DialogsLoadIntoTheCurrentSlotAndOtherKindsAreLeftAlone) {
    ZLayer& layer = *m_Layer;
    layer.LoadReady("bg.bmp");
    layer.ApplyReady();
    ZCellControl* shown = &layer.CurrentCells();
    layer.LoadCurrent("ask.zdg");
    EXPECT_EQ(layer.CurrentKind(), 5);
    // LoadCurrent reuses the shown cell control, where LoadReady with ApplyReady would exchange
    // it.
    EXPECT_EQ(&layer.CurrentCells(), shown);
    EXPECT_EQ(Current()->Cells(), shown);
    // The picture went, and its cells with it, before the dialog loaded.
    EXPECT_EQ(Events(), (std::vector<std::string>{"kind0 load bg.bmp", "delete bg.bmp", "kind5 load ask.zdg"}));
    EXPECT_EQ(shown->CellCount(), 1);
    layer.LoadCurrent("ask.zdg");  // again, although current
    EXPECT_EQ(Events().back(), "kind5 load ask.zdg");

    // Refused without touching the layer: each logs one error.
    struct Case {
        const char* name;
        bool ready;  // LoadReady, else LoadCurrent
    };
    // x.txt has an unknown extension, anim.zan has no factory here, kinds 8 and 5 are not accepted
    // by LoadReady, and a picture is not accepted by LoadCurrent.
    for (const Case& c : {Case{"x.txt", false}, Case{"s.zsv", true}, Case{"d.zdg", true},
                          Case{"p.bmp", false}, Case{"anim.zan", true}}) {
        SCOPED_TRACE(c.name);
        Events().clear();
        ScopedLogCapture log;
        c.ready ? layer.LoadReady(c.name) : layer.LoadCurrent(c.name);
        EXPECT_TRUE(Events().empty());
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(layer.CurrentKind(), 5);
        // Still -2: an unknown extension given to LoadCurrent leaves nothing pending, whereas
        // LoadReady would leave -1.
        EXPECT_EQ(layer.ReadyKind(), -2);
        EXPECT_EQ(&layer.LastLoaded(), &layer.Current());
    }
}

TEST_F(LayerSlots, AnUnknownExtensionIsPendingAndTheNextApplyEmptiesTheLayer) {
    ZLayer& layer = *m_Layer;
    layer.LoadReady("bg.bmp");
    layer.ApplyReady();
    ZCellControl* shown = &layer.CurrentCells();
    Events().clear();
    {
        ScopedLogCapture log;
        layer.LoadReady("notes.txt");
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains(JP("未知のファイル形式を読み込もうとしています.")));
    }
    // Nothing is made, the picture is still shown, and the script talks to the empty slot.
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(layer.ReadyKind(), -1);
    EXPECT_EQ(layer.ReadyFileName(), "notes.txt");
    EXPECT_TRUE(layer.Ready().IsNull());
    EXPECT_EQ(&layer.LastLoaded(), &layer.Ready());
    layer.SetCellAlpha(0, 10);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(layer.CurrentKind(), 0);
    layer.ApplyReady();
    EXPECT_TRUE(layer.IsEmpty());
    EXPECT_EQ(layer.CurrentKind(), -1);
    // The name travels with the slot even when no content was made for it.
    EXPECT_EQ(layer.CurrentFileName(), "notes.txt");
    EXPECT_EQ(layer.ReadyKind(), -2);
    EXPECT_EQ(shown->CellCount(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"delete bg.bmp"}));

    // A content still pending stays, is not read again, and is what the apply shows.
    layer.LoadReady("a.zbt");
    layer.LoadReady("b.dat");
    EXPECT_EQ(layer.ReadyKind(), -1);
    EXPECT_EQ(&layer.LastLoaded(), &layer.Ready());
    ASSERT_NE(Ready(), nullptr);
    layer.ApplyReady();
    EXPECT_NE(Current(), nullptr);
    // Kind and content are kept apart: b.dat changed the pending kind to -1 but left the content
    // of a.zbt, and the apply moves both as they are.
    EXPECT_EQ(layer.CurrentKind(), -1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"delete bg.bmp", "kind2 load a.zbt"}));
}

}  // namespace
