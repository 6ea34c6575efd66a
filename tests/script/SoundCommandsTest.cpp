// The sound commands through the script runner: the music, voice and effect
// channels get what the lines say, the flags land in variables, and the
// music and voice waits hold the script for as long as the channels say.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/ScriptRunner.h"
#include "sound/BgmChannel.h"
#include "sound/SoundEffect.h"
#include "sound/VoiceChannel.h"
#include "tests/sound/SoundTestFixture.h"

namespace {

class SoundCommands : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        g_VariableStore = new ZVariableStore;
        for (const char* name : {"#a", "#b"}) g_VariableStore->DefineWork(name, 1);
        g_BgmChannel = new ZBgmChannel;
        g_VoiceChannel = new ZVoiceChannel;
        g_SoundEffectSet = new ZSoundEffectSet;
        m_Runner = std::make_unique<ZScriptRunner>();
        m_Runner->Services.isBgmWaiting = [] { return g_BgmChannel->IsWaiting(); };
        m_Runner->Services.isVoiceWaiting = [] { return g_VoiceChannel->IsWaiting(); };
        PutSound("m.wav", 1000);
        PutSound("v.wav", 300);
        PutSound("e.wav", 300);
    }
    void TearDown() override {
        m_Runner.reset();
        delete g_SoundEffectSet;
        g_SoundEffectSet = nullptr;
        delete g_VoiceChannel;
        g_VoiceChannel = nullptr;
        delete g_BgmChannel;
        g_BgmChannel = nullptr;
        delete g_VariableStore;
        g_VariableStore = nullptr;
        SoundTest::TearDown();
    }
    void Run(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        Put("s" + std::to_string(++m_Scripts) + ".zsn", text + "@CED\r\n");
        m_Runner->JumpFile("s" + std::to_string(m_Scripts) + ".zsn");
    }
    // Frames as the system runs them (20 ms, the sound updates, the script)
    // until the script ends; the number of frames it took.
    int FramesToEnd() {
        for (int f = 1; f <= 1000; ++f) {
            AdvanceMs(20);
            g_BgmChannel->Update();
            g_VoiceChannel->Update();
            g_SoundEffectSet->Update();
            if (!m_Runner->Step()) return f;
        }
        return -1;
    }
    int64_t Num(const char* name) { return g_VariableStore->GetNumber(ZValue::Reference(name, 0)); }

    std::unique_ptr<ZScriptRunner> m_Runner;
    int m_Scripts = 0;
};

TEST_F(SoundCommands, LinesDriveTheChannelsAndReportThroughVariables) {
    Run({"@SMD \"m.wav\"", "@SMI #a", "@SVD \"v.wav\"", "@SVI #b", "@SVN 1, 0, 1", "@SEL \"e.wav\"", "@SEP 0"});
    FramesToEnd();
    EXPECT_EQ(Num("#a"), 100000000);
    EXPECT_EQ(Num("#b"), 100000000);
    EXPECT_TRUE(g_BgmChannel->IsLooping());
    EXPECT_FALSE(g_VoiceChannel->IsLooping());
    EXPECT_EQ(g_System.Config.m_IgnoreSound, "EDE");
    EXPECT_TRUE(g_SoundEffectSet->IsPlaying(0));

    Run({"@SMS", "@SMI #a", "@SVS", "@SVI #b", "@SES 0", "@SVN 0"});
    FramesToEnd();
    EXPECT_EQ(Num("#a"), 0);
    EXPECT_EQ(Num("#b"), 0);
    EXPECT_FALSE(g_SoundEffectSet->IsPlaying(0));
    EXPECT_EQ(g_System.Config.m_IgnoreSound, "D");

    // @SML then @SMP plays the prepared music once; @SME loops it; @SEE loops a slot.
    Run({"@SML \"m.wav\"", "@SMP", "@SEE 0"});
    FramesToEnd();
    EXPECT_TRUE(g_BgmChannel->IsPlaying());
    EXPECT_FALSE(g_BgmChannel->IsLooping());
    Run({"@SME", "@SMF 100", "@SEF 0, 100", "@SVE", "@SVF 100"});
    FramesToEnd();
    EXPECT_TRUE(g_BgmChannel->IsFading());
    for (int f = 0; f < 8; ++f) FramesToEnd();
    EXPECT_FALSE(g_BgmChannel->IsPlaying());
    EXPECT_FALSE(g_VoiceChannel->IsPlaying());
    EXPECT_FALSE(g_SoundEffectSet->IsPlaying(0));
}

TEST_F(SoundCommands, WaitsCountFromTheLastStartOfTheMusicOrVoice) {
    struct Case {
        std::vector<std::string> lines;
        int msBefore;  // after the start, before the wait line runs
        int frames;
    };
    const Case cases[] = {
        // @SMY 5000 three seconds after the start holds about two seconds more.
        {{"@SMY 5000"}, 3000, 101},
        // Six seconds after the start: one frame only.
        {{"@SMY 5000"}, 6000, 2},
        // @SMW while the music plays: until it ends (1 s from its start).
        {{"@SMW 5000"}, 0, 51},
        // @SVY 2000 right after a voice started (muted or not).
        {{"@SVY 2000"}, 0, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0] + " after " + std::to_string(c.msBefore));
        g_BgmChannel->Prepare("m.wav");
        g_BgmChannel->Play(false);
        g_VoiceChannel->Prepare("v.wav");
        g_VoiceChannel->Play(false);
        AdvanceMs(c.msBefore);
        Run(c.lines);
        EXPECT_EQ(FramesToEnd(), c.frames);
    }
}

}  // namespace
