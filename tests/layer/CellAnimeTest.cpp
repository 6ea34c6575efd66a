#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "core/System.h"
#include "layer/AnimePlayer.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "script/Compiler.h"
#include "script/ScriptFile.h"
#include "script/Variables.h"
#include "tests/layer/LayerTestUtil.h"

namespace {

constexpr int64_t kOne = 100000000;

// What a cell shows: image number and position.
struct Shown {
    int image, x, y;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) { *os << s.image << "@(" << s.x << "," << s.y << ")"; }

class CellAnimeTest : public CellTest {
protected:
    CellAnimeTest() {
        InstallLineCompiler();
        g_System.FrameRate.FrameDelta = 20;
        SetLogShowWarning(true);
        // Image 0: 40 x 20, image 1: 10 x 10, image 2: 8 x 6.
        m_Cells.AddCgs(3, 0);
        m_Cells.MakeSolidCg(0, 40, 20, 0xFF0000FFu, false);
        m_Cells.MakeSolidCg(1, 10, 10, 0xFF00FF00u, false);
        m_Cells.MakeSolidCg(2, 8, 6, 0xFFFF0000u, false);
        m_Cells.AddCells(2, 0);
    }
    ~CellAnimeTest() override {
        g_System.FrameRate.FrameDelta = m_SavedDelta;
        SetLogShowWarning(m_SavedWarnings);
    }

    void Load(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        ASSERT_TRUE(m_File.LoadFromMemory("anime.zan", text));
        m_Cells.SetAnimeFile(&m_File);
    }
    void Play(int cell, int id) {
        m_Cells.SetAnime(cell, id);
        m_Cells.ResumeAnime(cell);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) m_Cells.UpdateCells();
    }
    Shown ShownBy(int cell) const {
        const ZCellInfo* info = m_Cells.GetCellInfo(cell);
        return {m_Cells.GetCellCgIndex(cell), info->m_X, info->m_Y};
    }

    int m_SavedDelta = g_System.FrameRate.FrameDelta;
    bool m_SavedWarnings = IsLogShowWarning();
    ZCellControl m_Cells;
    ZScriptFile m_File;
};

TEST_F(CellAnimeTest, WaitCountsDownByTheFrameDelta) {
    Load({":1", "@ADR 0, 5, 6", "@CWT 100", "@ADR 1, 7, 8", "@CED"});
    Play(0, 1);
    // Frame 1 runs both lines; the wait falls to 80, 60, 40, 20, 0 in frames
    // 1 to 5, and the next line runs in frame 6.
    for (int frame = 1; frame <= 5; ++frame) {
        Frames(1);
        EXPECT_EQ(ShownBy(0), (Shown{0, 5, 6})) << "frame " << frame;
        EXPECT_EQ(m_Cells.GetAnimePlayer(0)->m_Wait, 100 - 20 * frame);
    }
    Frames(1);
    EXPECT_EQ(ShownBy(0), (Shown{1, 7, 8}));
    EXPECT_FALSE(m_Cells.IsAnimeRunning(0));
}

TEST_F(CellAnimeTest, TenCommandsPerFrameAtMost) {
    std::vector<std::string> lines = {":3"};
    for (int k = 1; k <= 12; ++k) lines.push_back("@ADR 2, " + std::to_string(k) + ", 0");
    // The wait went below 0 while ten lines ran without one: it is made up.
    lines.push_back("@CWT 40");
    lines.push_back("@ALP");
    Load(lines);
    Play(1, 3);
    Frames(1);
    EXPECT_EQ(ShownBy(1), (Shown{2, 10, 0}));
    Frames(1);
    EXPECT_EQ(ShownBy(1), (Shown{2, 12, 0}));
    // ALP goes back to the label: a loop without waits still ends each frame.
    Frames(1);
    EXPECT_EQ(ShownBy(1), (Shown{2, 9, 0}));
    EXPECT_TRUE(m_Cells.IsAnimeRunning(1));
}

TEST_F(CellAnimeTest, AnchorsAndOffsetPlaceTheImage) {
    // Image 0 is 40 x 20, placed on (320, 240).
    const struct {
        int anchor;
        int x, y;
    } cases[] = {
        {0, 320, 240}, {1, 320, 240}, {2, 300, 240}, {3, 280, 240}, {4, 320, 230},
        {5, 300, 230}, {6, 280, 230}, {7, 320, 220}, {9, 280, 220}, {12, 280, 220},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        Load({":1", "@ADA 0, 320, 240, " + std::to_string(c.anchor), "@CED"});
        Play(0, 1);
        m_Cells.SetAnimePos(0, 0, 0);
        Frames(1);
        EXPECT_EQ(ShownBy(0), (Shown{0, c.x, c.y}));
        // The offset moves the frame, also while stopped.
        m_Cells.SetAnimePos(0, 10, -3);
        Frames(1);
        EXPECT_EQ(ShownBy(0), (Shown{0, c.x + 10, c.y - 3}));
    }
}

TEST_F(CellAnimeTest, OffsetMovesEveryFrame) {
    Load({":1", "@ADR 1, 0, 0, 20", "@ADR 2, 50, 60, 20", "@ALP"});
    Play(0, 1);
    m_Cells.SetAnimePos(0, 10, 0);
    std::vector<Shown> seen;
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        seen.push_back(ShownBy(0));
    }
    EXPECT_EQ(seen, (std::vector<Shown>{{1, 10, 0}, {2, 60, 60}, {1, 10, 0}}));
}

TEST_F(CellAnimeTest, ValuesThroughTheLife) {
    Load({":1", "@AES 3, 4", "@ACS 7.5", "@CWT 40", "@ACS 8", "@CWT 40", "@CED"});
    m_Cells.SetAnime(0, 1);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), -kOne);
    EXPECT_EQ(m_Cells.GetAnimeId(0), 1);
    EXPECT_FALSE(m_Cells.IsAnimeRunning(0));
    m_Cells.ResumeAnime(0);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 0);
    Frames(1);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 750000000);
    m_Cells.PauseAnime(0);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 4 * kOne);
    EXPECT_FALSE(m_Cells.IsAnimeRunning(0));
    Frames(5);  // paused: nothing runs
    m_Cells.ResumeAnime(0);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 750000000);
    Frames(2);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 8 * kOne);
    // The second pause saved 8, and resuming gives 8 back.
    m_Cells.PauseAnime(0);
    m_Cells.ResumeAnime(0);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 8 * kOne);
    Frames(2);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 3 * kOne);  // CED gives the end value
    EXPECT_EQ(m_Cells.GetAnimeId(0), 1);
    m_Cells.StopAnime(0);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 3 * kOne);
    EXPECT_EQ(m_Cells.GetAnimeId(0), -1);
    // Without a player, and for negative cells.
    ScopedLogCapture log;
    EXPECT_EQ(m_Cells.GetAnimeValue(1), -kOne);
    EXPECT_EQ(m_Cells.GetAnimeId(1), -1);
    EXPECT_EQ(m_Cells.GetAnimeValue(-1), -kOne);
    EXPECT_FALSE(m_Cells.IsAnimeRunning(-1));
    m_Cells.SetAnime(-2, 1);
    EXPECT_TRUE(log.Contains(JP("不適切なアニメ・ハンドルが指定されています.")));
}

TEST_F(CellAnimeTest, QueueAndChangePoint) {
    Load({":1", "@ADR 0, 0, 0", "@CWT 40", "@CCP", "@ALP", ":2", "@ADR 1, 0, 0", "@CED", ":3", "@ADR 2, 0, 0",
          "@CED"});
    // A stopped cell starts a queued id at once, value 0.
    m_Cells.QueueAnime(0, 1);
    EXPECT_TRUE(m_Cells.IsAnimeRunning(0));
    EXPECT_EQ(m_Cells.GetAnimeValue(0), 0);
    Frames(1);
    m_Cells.QueueAnime(0, 2);
    m_Cells.QueueAnime(0, 3);
    Frames(2);  // the wait runs out, CCP takes the newest
    EXPECT_EQ(m_Cells.GetAnimeId(0), 3);
    Frames(1);
    EXPECT_EQ(ShownBy(0).image, 2);
    EXPECT_TRUE(m_Cells.GetAnimePlayer(0)->m_Queue.empty());

    // A negative id queued behind a running animation deletes the player at CCP.
    m_Cells.QueueAnime(1, 1);
    Frames(1);
    EXPECT_EQ(ShownBy(1).image, 0);
    m_Cells.QueueAnime(1, -1);
    Frames(2);
    EXPECT_EQ(m_Cells.GetAnimePlayer(1), nullptr);
    EXPECT_EQ(ShownBy(1).image, -1);

    // ChangeAnime keeps a player that already has the id.
    m_Cells.ChangeAnime(0, 3);
    m_Cells.PauseAnime(0);
    m_Cells.ChangeAnime(0, 3);
    EXPECT_TRUE(m_Cells.GetAnimePlayer(0)->m_Paused);
    m_Cells.ChangeAnime(0, 2);
    EXPECT_FALSE(m_Cells.GetAnimePlayer(0)->m_Paused);
    EXPECT_EQ(m_Cells.GetAnimeValue(0), -kOne);
    // Negative ids remove the player; the cell shows nothing.
    m_Cells.SetAnime(0, -1);
    EXPECT_EQ(m_Cells.GetAnimePlayer(0), nullptr);
    EXPECT_EQ(ShownBy(0).image, -1);
    // A cell beyond the count grows the cells up to it.
    m_Cells.QueueAnime(4, 2);
    EXPECT_EQ(m_Cells.CellCount(), 5);
    EXPECT_TRUE(m_Cells.IsAnimeRunning(4));
}

TEST_F(CellAnimeTest, AnimationWithoutLabelShowsThatImage) {
    Load({":1", "@CED"});
    m_Cells.SetAnime(0, 2);
    m_Cells.SetAnimePos(0, 5, 7);
    m_Cells.ResumeAnime(0);
    Frames(1);
    EXPECT_EQ(ShownBy(0), (Shown{2, 5, 7}));
    EXPECT_FALSE(m_Cells.IsAnimeRunning(0));
    // A number with neither label nor image shows nothing.
    Play(1, 40);
    Frames(1);
    EXPECT_EQ(ShownBy(1).image, -1);
}

TEST_F(CellAnimeTest, JumpsAndLoops) {
    Load({"@ADR 2, 1, 1", "@CED", ":1", "@ADR 0, 0, 0", "@CWT 20", "@CJP \"\"", ":2", "@ADR 1, 0, 0", "@CWT 20",
          "@ALP", ":3", "@CDF #n", "@CFM #n = #n + 1", "@CIF #n >= 3, \":4\"", "@CJP \":3\"", ":4", "@AES #n * 10, 0",
          "@CED"});
    // An empty jump goes to the top of the file, not to the label.
    Play(0, 1);
    Frames(2);
    EXPECT_EQ(ShownBy(0), (Shown{2, 1, 1}));
    // ALP goes back to the animation's own label.
    Play(1, 2);
    Frames(2);
    EXPECT_EQ(ShownBy(1).image, 1);
    EXPECT_TRUE(m_Cells.IsAnimeRunning(1));
    // The player's own variables: declared again on each pass of :3 (the
    // first declaration stays), counted up to 3.
    g_System.FrameRate.FrameDelta = 20;
    ScopedLogCapture log;
    Play(1, 3);
    Frames(2);
    EXPECT_EQ(m_Cells.GetAnimeValue(1), 30 * kOne);
    EXPECT_FALSE(m_Cells.IsAnimeRunning(1));
}

TEST_F(CellAnimeTest, BadLinesAreReportedAndSkipped) {
    Load({":1", "@ADR 0, 1, 2, 0, 9", "@ADA 0, 1, 2, 1, 0, 9", "@ADB 100, 0, 9", "@AER 0, 9", "@ADR 1, 3, 4",
          "a text line", "@LLD 1, \"x\"", "@ADR 2, 5, 6", ":2", "@ADR 0, 0, 0", "@CJP \":NO\"", "@ADR 1, 0, 0", ":3",
          "@ADR 2, 9, 9"});
    ScopedLogCapture log;
    Play(0, 1);
    Frames(1);
    for (const char* name : {"ADR", "ADA", "ADB", "AER"})
        EXPECT_TRUE(log.Contains(JP("命令行@") + name + JP(" の引数が多すぎます."))) << name;
    EXPECT_EQ(m_Cells.GetCellInfo(0)->m_Alpha1, 100);  // the command still acted
    // The text line ends the step before the display update.
    EXPECT_TRUE(log.Contains(JP("アニメの実行中に不明な行がありました. → a text line")));
    EXPECT_EQ(ShownBy(0).image, -1);
    Frames(1);
    // A script command is no animation command: reported, skipped.
    EXPECT_TRUE(log.Contains(JP("アニメでは使えない命令行です.")));
    EXPECT_EQ(ShownBy(0), (Shown{0, 0, 0}));
    // A jump to a missing label ends the animation where it is.
    EXPECT_TRUE(log.Contains(":NO"));
    EXPECT_FALSE(m_Cells.IsAnimeRunning(0));
    Frames(1);
    EXPECT_EQ(ShownBy(0), (Shown{0, 0, 0}));
    // Running past the last line ends the animation too.
    Play(1, 3);
    Frames(3);
    EXPECT_EQ(ShownBy(1), (Shown{2, 9, 9}));
    EXPECT_FALSE(m_Cells.IsAnimeRunning(1));
}

TEST_F(CellAnimeTest, NoFileStopsThePlayer) {
    // No animation file: the player stops without running anything.
    ZCellControl bare;
    bare.AddCells(1, 0);
    bare.QueueAnime(0, 1);
    bare.UpdateCells();
    bare.UpdateCells();
    EXPECT_FALSE(bare.IsAnimeRunning(0));
}

}  // namespace

namespace {

// An animation that loops over one image at one place shows the same picture
// every frame: after its first frame it marks nothing. One that blinks marks
// the cell at each change and only then. A running animation keeps the cells
// from being still; a stopped one does not.
TEST_F(CellAnimeTest, TheSamePictureAtTheSamePlaceMarksNothing) {
    Load({":1", "@ADR 1, 4, 0, 40", "@ALP", ":2", "@ADR 1, 4, 0, 40", "@AER 40", "@ALP", ":3", "@ADR 1, 4, 0",
          "@CED"});
    struct Case {
        int anime;
        int marksIn20Frames;
        bool stillAfter;
    };
    for (const Case& c : {Case{1, 0, false}, Case{2, 10, false}, Case{3, 0, true}}) {
        SCOPED_TRACE(c.anime);
        m_Tiles.Clear();
        Play(0, c.anime);
        Frames(1);
        EXPECT_FALSE(DirtyRects().empty());  // the first frame shows the image
        int marks = 0;
        for (int i = 0; i < 20; ++i) {
            m_Tiles.Clear();
            Frames(1);
            marks += DirtyRects().empty() ? 0 : 1;
        }
        EXPECT_EQ(marks, c.marksIn20Frames);
        EXPECT_EQ(m_Cells.IsStill(), c.stillAfter);
        m_Cells.SetAnime(0, -1);
    }
}

}  // namespace
