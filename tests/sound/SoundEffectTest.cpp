// Sound-effect sets: the .zse definition keys, exclusive and overlapping
// slots, groups, fades, the enabled flag and the SND block.
#include <gtest/gtest.h>

#include "core/Serialize.h"
#include "script/ScriptFile.h"
#include "sound/SoundEffect.h"
#include "tests/sound/SoundTestFixture.h"

class SoundEffectTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        for (const char* f : {"se/a.wav", "se/b.wav", "se/c.wav"}) PutSound(f, 100);
    }
    // Advances one frame of 20 ms and updates the set.
    void Frame(ZSoundEffectSet& set, int n = 1) {
        for (int i = 0; i < n; ++i) {
            AdvanceMs(20);
            set.Update();
        }
    }
};

TEST_F(SoundEffectTest, DefinitionKeysFillTheSlots) {
    Put("se/set.zse",
        "$SEF = \"a.wav\", \"\", \"c.wav\"\r\n#SEE = 0, 5\r\n#SES = 0, 3\r\n#SEM = 2, 4\r\n"
        "#SET = 1, 500\r\n#SEP = 2\r\n#SEG = 0, 7, 2, 7\r\n");
    ZSoundEffectSet set;
    set.Load("se/set.zse");
    ASSERT_EQ(set.SlotCount(), 3);
    EXPECT_EQ(set.m_FileName, "se/set.zse");
    ZSoundEffectSlot& a = *set.Slot(0);
    ZSoundEffectSlot& b = *set.Slot(1);
    ZSoundEffectSlot& c = *set.Slot(2);
    EXPECT_EQ(a.m_FileName, "se/a.wav");
    EXPECT_EQ(b.m_FileName, "");
    EXPECT_EQ(c.m_FileName, "se/c.wav");
    EXPECT_TRUE(a.m_Exclusive);
    EXPECT_FALSE(b.m_Exclusive || c.m_Exclusive);
    EXPECT_EQ(a.m_RepeatLimit, 3);
    EXPECT_EQ(c.m_MinInterval, 4);
    EXPECT_EQ(c.m_FramesSinceStart, 4);  // the first start may come at once
    EXPECT_EQ(b.m_FadeTime, 500);
    EXPECT_EQ(a.InstanceCount(), 1);     // preloaded
    EXPECT_EQ(c.InstanceCount(), 0);     // #SEP
    EXPECT_EQ(a.m_Group, 7);
    EXPECT_EQ(c.m_Group, 7);
    EXPECT_EQ(set.Slot(3), nullptr);
    EXPECT_EQ(set.Slot(-1), nullptr);
}

TEST_F(SoundEffectTest, AnIncompletePairStopsTheReading) {
    struct Case {
        const char* text;
        int limit0, interval1, fade1, group1;
        bool preloaded;
    };
    const Case cases[] = {
        // #SES cut short: nothing after it is read and nothing preloaded.
        {"#SES = 0, 2, 1\r\n#SEM = 1, 5\r\n#SET = 1, 300\r\n#SEG = 1, 4\r\n", 2, 1, 2000, -1, false},
        // #SET cut short only ends that key.
        {"#SET = 1, 300, 0\r\n#SEG = 1, 4\r\n", 0, 1, 300, 4, true},
        // #SEG cut short: no preload.
        {"#SEG = 1, 4, 0\r\n", 0, 1, 2000, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZScriptFile file;
        ASSERT_TRUE(file.LoadFromMemory("se/x.zse", std::string("$SEF = \"a.wav\", \"b.wav\"\r\n") + c.text));
        ZSoundEffectSet set;
        set.LoadSoundEffectDefinition(file);
        ASSERT_EQ(set.SlotCount(), 2);
        EXPECT_EQ(set.Slot(0)->m_RepeatLimit, c.limit0);
        EXPECT_EQ(set.Slot(1)->m_MinInterval, c.interval1);
        EXPECT_EQ(set.Slot(1)->m_FadeTime, c.fade1);
        EXPECT_EQ(set.Slot(1)->m_Group, c.group1);
        EXPECT_EQ(set.Slot(0)->InstanceCount(), c.preloaded ? 1 : 0);
    }
}

TEST_F(SoundEffectTest, OverlappingStartsKeepTheirIntervalAndExclusiveStartsQueue) {
    ZSoundEffectSet set;
    set.Load("se/a.wav");
    set.Load("se/b.wav");
    set.Load("se/none.txt");
    ASSERT_EQ(set.SlotCount(), 2);
    ZSoundEffectSlot& over = *set.Slot(0);
    over.m_MinInterval = 3;
    over.Preload();  // not preloaded, but the first start may now come at once
    // Started every frame: a new instance every third frame.
    int starts = 0;
    for (int f = 0; f < 9; ++f) {
        int before = over.InstanceCount();
        set.Play(0);
        starts += over.InstanceCount() > before ? 1 : 0;
        Frame(set);
    }
    EXPECT_EQ(starts, 3);
    EXPECT_TRUE(set.IsPlaying(0));
    Frame(set, 10);
    EXPECT_EQ(over.InstanceCount(), 1);  // the stopped ones are pruned, the first stays

    ZSoundEffectSlot& ex = *set.Slot(1);
    ex.m_Exclusive = true;
    ex.m_RepeatLimit = 2;
    for (int i = 0; i < 4; ++i) set.Play(1);
    EXPECT_EQ(ex.m_Queued, 2);
    // Plays, then twice more, one after another (100 ms each): the queue
    // shrinks as each one ends, and it still sounds until the third ends.
    std::vector<int> queued;
    for (int f = 0; f < 14; ++f) {
        Frame(set);
        if (queued.empty() || queued.back() != ex.m_Queued) queued.push_back(ex.m_Queued);
    }
    EXPECT_EQ(queued, (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(set.IsPlaying(1));
    Frame(set, 6);
    EXPECT_FALSE(set.IsPlaying(1));
}

TEST_F(SoundEffectTest, GroupsStopEachOtherAndFailedFilesSilenceTheSlot) {
    ZSoundEffectSet set;
    for (const char* f : {"se/a.wav", "se/b.wav", "se/c.wav", "se/gone.wav"}) set.Load(f);
    set.Slot(0)->m_Group = 1;
    set.Slot(1)->m_Group = 1;
    set.Slot(2)->m_Group = 2;
    set.PlayLoop(0);
    set.PlayLoop(2);
    set.Play(1);
    EXPECT_FALSE(set.IsPlaying(0));
    EXPECT_TRUE(set.IsPlaying(1));
    EXPECT_TRUE(set.IsPlaying(2));
    set.Play(1);  // a playing member stops too before it starts again
    EXPECT_EQ(set.Slot(1)->InstanceCount(), 2);  // the first instance and the new one
    set.Play(3);
    EXPECT_EQ(set.Slot(3)->m_FileName, "");
    Put("se/gone.wav", soundtest::MakeLevelWav(441, 100));
    set.Play(3);
    EXPECT_FALSE(set.IsPlaying(3));
    set.Play(99);
    set.Stop(-1);
    EXPECT_FALSE(set.IsPlaying(99));
    // A fade ends in a stop at the update after it.
    set.FadeOut(2, 40);
    Frame(set);
    EXPECT_TRUE(set.IsPlaying(2));
    Frame(set, 2);
    EXPECT_FALSE(set.IsPlaying(2));
}

TEST_F(SoundEffectTest, LoopingSlotsAreSavedAndRestartAndTheEnabledFlagGuardsPlayOnly) {
    Put("se/set.zse", "$SEF = \"a.wav\", \"b.wav\", \"c.wav\"\r\n#SET = 2, 900\r\n");
    ZSerialize s;
    {
        ZSoundEffectSet set;
        set.Load("se/set.zse");
        set.PlayLoop(0);
        set.PlayLoop(1);
        set.FadeOut(1, 500);
        set.Play(2);
        set.SaveState(s);
    }
    ZSoundEffectSet set;
    set.LoadState(s);
    ASSERT_EQ(set.SlotCount(), 3);
    EXPECT_TRUE(set.IsPlaying(0));   // looping
    EXPECT_FALSE(set.IsPlaying(1));  // fading when saved
    EXPECT_FALSE(set.IsPlaying(2));  // played once
    EXPECT_EQ(set.Slot(2)->m_FadeTime, 900);
    set.StopAll();
    set.m_Enabled = false;
    Frame(set);
    set.Play(0);
    EXPECT_FALSE(set.IsPlaying(0));
    set.PlayLoop(0);
    EXPECT_TRUE(set.IsPlaying(0));
    set.Load("se/c.wav");
    EXPECT_EQ(set.SlotCount(), 3);  // a disabled set loads nothing
    set.Clear();
    EXPECT_EQ(set.SlotCount(), 0);
    EXPECT_EQ(set.m_FileName, "");
}
