// The music channel: track names and Track/ files, loop files, the ready
// slot, waits, fades, and the BGM block.
#include <gtest/gtest.h>

#include "core/Serialize.h"
#include "platform/Encoding.h"
#include "sound/BgmChannel.h"
#include "tests/sound/SoundTestFixture.h"

using namespace soundtest;

class BgmChannelTest : public SoundTest {};

TEST_F(BgmChannelTest, TrackNumbersAndTrackFiles) {
    struct Num {
        const char* name;
        int track;
        bool error;
    };
    // A valid name is a colon and one to three digits. A fourth digit or none at all gives track 0
    // and the error message, so 0 is never a usable track here.
    for (const Num& c : {Num{":1", 1, false}, Num{":12", 12, false}, Num{":123", 123, false},
                         Num{":1234", 0, true}, Num{":", 0, true}}) {
        // LastMessage would otherwise still hold the error of an earlier name, and a valid name
        // after a bad one would seem to fail.
        CErrorLog::Clear();
        EXPECT_EQ(ZBgmChannel::ParseTrackNumber(c.name), c.track) << c.name;
        EXPECT_EQ(CErrorLog::LastMessage() == JP("トラック番号の指定に誤りがある"), c.error) << c.name;
    }
    // The candidates in their order: each file added makes it the answer.
    EXPECT_EQ(ZBgmChannel::FindTrackFile(12), "");
    // Listed from the weakest candidate to the strongest: loop files beat plain sounds, ogg beats
    // wav, and MIDI comes last. Earlier files stay in the folder, so the final lookup picks
    // 012.ogg.sli with all five present.
    const char* order[] = {"012.mid", "012.wav", "012.ogg", "012.wav.sli", "012.ogg.sli"};
    for (const char* f : order) {
        Put(std::string("Track/") + f, "x");
        // The lookup before this one may have left a listing without the new file, so it is
        // dropped before asking again.
        vld::ForgetDirectoryCache();
        EXPECT_EQ(ZBgmChannel::FindTrackFile(12), std::string("Track/") + f);
    }
    // 1012 gives the digits 1012 / 100 % 10 = 0, then 1, then 2, so the thousands are lost and it
    // finds the files of track 12.
    EXPECT_EQ(ZBgmChannel::FindTrackFile(1012), "Track/012.ogg.sli");  // three digits, each mod 10
}

TEST_F(BgmChannelTest, ATrackNameWithoutTheCdPlaysTheTrackFileOrKeepsTheMusic) {
    PutSound("Track/012.wav", 500);
    PutSound("theme.wav", 500);
    ZBgmChannel bgm;
    bgm.Prepare("theme.wav");
    bgm.Play(true);
    ASSERT_TRUE(bgm.IsPlaying());
    // A failed Prepare leaves the ready slot empty, so the Play after it has nothing to switch to
    // and the looping theme stays current.
    bgm.Prepare(":13");  // no such track file
    EXPECT_EQ(bgm.ReadyMode(), ZBgmChannel::kNone);
    bgm.Play(true);
    EXPECT_EQ(bgm.m_FileName, "theme.wav");
    EXPECT_TRUE(bgm.IsPlaying());
    bgm.Prepare(":12");
    EXPECT_EQ(bgm.ReadyMode(), ZBgmChannel::kStream);
    bgm.Play(false);
    // The channel keeps the name it was given, not the path of the Track/ file that actually
    // sounds.
    EXPECT_EQ(bgm.m_FileName, ":12");
    EXPECT_TRUE(bgm.IsPlaying());
    AdvanceMs(520);
    EXPECT_FALSE(bgm.IsPlaying());
    // With the CD chosen but no drive that opens, the Track/ file plays all the same.
    g_System.Config.CDUseActive = true;
    g_System.Config.m_CDDrive = m_Dir + "no-such-disc.cue";
    bgm.Prepare(":12");
    EXPECT_EQ(bgm.ReadyMode(), ZBgmChannel::kStream);
}

TEST_F(BgmChannelTest, CdTracksPlayFromTheDriveOfTheSettingAndFadeOnTheCdLine) {
    WriteCdImage(m_Dir);
    // This file could also answer for track 2, so the kCd result below shows that a disc that
    // opens comes before the Track/ folder.
    PutSound("Track/002.wav", 500);
    g_System.Config.CDUseActive = true;
    g_System.Config.m_CDDrive = m_Dir + "disc.cue";
    CAudioMixer mixer;
    mixer.SetVolume(3, 60000, 0);
    mixer.StoreVolumes();
    ZBgmChannel bgm;
    bgm.Prepare(":2");
    EXPECT_EQ(bgm.ReadyMode(), ZBgmChannel::kCd);
    EXPECT_EQ(bgm.Track(), 2);
    bgm.Play(true);
    EXPECT_TRUE(bgm.IsPlaying());
    AdvanceMs(500);
    // Track 2 is 5 * 588 = 2940 frames, about 67 ms, so sound after 500 ms means that the track
    // has been looping.
    EXPECT_TRUE(bgm.IsPlaying());
    bgm.FadeOut(100);
    EXPECT_TRUE(bgm.IsFading());
    AdvanceMs(120);
    bgm.Update();
    EXPECT_FALSE(bgm.IsPlaying());
    int volume = 0, balance = 0;
    mixer.GetVolume(3, volume, balance);
    EXPECT_EQ(volume, 60000);
    // A file piece closes the CD player.
    bgm.Prepare("Track/002.wav");
    bgm.Play(false);
    EXPECT_EQ(bgm.CurrentMode(), ZBgmChannel::kStream);
    bgm.Prepare(":1");
    EXPECT_EQ(bgm.ReadyMode(), ZBgmChannel::kCd);  // opened again on the setting's drive
}

TEST_F(BgmChannelTest, LoopFilesGiveTheStreamItsRange) {
    Put("m/theme.wav", MakeRampWav(1000));
    Put("m/theme.wav.sli", "LoopStart=200\r\nLoopLength=400\r\n");
    Put("m/half.wav", MakeRampWav(1000));
    Put("m/half.wav.sli", "LoopStart=300\r\n");
    Put("m/tune.mp3.sli", "LoopStart=1\r\n");
    struct Case {
        const char* name;
        int mode;
        int64_t start, end;
    };
    // The end is start plus length: 200 + 400 = 600, and it is exclusive. A range of 0, 0 stands
    // for no loop range.
    for (const Case& c : {Case{"m/theme.wav.sli", ZBgmChannel::kStream, 200, 600},
                          Case{"m/half.wav.sli", ZBgmChannel::kStream, 0, 0},  // no length: the whole file
                          Case{"m/tune.mp3.sli", ZBgmChannel::kNone, 0, 0},
                          Case{"m/theme.txt", ZBgmChannel::kNone, 0, 0}}) {
        SCOPED_TRACE(c.name);
        ZBgmChannel bgm;
        bgm.Prepare(c.name);
        EXPECT_EQ(bgm.ReadyMode(), c.mode);
        if (c.mode == ZBgmChannel::kStream) {
            EXPECT_EQ(bgm.ReadyStream()->LoopStart(), c.start);
            EXPECT_EQ(bgm.ReadyStream()->LoopEnd(), c.end);
        }
    }
    // What comes out: the start up to the loop end, then the range again and again.
    g_System.Config.m_MusicMaxVolume = 0;
    ZBgmChannel bgm;
    bgm.Prepare("m/theme.wav.sli");
    // Capture starts before Play so that the first captured frame is frame 0 of the sound.
    vld::SetAudioCapture(true);
    bgm.Play(true);
    AdvanceMs(50);
    auto out = vld::TakeAudioCapture();
    vld::SetAudioCapture(false);
    // 50 ms at 44100 Hz is 2205 frames of two floats each, enough for the 2000 frames compared
    // below.
    ASSERT_GE(out.size(), 2u * 2000);
    // Only the left channel is read. Output frame 599 is the last of the lead-in, frame 600 maps
    // to 200, and frame 1000 to 200 again; 2000 frames cover three and a half passes of the range.
    for (int i = 0; i < 2000; ++i)
        ASSERT_FLOAT_EQ(out[2 * i], RampValue(i < 600 ? i : 200 + (i - 600) % 400)) << i;
}

TEST_F(BgmChannelTest, ALoopRangeBeyondTheSoundIsCutToItAndReportedOnce) {
    Put("m/ramp.wav", MakeRampWav(1000));
    Put("m/tone.ogg", ReadFixture("tone.ogg"));  // 5512 frames
    struct Case {
        const char* sound;
        const char* loop;
        int64_t start, end;  // the stream's range
        bool reported;
    };
    // A range is cut to the sound: 900 + 100000 becomes 1000. A start of -5 is raised to 0 and the
    // length still counts in full from there, giving 100 and not 95. A negative length falls back
    // to the whole file with a report, while a length of 0 does so silently. A range that ends
    // exactly at the last frame is not reported.
    const Case cases[] = {
        {"m/ramp.wav", "LoopStart=900\r\nLoopLength=100000\r\n", 900, 1000, true},
        {"m/tone.ogg", "LoopStart=5511\r\nLoopLength=100000\r\n", 5511, 5512, true},
        {"m/ramp.wav", "LoopStart=5000\r\nLoopLength=10\r\n", 0, 0, true},  // wholly past the end: the whole file
        {"m/ramp.wav", "LoopStart=-5\r\nLoopLength=100\r\n", 0, 100, true},
        {"m/ramp.wav", "LoopStart=200\r\nLoopLength=-3\r\n", 0, 0, true},
        {"m/ramp.wav", "LoopStart=200\r\nLoopLength=0\r\n", 0, 0, false},  // no length: the whole file
        {"m/ramp.wav", "LoopStart=0\r\nLoopLength=1000\r\n", 0, 1000, false},
        {"m/tone.ogg", "LoopStart=100\r\nLoopLength=1\r\n", 100, 101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        const std::string loopFile = std::string(c.sound) + ".sli";
        Put(loopFile, c.loop);
        CErrorLog::Clear();
        ZBgmChannel bgm;
        bgm.Prepare(loopFile);
        ASSERT_EQ(bgm.ReadyMode(), ZBgmChannel::kStream);
        EXPECT_EQ(bgm.ReadyStream()->LoopStart(), c.start);
        EXPECT_EQ(bgm.ReadyStream()->LoopEnd(), c.end);
        const std::string line = CErrorLog::LastMessage();
        EXPECT_EQ(!line.empty(), c.reported) << line;
        if (c.reported) {
            EXPECT_NE(line.find("Warning."), std::string::npos) << line;
            EXPECT_NE(line.find(loopFile), std::string::npos) << line;
            // Rebuilds the values as the log line shows them: the first line break becomes a space
            // and the second is dropped, as in "LoopStart=900 LoopLength=100000". The values
            // reported are those of the file, before the cut.
            std::string values = c.loop;
            values.replace(values.find("\r\n"), 2, " ");
            values.erase(values.find("\r\n"));
            EXPECT_NE(line.find(values), std::string::npos) << line;
        }
        // Played round and round, it says nothing more.
        CErrorLog::Clear();
        // In one second the one-frame ranges go round thousands of times, so a report made at each
        // pass would show up here.
        bgm.Play(true);
        AdvanceMs(1000);
        EXPECT_TRUE(bgm.IsPlaying());
        EXPECT_EQ(CErrorLog::LastMessage(), "");
    }
}

TEST_F(BgmChannelTest, PreparingMidiStopsMidiButPreparingAStreamDoesNotStopAStream) {
    Put("a.mid", MakeMidi(3000));
    Put("b.mid", MakeMidi(3000));
    PutSound("a.wav", 3000);
    PutSound("b.wav", 3000);
    ZBgmChannel bgm;
    bgm.Prepare("a.wav");
    bgm.Play(true);
    // A stream is prepared beside the one that sounds, so a.wav goes on until Play switches to
    // b.wav.
    bgm.Prepare("b.wav");
    EXPECT_TRUE(bgm.IsPlaying());
    bgm.Play(true);
    EXPECT_EQ(bgm.m_FileName, "b.wav");
    bgm.Prepare("a.mid");
    bgm.Play(true);
    ASSERT_EQ(bgm.CurrentMode(), ZBgmChannel::kMidi);
    ASSERT_TRUE(bgm.IsPlaying());
    // Preparing MIDI silences the MIDI piece that is playing, so there is a gap until the next
    // Play.
    bgm.Prepare("b.mid");
    EXPECT_FALSE(bgm.IsPlaying());
    bgm.Play(false);
    EXPECT_TRUE(bgm.IsPlaying());
}

TEST_F(BgmChannelTest, WaitTimesCountFromTheStartOfTheMusic) {
    PutSound("theme.wav", 200);
    ZBgmChannel bgm;
    bgm.Prepare("theme.wav");
    bgm.Play(true);
    AdvanceMs(3000);
    // The 5000 ms count from Play, and 3000 are already gone. The 100th frame lands exactly on
    // 5000 and still waits; the 101st is the first beyond it.
    bgm.SetWaitTime(5000);
    int frames = 0;
    // The cap turns a wait that never ends into a failed count instead of a hang.
    while (bgm.IsWaiting() && frames < 1000) {
        AdvanceMs(20);
        bgm.Update();
        ++frames;
    }
    EXPECT_EQ(frames, 101);  // 2 s and the frame that sees it passed
    // Waiting for the end of music that plays once.
    bgm.Play(false);
    // While music plays the argument does not matter: with a time of 1 ms the wait still holds
    // after 100 ms and ends only once the 200 ms sound is over, at 220 ms.
    bgm.WaitEnd(1);
    EXPECT_TRUE(bgm.IsWaitingForEnd());
    AdvanceMs(100);
    bgm.Update();
    EXPECT_TRUE(bgm.IsWaiting());
    AdvanceMs(120);
    bgm.Update();
    EXPECT_FALSE(bgm.IsWaiting());
    // With nothing playing, the given time is waited instead.
    bgm.WaitEnd(40);
    EXPECT_EQ(bgm.WaitTime(), 40);
}

TEST_F(BgmChannelTest, AFadeEndsTheMusicAndTheNextPieceHasItsLevelBack) {
    Put("a.mid", MakeMidi(5000));
    PutSound("a.wav", 5000);
    CAudioMixer mixer;
    mixer.SetVolume(2, 50000, 0);
    mixer.StoreVolumes();
    for (const char* name : {"a.wav", "a.mid"}) {
        SCOPED_TRACE(name);
        ZBgmChannel bgm;
        bgm.Prepare(name);
        bgm.Play(true);
        bgm.FadeOut(100);
        EXPECT_TRUE(bgm.IsFading());
        AdvanceMs(60);
        bgm.Update();
        EXPECT_TRUE(bgm.IsPlaying());
        AdvanceMs(60);
        bgm.Update();
        EXPECT_FALSE(bgm.IsPlaying());
        EXPECT_FALSE(bgm.IsFading());
        int volume = 0, balance = 0;
        mixer.GetVolume(2, volume, balance);
        EXPECT_EQ(volume, 50000);
        // The stream is back at the music volume of the settings, which the fixture sets to -1200.
        // For MIDI the stream is not the one playing, and its volume stays at 0.
        EXPECT_EQ(bgm.CurrentStream()->GetVolume(), bgm.CurrentMode() == ZBgmChannel::kStream ? -1200 : 0);
        // A negative time is the channel's own fade speed.
        bgm.Play(true);
        // The default speed lies between 1900 and 2100 ms. Update is not called here, so IsFading
        // turns false by the clock alone.
        bgm.FadeOut(-1);
        AdvanceMs(1900);
        EXPECT_TRUE(bgm.IsFading());
        AdvanceMs(200);
        EXPECT_FALSE(bgm.IsFading());
    }
}

TEST_F(BgmChannelTest, SavedLoopingMusicRestartsAfterLoading) {
    PutSound("a.wav", 1000);
    PutSound("b.wav", 1000);
    struct Case {
        bool loop;
        bool fade;
        bool playsAfterLoad;
    };
    // Only music that loops and is not fading when saved starts again; a piece played once or
    // already on its way out stays silent after loading.
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " fade " << c.fade);
        ZSerialize s;
        {
            // The inner scope destroys the saving channel first, so whatever plays afterwards was
            // started by LoadState.
            ZBgmChannel bgm;
            bgm.Prepare("a.wav");
            bgm.Play(c.loop);
            if (c.fade) bgm.FadeOut(500);
            bgm.Prepare("b.wav");
            bgm.m_FadeSpeed = 700;
            bgm.SaveState(s);
        }
        ZBgmChannel bgm;
        bgm.LoadState(s);
        // Music that is not restarted never reaches the current slot: the
        // saved ready piece takes the ready slot over.
        EXPECT_EQ(bgm.m_FileName, c.playsAfterLoad ? "a.wav" : "");
        EXPECT_EQ(bgm.m_FileNameReady, "b.wav");
        EXPECT_EQ(bgm.ReadyMode(), ZBgmChannel::kStream);
        EXPECT_EQ(bgm.m_FadeSpeed, 700);
        EXPECT_EQ(bgm.IsPlaying(), c.playsAfterLoad);
        EXPECT_EQ(bgm.IsLooping(), c.playsAfterLoad);
    }
    // A block that is not there leaves the channel stopped as it was.
    ZSerialize empty;
    ZBgmChannel bgm;
    bgm.LoadState(empty);
    EXPECT_EQ(bgm.CurrentMode(), ZBgmChannel::kNone);
}

TEST_F(BgmChannelTest, ADisabledChannelNeitherPreparesNorPlays) {
    PutSound("a.wav", 1000);
    ZBgmChannel bgm;
    bgm.m_Enabled = false;
    bgm.Prepare("a.wav");
    EXPECT_EQ(bgm.ReadyMode(), ZBgmChannel::kNone);
    EXPECT_EQ(bgm.m_FileNameReady, "");
    bgm.m_Enabled = true;
    bgm.Prepare("a.wav");
    // Disabling the channel between Prepare and Play shows that Play checks the flag itself: the
    // prepared piece does not become current, and m_FileName stays empty.
    bgm.m_Enabled = false;
    bgm.Play(true);
    EXPECT_FALSE(bgm.IsPlaying());
    EXPECT_EQ(bgm.m_FileName, "");
}
