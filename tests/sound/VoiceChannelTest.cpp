// The voice channel: muting by character prefix, replays, waits, fades and
// the VOI block.
#include <gtest/gtest.h>

#include "core/Serialize.h"
#include "sound/VoiceChannel.h"
#include "text/TextWindow.h"
#include "tests/sound/SoundTestFixture.h"

class VoiceChannelTest : public SoundTest {};

TEST_F(VoiceChannelTest, VoicesOfMutedCharactersAreNotPlayed) {
    g_System.Paths.m_VoicePrefixes = {"voice/ki", "voice/ta", "voice/mo"};
    for (const char* f : {"voice/ki0001.wav", "voice/ta0001.wav", "voice/mo0001.wav"}) PutSound(f, 300);
    struct Case {
        const char* flags;
        const char* name;
        bool muted;
    };
    const Case cases[] = {
        {"DED", "voice/ki0001.wav", false},
        {"DED", "voice/ta0001.wav", true},
        {"DED", "VOICE/TA0001.wav", true},     // the prefix is compared without case
        {"DED", "voice\\ta0001.wav", false},   // but as written: another separator is another name
        {"DED", "voice/mo0001.wav", false},
        {"E", "voice/ki0001.wav", true},
        {"E", "voice/ta0001.wav", false},      // only as many prefixes as flags are tested
        {"", "voice/ki0001.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.name);
        g_System.Config.m_IgnoreSound = c.flags;
        ZVoiceChannel voice;
        EXPECT_TRUE(voice.Prepare(c.name));
        EXPECT_TRUE(voice.Play(false));
        EXPECT_EQ(voice.IsPlaying(), !c.muted);
    }
}

TEST_F(VoiceChannelTest, AMutedVoiceCountsAsStartedForTheWait) {
    g_System.Paths.m_VoicePrefixes = {"ki"};
    g_System.Config.m_IgnoreSound = "E";
    PutSound("ki01.wav", 1000);
    ZVoiceChannel voice;
    voice.Prepare("ki01.wav");
    AdvanceMs(500);
    voice.Play(false);
    voice.WaitEnd(100);  // nothing plays, so the time is waited
    EXPECT_TRUE(voice.IsWaiting());
    AdvanceMs(100);
    voice.Update();
    EXPECT_TRUE(voice.IsWaiting());
    AdvanceMs(20);
    voice.Update();
    EXPECT_FALSE(voice.IsWaiting());
}

TEST_F(VoiceChannelTest, PlayingAgainReplaysAndAFadeStopsWithTheVolumeBack) {
    g_System.Config.m_VoiceMaxVolume = -500;
    PutSound("v.wav", 200);
    ZVoiceChannel voice;
    EXPECT_FALSE(voice.Prepare(""));
    EXPECT_FALSE(voice.Prepare("missing.wav"));
    EXPECT_TRUE(voice.IsPrepared());
    EXPECT_TRUE(voice.Prepare("v.wav"));
    EXPECT_TRUE(voice.Play(false));
    EXPECT_EQ(voice.m_FileName, "v.wav");
    EXPECT_EQ(voice.CurrentSound()->GetVolume(), -500);
    voice.WaitEnd(0);
    AdvanceMs(220);
    voice.Update();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_FALSE(voice.IsWaiting());
    EXPECT_TRUE(voice.Play(false));  // the same voice again
    EXPECT_TRUE(voice.IsPlaying());
    voice.FadeOut(50);
    AdvanceMs(40);
    voice.Update();
    EXPECT_TRUE(voice.IsPlaying());
    AdvanceMs(20);
    voice.Update();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_FALSE(voice.CurrentSound()->IsFading());
    EXPECT_EQ(voice.CurrentSound()->GetVolume(), -500);
    // Disabled: nothing is loaded and starting reports success.
    voice.m_Enabled = false;
    EXPECT_TRUE(voice.Prepare("missing.wav"));
    EXPECT_TRUE(voice.Play(false));
    EXPECT_FALSE(voice.IsPlaying());
}

// A voice mark in a message prepares and then plays its file. A file that
// cannot be loaded still takes the place of the previous voice, which stops,
// and the channel (and so a save) names the new one; a mark without a name
// leaves the channel alone rather than starting the previous voice again.
TEST_F(VoiceChannelTest, AVoiceMarkReplacesThePreviousVoice) {
    PutSound("a.wav", 1000);
    PutSound("b.wav", 1000);
    struct Case {
        const char* mark;
        bool playing;
        const char* name;
        bool playingLater;  // 950 ms after the mark: only a voice begun at the mark still plays
    } cases[] = {
        {"b.wav", true, "b.wav", true},
        {"missing.wav", false, "missing.wav", false},
        {"", true, "a.wav", false},  // the previous voice went on; it was not started again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        ZVoiceChannel voice;
        g_VoiceChannel = &voice;
        TextWindowHooks().PlayVoice("a.wav");
        ASSERT_TRUE(voice.IsPlaying());
        AdvanceMs(100);
        TextWindowHooks().PlayVoice(c.mark);
        g_VoiceChannel = nullptr;
        EXPECT_EQ(voice.IsPlaying(), c.playing);
        EXPECT_EQ(voice.m_FileName, c.name);
        EXPECT_EQ(voice.m_FileNameReady, "");
        EXPECT_FALSE(voice.IsPrepared());
        AdvanceMs(950);
        EXPECT_EQ(voice.IsPlaying(), c.playingLater);
    }
}

TEST_F(VoiceChannelTest, ASavedLoopingVoiceRestartsAfterLoading) {
    PutSound("a.wav", 300);
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        ZSerialize s;
        {
            ZVoiceChannel voice;
            voice.Prepare("a.wav");
            voice.Play(loop);
            voice.m_FadeSpeed = 900;
            voice.SaveState(s);
        }
        ZVoiceChannel voice;
        voice.LoadState(s);
        EXPECT_EQ(voice.IsPlaying(), loop);
        EXPECT_EQ(voice.m_FadeSpeed, 900);
        AdvanceMs(1000);
        EXPECT_EQ(voice.IsPlaying(), loop);
    }
}
