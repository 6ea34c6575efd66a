// Cursor files (.cur, .ico, .ani) decoded to pictures and steps, the engine's
// cursor that shows them and moves an animation on, and the system object's
// cursor state through a save and a load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Cursor.h"
#include "core/CursorFile.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "platform/Cursor.h"
#include "platform/Headless.h"
#include "tests/core/CursorTestFiles.h"
#include "tests/core/DataFileFixture.h"

namespace cf = cursor_files;

namespace {

// Decodes the bytes and checks the result code, with the decoder's own reason printed on a
// mismatch. The check does not stop the test, so a caller that indexes into the images has to
// assert that they are there first.
ZCursorData Decode(const std::string& bytes, int expect = kCursorOk) {
    ZCursorData out;
    std::string why;
    EXPECT_EQ(DecodeCursorFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, &why), expect)
        << why;
    return out;
}

// A 2 x 2 picture with an AND mask over its right column.
cf::Picture Masked(int bpp, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Pixels run in rows from the top: a and b are the upper row, c and d the lower, so b and d
    // are the masked ones.
    cf::Picture p;
    p.width = p.height = 2;
    p.bpp = bpp;
    p.argb = {a, b, c, d};
    p.masked = {false, true, false, true};
    return p;
}

// One table covers each way a still image can carry transparency. All cases are 2 x 2, so one set
// of size checks serves them all.
TEST(CursorFile, StillCursorsGiveTheirPixelsAndHotspot) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<uint32_t> pixels;
        int hotX, hotY;
    };
    // The masked pixels 0x80445566 and 0xFFAABBCC must come out unchanged, and 0x00778899 keeps
    // its colour although its alpha is 0.
    cf::Picture alpha = Masked(32, 0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC);
    alpha.hotX = 1;
    alpha.hotY = 0;
    // With the alpha byte 0 in all four pixels there is no usable alpha, so the mask decides.
    // Unmasked 0x00112233 becomes opaque, unmasked black becomes opaque black, and the two masked
    // colours become black as well.
    cf::Picture noAlpha = Masked(32, 0x00112233, 0x00445566, 0x00000000, 0x00FFFFFF);
    // The hotspot (40, 7) lies outside a 2 x 2 picture and is expected at the last pixel, (1, 1).
    cf::Picture hotOutside = cf::Solid(2, 2, 0xFF010203);
    hotOutside.hotX = 40;
    hotOutside.hotY = 7;
    // The icon case is given the directory values 0, 0 and still expects (1, 1), half of each
    // side, so those fields must not be taken as a hotspot when the directory type is 1.
    const Case cases[] = {
        // Own alpha wins over the mask.
        {"32-bit with alpha", cf::Cur(alpha), {0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC}, 1, 0},
        // Masked black is clear, masked colour (inverting on Windows) black.
        {"32-bit, no alpha: the mask", cf::Cur(noAlpha), {0xFF112233, 0xFF000000, 0xFF000000, 0xFF000000}, 0, 0},
        {"24-bit with mask", cf::Cur(Masked(24, 0x00112233, 0x00000000, 0x00445566, 0x00FFFFFF)),
         {0xFF112233, 0x00000000, 0xFF445566, 0xFF000000}, 0, 0},
        {"monochrome", cf::Cur(Masked(1, 0x00FFFFFF, 0x00000000, 0x00000000, 0x00FFFFFF)),
         {0xFFFFFFFF, 0x00000000, 0xFF000000, 0xFF000000}, 0, 0},
        {"PNG image", cf::Directory({{2, 2, 1, 1, cf::Png2x2()}}), {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF}, 1, 1},
        {"icon: hotspot in the middle", cf::Directory({{2, 2, 0, 0, cf::Dib(cf::Solid(2, 2, 0xFF0000FF))}}, 1),
         {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}, 1, 1},
        {"hotspot kept inside", cf::Cur(hotOutside), {0xFF010203, 0xFF010203, 0xFF010203, 0xFF010203}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZCursorData d = Decode(c.file);
        ASSERT_EQ(d.images.size(), 1u);
        // A still file has an image but no steps.
        EXPECT_TRUE(d.steps.empty());
        EXPECT_EQ(d.images[0].width, 2);
        EXPECT_EQ(d.images[0].height, 2);
        EXPECT_EQ(d.images[0].pixels, c.pixels);
        EXPECT_EQ(d.images[0].hotX, c.hotX);
        EXPECT_EQ(d.images[0].hotY, c.hotY);
    }
}

TEST(CursorFile, TheImageNearestTheStandardSizeIsTaken) {
    // The wanted size stands in the middle, so picking the first, last, smallest or largest entry
    // would fail. Each size has its own colour, and the hotspot (3, 4) belongs to the 32 x 32
    // entry alone, which shows that picture and hotspot come from the same entry.
    const std::string file = cf::Directory({{16, 16, 0, 0, cf::Dib(cf::Solid(16, 16, 0xFF000001))},
                                            {32, 32, 3, 4, cf::Dib(cf::Solid(32, 32, 0xFF000002))},
                                            {48, 48, 0, 0, cf::Dib(cf::Solid(48, 48, 0xFF000003))}});
    ZCursorData d = Decode(file);
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(d.images[0].width, 32);
    EXPECT_EQ(d.images[0].pixels[0], 0xFF000002u);
    EXPECT_EQ(d.images[0].hotX, 3);
    EXPECT_EQ(d.images[0].hotY, 4);
}

TEST(CursorFile, AnimationStepsFollowSequenceAndRates) {
    const std::string a = cf::Cur(cf::Solid(2, 2, 0xFF0000AA)), b = cf::Cur(cf::Solid(2, 2, 0xFF0000BB));
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::pair<size_t, int>> steps;
    };
    // A rate becomes rate * 1000 / 60 ms: 6 gives 100, 12 gives 200 and 3 gives 50. The header's
    // 99 must not show up in the first case, because that file has its own rates. One jiffy is
    // 16.67 ms, cut to 16.
    const Case cases[] = {
        {"sequence and rates (jiffies of 1/60 s)", cf::Ani({a, b}, {1, 0, 1}, {6, 12, 3}, 99),
         {{1, 100}, {0, 200}, {1, 50}}},
        {"frames in order at the header's rate", cf::Ani({a, b}, {}, {}, 30), {{0, 500}, {1, 500}}},
        {"a rate of 0 is one jiffy", cf::Ani({a}, {}, {}, 0), {{0, 16}}},
        {"a step naming no frame is left out", cf::Ani({a, b}, {0, 7, 1}, {}, 6), {{0, 100}, {1, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZCursorData d = Decode(c.file);
        std::vector<std::pair<size_t, int>> steps;
        // Flattened to pairs of image and duration, so that one comparison covers order, count and
        // values.
        for (const ZCursorStep& s : d.steps) steps.push_back({s.image, s.durationMs});
        EXPECT_EQ(steps, c.steps);
        // Images stay in file order even when the sequence starts with frame 1; only the steps
        // refer to them out of order.
        EXPECT_EQ(d.images.front().pixels[0], 0xFF0000AAu);
    }
}

TEST(CursorFile, DamagedAndForeignFilesAreRefused) {
    const std::string good = cf::Cur(cf::Solid(2, 2, 0xFF000000));
    std::string countZero = good;
    // Bytes 4 and 5 of the directory header hold the number of images.
    countZero[4] = countZero[5] = '\0';
    std::string offsetOut = good;
    // The entry starts at byte 6 and its image offset 12 bytes later, at 18. The low byte goes
    // from 22 to 127, past the end of this 86-byte file.
    offsetOut[18] = '\x7F';
    std::string wide = cf::Cur(cf::Solid(2, 2, 0xFF000000));
    // The DIB starts at 22 and its width 4 bytes further on. Setting the second byte adds 512 to
    // the width of 2, far more than the pixel data can fill.
    wide[22 + 4 + 1] = '\x02';  // DIB width 514
    std::string riffShort = "RIFF";
    // The form type "ACON" alone takes 4 bytes, so a size of 2 cannot even hold it.
    cf::Put32(riffShort, 2);
    riffShort += "ACON";
    // Input that does not look like a cursor at all is told apart from a cursor file with broken
    // contents. Cutting 12 bytes off the good file removes the 8 bytes of its mask and one 4-byte
    // pixel.
    const struct {
        const char* what;
        std::string file;
        int result;
    } cases[] = {
        {"empty", "", kCursorNotCursor},
        {"text", "hello, this is no cursor", kCursorNotCursor},
        {"a RIFF of another kind", cf::RiffChunk("RIFF", std::string("WAVEfmt ", 8)), kCursorNotCursor},
        {"no images", countZero, kCursorDamaged},
        {"image outside the file", offsetOut, kCursorDamaged},
        {"cut short", good.substr(0, good.size() - 12), kCursorDamaged},
        {"too wide", wide, kCursorDamaged},
        {"RIFF size below its form type", riffShort, kCursorDamaged},
        {"ani without frames", cf::Ani({}, {}, {}, 6), kCursorDamaged},
        {"ani of raw bitmaps", cf::Ani({good}, {}, {}, 6, 0), kCursorDamaged},
        {"ani frame that is no cursor", cf::Ani({"junkjunkjunk"}, {}, {}, 6), kCursorDamaged},
        {"ani sequence of no frame", cf::Ani({good}, {5, 6}, {}, 6), kCursorDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZCursorData d = Decode(c.file, c.result);
        // A refused file must leave no partly filled result behind.
        EXPECT_TRUE(d.images.empty());
        EXPECT_TRUE(d.steps.empty());
    }
    // Every cut of a good animation is refused or read, never read past its end.
    const std::string ani = cf::Ani({good, good}, {0, 1}, {1, 2}, 6);
    for (size_t n = 0; n < ani.size(); ++n) {
        ZCursorData d;
        DecodeCursorFile(reinterpret_cast<const uint8_t*>(ani.data()), n, d);
    }
}

// Writes the seeds of the fuzz target when VLD_CURSOR_SEEDS names a folder.
TEST(CursorFile, SeedsForTheFuzzer) {
    const char* dir = std::getenv("VLD_CURSOR_SEEDS");
    if (!dir) GTEST_SKIP() << "VLD_CURSOR_SEEDS not set";
    const std::string cur = cf::Cur(Masked(24, 0x00112233, 0, 0x00445566, 0x00FFFFFF));
    const std::pair<const char*, std::string> seeds[] = {
        {"still.cur", cur},
        {"mono.cur", cf::Cur(Masked(1, 0x00FFFFFF, 0, 0, 0x00FFFFFF))},
        {"alpha.cur", cf::Cur(Masked(32, 0xFF112233, 0x80445566, 0, 0xFFAABBCC))},
        {"png.cur", cf::Directory({{2, 2, 1, 1, cf::Png2x2()}})},
        {"anim.ani", cf::Ani({cur, cur}, {1, 0, 1}, {6, 12, 3}, 6)},
    };
    // The folder has to exist already, as the stream creates files but no directories. Binary mode
    // keeps the bytes from being translated.
    for (const auto& [name, bytes] : seeds) std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << bytes;
}

// Adds an installed headless platform to the temporary game folder, so a test can put cursor files
// on disk and then look at what reached the cursor output.
class MouseCursor : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        m_Platform = std::make_unique<cf::TestPlatform>();
        m_Backend = m_Platform->backend;
        m_Out = m_Platform->cursor;
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the platform goes first, then the folder.
        m_Platform.reset();
        DataFileTest::TearDown();
    }
    std::unique_ptr<cf::TestPlatform> m_Platform;
    // Borrowed from m_Platform, like m_Out, and valid only until TearDown resets it.
    vld::HeadlessBackend* m_Backend = nullptr;
    vld::RecordingCursorOutput* m_Out = nullptr;
};

TEST_F(MouseCursor, AFileThatCannotBeShownLeavesTheCursorAsItWas) {
    Put("game/hand.cur", cf::Cur(cf::Solid(2, 2, 0xFF123456)));
    Put("game/junk.cur", "not a cursor at all");
    ZMouseCursor cursor;
    // The result codes tested here are 0 for a cursor applied, 1 for a missing file, 2 for one
    // that does not decode and 3 for one the output refuses.
    EXPECT_EQ(cursor.Load("hand.cur", "game/", 0), 0);
    ASSERT_FALSE(m_Out->arrow);
    EXPECT_EQ(m_Out->images[0].pixels[0], 0xFF123456u);

    EXPECT_EQ(cursor.Load("missing.cur", "game/", 0), 1);
    EXPECT_EQ(cursor.Load("junk.cur", "game/", 0), 2);
    m_Out->refuse = true;
    EXPECT_EQ(cursor.Load("hand.cur", "game/", 0), 3);
    EXPECT_FALSE(m_Out->arrow);
    // Still 1 from the first load: none of the three failures counts as a set of images.
    EXPECT_EQ(m_Out->imageSets, 1);

    EXPECT_EQ(cursor.Load("", "game/", 0), 0);
    EXPECT_TRUE(m_Out->arrow);
}

TEST_F(MouseCursor, AnAnimationMovesOnByItsRates) {
    const std::string a = cf::Cur(cf::Solid(2, 2, 0xFF0000AA)), b = cf::Cur(cf::Solid(2, 2, 0xFF0000BB));
    Put("busy.ani", cf::Ani({a, b}, {1, 0}, {6, 3}, 6));  // image 1 for 100 ms, image 0 for 50 ms
    ZMouseCursor cursor;
    ASSERT_EQ(cursor.Load("busy.ani", "", 1000), 0);
    // The first step is shown by Load itself, before any Update, and the sequence starts with
    // image 1.
    EXPECT_EQ(m_Out->shown, 1u);
    // Loaded at 1000, the animation repeats every 150 ms. At 1100 the first 100 ms are over, at
    // 1150 it wraps, and 1260 is 110 ms into the second round. The last time is 100000 whole
    // rounds plus 120 ms, so again the second step.
    const struct {
        int64_t now;
        size_t step, image;
    } times[] = {{1099, 0, 1}, {1100, 1, 0}, {1149, 1, 0}, {1150, 0, 1}, {1260, 1, 0},
                 // A long stall lands on the step due, in one go.
                 {1000 + 150 * 100000 + 120, 1, 0}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.now);
        cursor.Update(t.now);
        // The step index and the image index differ here on purpose: step 0 shows image 1 and step
        // 1 shows image 0.
        EXPECT_EQ(cursor.CurrentStep(), t.step);
        EXPECT_EQ(m_Out->shown, t.image);
    }
    // A still cursor after it stops the animation.
    Put("still.cur", a);
    ASSERT_EQ(cursor.Load("still.cur", "", 0), 0);
    EXPECT_FALSE(cursor.IsAnimated());
}

TEST_F(MouseCursor, TheSystemAppliesTheSavedCursorAfterALoad) {
    Put("g/arrow2.cur", cf::Cur(cf::Solid(2, 2, 0xFF00FF00)));
    ZSystem sys;
    // Set before the cursor file, whose name is given without the folder.
    sys.GameFolder = "g/";
    sys.SetCursorFile("arrow2.cur");
    sys.HideCursor();
    sys.HideCursor();  // twice still needs one show
    ZSerialize s;
    sys.SaveState(s);

    // File and visibility are both changed after the save, so the checks after LoadState pass only
    // if it restores them and hands them on to the platform.
    sys.SetCursorFile("");
    sys.ShowCursor();
    EXPECT_TRUE(m_Out->arrow);
    EXPECT_TRUE(m_Backend->Input().IsCursorShown());

    sys.LoadState(s);
    EXPECT_EQ(sys.CursorFileName, "arrow2.cur");
    ASSERT_FALSE(m_Out->arrow);
    EXPECT_EQ(m_Out->images[0].pixels[0], 0xFF00FF00u);
    EXPECT_FALSE(sys.CursorVisible);
    // The flag in the system object and the state of the backend have to agree after a load.
    EXPECT_FALSE(m_Backend->Input().IsCursorShown());
    sys.ShowCursor();
    EXPECT_TRUE(m_Backend->Input().IsCursorShown());
}

}  // namespace
