// The mixer lines kept from one run to the next in the user's configuration
// folder: what the volume dialog stored comes back at the next start, and a
// missing or damaged file gives full volume, not muted, where it is damaged.
#include "core/MixerKeeping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FileHelpers.h"
#include "core/OptionDialogs.h"
#include "platform/Audio.h"
#include "platform/Dialog.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"
#include "platform/Headless.h"
#include "platform/Platform.h"
#include "sound/BgmChannel.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Line {
    int volume;
    bool mute;
    bool operator==(const Line&) const = default;
};
constexpr Line kDefault{65535, false};

class MixerKeepingTest : public ::testing::Test {
protected:
    void SetUp() override {
        vld::SetBackend(std::make_unique<vld::HeadlessBackend>());
        m_Dir = fs::temp_directory_path() / ("vld-mixer-" + std::to_string(::getpid()));
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_HadOld = old != nullptr;
        if (old) m_Old = old;
        ::setenv("XDG_CONFIG_HOME", m_Dir.c_str(), 1);
        SetAll({12345, true});
    }
    void TearDown() override {
        SetAll(kDefault);
        vld::SetAtomicWriteFailure(0);
        if (m_HadOld) ::setenv("XDG_CONFIG_HOME", m_Old.c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_Dir);
        vld::SetBackend(nullptr);
    }

    // Every line set and stored as given (what a run left in the mixer).
    void SetAll(Line l) {
        for (int i = 0; i < vld::CAudioMixer::kLines; ++i) {
            m_Mixer.SetVolume(i, l.volume, 0);
            m_Mixer.SetMute(i, l.mute);
        }
        m_Mixer.StoreVolumes();
        m_Mixer.StoreMutes();
    }
    Line Get(int line) {
        Line l{0, false};
        int balance = 0;
        m_Mixer.GetVolume(line, l.volume, balance);
        m_Mixer.GetMute(line, l.mute);
        return l;
    }
    fs::path File() const { return m_Dir / "VLD" / "mixer.ini"; }

    vld::CAudioMixer m_Mixer;
    fs::path m_Dir;
    std::string m_Old;
    bool m_HadOld = false;
};

}  // namespace

TEST_F(MixerKeepingTest, WhatTheVolumeDialogStoredComesBackAtTheNextStart) {
    SetAll(kDefault);
    EXPECT_EQ(KeptMixerFile(), File().string());
    g_BgmChannel = new ZBgmChannel;
    // The user lowers Main and MIDI and mutes Wave, then closes the dialog.
    vld::SetDialogRunner([](vld::DialogTemplate& dlg, vld::DialogProc& proc) {
        proc.OnInit(dlg);
        dlg.Find(ZVolumeDialog::BarOfLine(0))->position = 200;
        proc.OnCommand(dlg, ZVolumeDialog::BarOfLine(0));
        dlg.Find(ZVolumeDialog::BarOfLine(2))->position = 100;
        proc.OnCommand(dlg, ZVolumeDialog::BarOfLine(2));
        dlg.Find(ZVolumeDialog::BoxOfLine(1))->checked = true;
        proc.OnCommand(dlg, ZVolumeDialog::BoxOfLine(1));
        return vld::DialogProc::kClosed;
    });
    RunVolumeDialog();
    vld::SetDialogRunner(nullptr);
    delete g_BgmChannel;
    g_BgmChannel = nullptr;
    EXPECT_EQ(testfiles::ReadFile(File()),
              "MainVolume=14080\r\nMainMute=0\r\nWaveVolume=65280\r\nWaveMute=1\r\n"
              "MidiVolume=39680\r\nMidiMute=0\r\nCdVolume=65280\r\nCdMute=0\r\n");

    // The next run starts at full volume, unmuted, and reads them back.
    SetAll(kDefault);
    RestoreMixerLines(m_Mixer);
    EXPECT_EQ(Get(0), (Line{14080, false}));
    EXPECT_EQ(Get(1), (Line{65280, true}));
    EXPECT_EQ(Get(2), (Line{39680, false}));
    EXPECT_EQ(Get(3), (Line{65280, false}));
    // They are the stored ones, which a line fade gives back.
    int volume = 0;
    bool mute = false;
    ASSERT_TRUE(m_Mixer.GetStored(2, volume, mute));
    EXPECT_EQ(volume, 39680);
    // The dialog opens with the thumbs where they were left.
    vld::DialogTemplate dlg = ZVolumeDialog::Template();
    struct Lines : ZMixerAccess {
        vld::CAudioMixer& m;
        explicit Lines(vld::CAudioMixer& mixer) : m(mixer) {}
        bool GetVolume(int l, int& v, int& b) override { return m.GetVolume(l, v, b); }
        bool SetVolume(int l, int v, int b) override { return m.SetVolume(l, v, b); }
        bool GetMute(int l, bool& x) override { return m.GetMute(l, x); }
        bool SetMute(int l, bool x) override { return m.SetMute(l, x); }
        void StoreVolumes() override {}
        void StoreMutes() override {}
    } lines(m_Mixer);
    ZVolumeDialog(&lines).OnInit(dlg);
    EXPECT_EQ(dlg.Find(ZVolumeDialog::BarOfLine(0))->position, 200);
    EXPECT_EQ(dlg.Find(ZVolumeDialog::BarOfLine(2))->position, 100);
    EXPECT_TRUE(dlg.Find(ZVolumeDialog::BoxOfLine(1))->checked);
}

TEST_F(MixerKeepingTest, AMissingOrDamagedFileGivesFullVolumeUnmutedWhereItIsDamaged) {
    enum Kind { kNone, kFolder, kFile };
    struct Case {
        const char* what;
        Kind kind;  // no file, a folder in its place, a file of this text
        std::string text;
        Line lines[4];     // master, wave, MIDI, CD
        const char* said;  // in the message, "" for none
    };
    const Line low{1280, false}, muted{65535, true};
    const Case cases[] = {
        {"no file", kNone, "", {kDefault, kDefault, kDefault, kDefault}, ""},
        {"a folder in its place", kFolder, "", {kDefault, kDefault, kDefault, kDefault}, ""},
        {"an empty file", kFile, "", {kDefault, kDefault, kDefault, kDefault}, ""},
        {"garbage", kFile, "\x00\xff\xfe\x81=\r\n==\n\x89PNG\r\n\x00\x00"s, {kDefault, kDefault, kDefault, kDefault},
         ""},
        {"some lines, LF ends", kFile, "CdMute=1\nMainVolume=1280\n", {low, kDefault, kDefault, muted}, ""},
        {"values out of range or not numbers", kFile,
         "MainVolume=65536\r\nWaveVolume=-1\r\nMidiVolume=12ab\r\nCdVolume=\r\nMainMute=2\r\nWaveMute=1\r\n"
         "MidiMute= 1\r\n",
         {kDefault, muted, kDefault, kDefault},
         "MainVolume, MainMute, WaveVolume, MidiVolume, MidiMute, CdVolume"},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_Dir / "VLD");
        if (c.kind == kFolder) fs::create_directories(File());
        if (c.kind == kFile) testfiles::WriteFile(File(), c.text);
        SetAll({12345, true});
        CErrorLog::Clear();
        RestoreMixerLines(m_Mixer);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Get(i).volume, c.lines[i].volume) << c.what << " line " << i;
            EXPECT_EQ(Get(i).mute, c.lines[i].mute) << c.what << " line " << i;
        }
        if (*c.said) EXPECT_NE(CErrorLog::LastMessage().find(c.said), std::string::npos) << c.what;
        else EXPECT_EQ(CErrorLog::LastMessage(), "") << c.what;
    }
}

TEST_F(MixerKeepingTest, AFailedWriteIsSaidOnceAndLeavesTheFileAsItWas) {
    SetAll({1280, false});
    ASSERT_TRUE(KeepMixerLines(m_Mixer));
    const std::string before = testfiles::ReadFile(File());
    // A full disk: every store of a drag fails, one line says so.
    vld::SetAtomicWriteFailure(ENOSPC);
    SetAll({2560, true});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KeepMixerLines(m_Mixer));
    EXPECT_FALSE(KeepMixerLines(m_Mixer));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "velandra: cannot write " + File().string() + ": No space left on device\n");
    EXPECT_EQ(testfiles::ReadFile(File()), before);
    // The folder taken by a file: nothing written, nothing more said.
    vld::SetAtomicWriteFailure(0);
    fs::remove_all(m_Dir / "VLD");
    testfiles::WriteFile(m_Dir / "VLD", "x");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KeepMixerLines(m_Mixer));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
