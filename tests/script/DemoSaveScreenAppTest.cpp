// The bundled demo's save screen on the headless player: the save request
// opens it over the first page, a click on the first slot writes S01 with its
// header (date, thumbnail, the two save lines as letter images).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/SaveSlots.h"
#include "core/System.h"
#include "layer/SaveScreen.h"
#include "platform/Headless.h"
#include "tests/core/HeadlessPlayer.h"

namespace {

namespace fs = std::filesystem;

class DemoSaveScreenTest : public HeadlessPlayerTest {
protected:
    void SetUp() override {
        EnterTempFolder("vld-demo-save");
        InstallBackend();
        fs::copy(VLD_SOURCE_DIR "/demo", m_Dir / "demo", fs::copy_options::recursive);
    }
    void TearDown() override { ShutDownPlayer(); }
    void Click() {
        hb->Input().FeedMouseButton(vld::kMouseLeft, true);
        hb->Input().FeedMouseButton(vld::kMouseLeft, false);
    }
};

TEST_F(DemoSaveScreenTest, SavingIntoTheFirstSlotWritesItsFileWithTheHeader) {
    InitCommandLine(m_Dir / "demo");
    std::string slotFile;
    bool existedBefore = true;
    // The first page waits for its click by pump 100; the screen's slot 1
    // is the frame at (30, 80), 280 x 120.
    std::map<int, std::function<void()>> at = {
        {100,
         [&] {
             slotFile = ZSaveSlots::SlotFileName(1);
             existedBefore = ZSaveSlots::SlotFileExists(1);
             g_System.RequestSave();
         }},
        {140, [&] { hb->Input().FeedMouseMove(30 + 140, 80 + 60); }},
        {150, [&] { Click(); }},
        {300, [&] { hb->Input().FeedKey(vld::scancode::Escape, true); }},
    };
    hb->onPump = [&](int pump) {
        auto it = at.find(pump);
        if (it != at.end()) it->second();
    };
    RunPlayer();

    ASSERT_FALSE(slotFile.empty());
    EXPECT_FALSE(existedBefore);
    std::ifstream in(slotFile, std::ios::binary);
    ASSERT_TRUE(in) << slotFile;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), ZZsvSlotHeader::kBytes);
    ZZsvSlotHeader h;
    ASSERT_TRUE(h.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(h.m_DataOffset, h.PixelEnd());
    EXPECT_LT(h.m_DataOffset, bytes.size());  // the saved game follows
    EXPECT_EQ(h.m_ThumbWidth, 80);
    EXPECT_EQ(h.m_ThumbHeight, 60);
    EXPECT_GE(h.m_Year, 2000);
    // One image per letter of the two save lines (7 and 11 letters).
    EXPECT_EQ(h.m_Texts.size(), 18u);
}

}  // namespace
