// The option dialogs' procedures: what each shows when it opens, what OK
// writes back, and that cancel and the close box change nothing.
#include "core/OptionDialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "platform/Encoding.h"

namespace {

using vld::DialogControl;
using vld::DialogProc;
using vld::DialogTemplate;

// Mixer lines with volumes, balances and mutes; a line may be missing.
class FakeMixer : public ZMixerAccess {
public:
    // By default a line is present, at full volume, centred and not muted.
    struct Line {
        int volume = 65535, balance = 0;
        bool mute = false;
        bool present = true;
    };
    // Indexed as Main, Wave, MIDI, CD, which is not the order of the dialog's columns: Main, CD,
    // MIDI, Wave.
    Line lines[4];
    // Count the store calls only; nothing is saved.
    int volumeStores = 0, muteStores = 0;

    bool GetVolume(int l, int& v, int& b) override {
        // A missing line fails and leaves the caller's variables as they were.
        if (!lines[l].present) return false;
        v = lines[l].volume;
        b = lines[l].balance;
        return true;
    }
    bool SetVolume(int l, int v, int b) override {
        if (!lines[l].present) return false;
        lines[l].volume = v;
        lines[l].balance = b;
        return true;
    }
    bool GetMute(int l, bool& m) override {
        if (!lines[l].present) return false;
        m = lines[l].mute;
        return true;
    }
    bool SetMute(int l, bool m) override {
        if (!lines[l].present) return false;
        lines[l].mute = m;
        return true;
    }
    void StoreVolumes() override { ++volumeStores; }
    void StoreMutes() override { ++muteStores; }
};

std::string Utf8(const std::string& cp932) { return vld::Cp932ToUtf8(cp932); }

// Gives a list's entries in UTF-8 for comparison with the literals here. The id must belong to a
// control of dlg, since the result of Find is used directly.
std::vector<std::string> Items(DialogTemplate& dlg, int id) {
    std::vector<std::string> out;
    for (const std::string& s : dlg.Find(id)->itemsCp932) out.push_back(Utf8(s));
    return out;
}

TEST(OptionDialogsTest, VolumeSlidersAndMutesWorkOnTheMixerAtOnce) {
    FakeMixer mixer;
    mixer.lines[0].volume = 65535;
    mixer.lines[1].volume = 0;  // wave
    mixer.lines[1].balance = -1200;
    mixer.lines[2].volume = 32768;  // MIDI
    mixer.lines[3].present = false;  // no CD line
    DialogTemplate dlg = ZVolumeDialog::Template();
    ZVolumeDialog proc(&mixer);
    proc.OnInit(dlg);
    // Columns Main, CD, MIDI, Wave; the top is loud.
    EXPECT_EQ(dlg.Find(1012)->position, 0);
    // A bar runs from 0 at the top to 255, so its position is 255 minus the volume divided by 256.
    // Volume 0 gives 255, and 32768 gives 255 - 128 = 127.
    EXPECT_EQ(dlg.Find(1015)->position, 255);
    EXPECT_EQ(dlg.Find(1014)->position, 127);
    EXPECT_EQ(dlg.Find(1013)->position, 0);  // untouched

    // The Wave slider dragged to the top.
    dlg.Find(1015)->position = 0;
    // -1 means the dialog stays open. Position 0 turns back into 255 * 256 = 65280, so full volume
    // comes out slightly below 65535, even for the Main line whose bar was not moved.
    EXPECT_EQ(proc.OnCommand(dlg, 1015), -1);
    EXPECT_EQ(mixer.lines[1].volume, 65280);
    EXPECT_EQ(mixer.lines[1].balance, -1200);
    EXPECT_EQ(mixer.lines[0].volume, 65280);  // every line is set from its bar
    EXPECT_EQ(mixer.lines[2].volume, 128 * 256);
    // One store for the whole command, not one per line.
    EXPECT_EQ(mixer.volumeStores, 1);

    // Muting MIDI, then reopening shows it checked.
    dlg.Find(1018)->checked = true;
    proc.OnCommand(dlg, 1018);
    EXPECT_TRUE(mixer.lines[2].mute);
    EXPECT_FALSE(mixer.lines[0].mute);
    EXPECT_EQ(mixer.muteStores, 1);
    DialogTemplate again = ZVolumeDialog::Template();
    // A new dialog object can know the mute only from the mixer, so this shows that the state is
    // kept there.
    ZVolumeDialog(&mixer).OnInit(again);
    EXPECT_TRUE(again.Find(1018)->checked);
    EXPECT_FALSE(again.Find(1016)->checked);
    EXPECT_EQ(proc.TimerMs(), 50);

    // Without a mixer the controls show and nothing changes.
    DialogTemplate none = ZVolumeDialog::Template();
    // A null mixer is allowed: opening the dialog and moving a bar must both work without one.
    ZVolumeDialog idle(nullptr);
    idle.OnInit(none);
    none.Find(1012)->position = 100;
    EXPECT_EQ(idle.OnCommand(none, 1012), -1);
}

TEST(OptionDialogsTest, TextSpeedOkWritesCancelKeeps) {
    // The speed in the settings, where the bar is moved to, the button pressed, what the command
    // returns, and the speed in the settings afterwards.
    struct Case {
        int speed, moveTo, button, result, after;
    };
    const std::vector<Case> cases = {
        {6, 0, kIdDialogOk, 1, 0},
        {6, 14, kIdDialogOk, 1, 14},
        {6, 14, kIdDialogCancel, DialogProc::kClosed, 6},
        {99, 14, kIdDialogCancel, DialogProc::kClosed, 99},  // cancel leaves even a bad value alone
    };
    for (const Case& c : cases) {
        ZGameConfig config;
        config.m_TextSpeed = c.speed;
        DialogTemplate dlg = ZTextSpeedDialog::Template();
        ZTextSpeedDialog proc(config);
        proc.OnInit(dlg);
        DialogControl* bar = dlg.Find(kIdSpeedBar);
        EXPECT_EQ(bar->rangeMax, 14);
        EXPECT_EQ(bar->tickEvery, 2);
        // A speed beyond the range is shown at the end of the bar, 99 at 14, while the setting
        // itself is not corrected.
        EXPECT_EQ(bar->position, std::min(c.speed, 14));
        // Moves the control only; the setting changes when OK is handled.
        bar->position = c.moveTo;
        EXPECT_EQ(proc.OnCommand(dlg, c.button), c.result);
        EXPECT_EQ(config.m_TextSpeed, c.after);
    }
}

TEST(OptionDialogsTest, CdDriveChoices) {
    // Drives are given as the lister returns them. The entries are sorted and in upper case after
    // the default one, so {'q', 'd'} lists D before Q, and the setting "q" selects entry 2. A
    // setting whose drive is not there selects the default.
    struct Case {
        std::vector<char> drives;
        std::string setting;
        std::vector<std::string> entries;
        int selected;
    };
    const std::vector<Case> cases = {
        {{}, "", {"デフォルト"}, 0},
        {{}, "d", {"デフォルト"}, 0},
        {{'q', 'd'}, "q", {"デフォルト", "D ドライブ", "Q ドライブ"}, 2},
        {{'d'}, "e", {"デフォルト", "D ドライブ"}, 0},
    };
    for (const Case& c : cases) {
        // The lister refers to this loop's c, so it must be replaced before c is gone: by the next
        // round, and after the last one by the reset below the loop.
        SetCdDriveLister([&] { return c.drives; });
        ZGameConfig config;
        config.m_CDDrive = c.setting;
        DialogTemplate dlg = ZCdDriveDialog::Template();
        ZCdDriveDialog proc(config);
        proc.OnInit(dlg);
        EXPECT_EQ(Items(dlg, kIdDriveList), c.entries);
        EXPECT_EQ(dlg.Find(kIdDriveList)->selected, c.selected);
        // Choosing the last entry: cancel keeps the setting, OK takes its value.
        dlg.Find(kIdDriveList)->selected = static_cast<int>(c.entries.size()) - 1;
        EXPECT_EQ(proc.OnCommand(dlg, kIdDialogCancel), DialogProc::kClosed);
        EXPECT_EQ(config.m_CDDrive, c.setting);
        EXPECT_EQ(proc.OnCommand(dlg, kIdDialogOk), 1);
        // The last entry is the highest drive letter, stored in lower case. Comparing the first
        // and last drive is enough because no case has more than two. Without drives the last
        // entry is the default, stored as an empty setting, so "d" is cleared.
        EXPECT_EQ(config.m_CDDrive, c.drives.empty() ? "" : std::string(1, std::max(c.drives[0], c.drives.back())));
    }
    SetCdDriveLister(nullptr);
}

class FontDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.m_DefaultFont = vld::Utf8ToCp932("ＭＳ ゴシック");
        faces = {"@IPAGothic", vld::Utf8ToCp932("ＭＳ 明朝"), "System", "IPAGothic", "Terminal",
                 "IPAPGothic", "FixedSys", "Small Fonts"};
    }
    // Builds a new template and dialog over the same settings and state, so opening again shows
    // what was really kept.
    void Open() {
        dlg = ZFontDialog::Template();
        proc = std::make_unique<ZFontDialog>(config, faces, state);
        proc->OnInit(dlg);
    }
    void Select(int index) {
        dlg.Find(kIdFontList)->selected = index;
        // Setting the selection changes only the control; the command is what makes the dialog
        // update the preview.
        proc->OnCommand(dlg, kIdFontList);
    }
    std::string Preview() { return Utf8(dlg.Find(kIdFontPreview)->faceCp932); }

    // Declared before proc, which works on these members, so they are destroyed after it.
    ZGameConfig config;
    std::vector<std::string> faces;
    ZFontDialogState state;
    DialogTemplate dlg;
    std::unique_ptr<ZFontDialog> proc;
};

TEST_F(FontDialogTest, ListLeavesOutSystemFacesAndVerticalOnes) {
    Open();
    // Of the eight faces, the one starting with @ and the four system ones are left out. The other
    // three keep their order behind the default entry.
    EXPECT_EQ(Items(dlg, kIdFontList),
              (std::vector<std::string>{"デフォルト", "ＭＳ 明朝", "IPAGothic", "IPAPGothic"}));
    EXPECT_EQ(dlg.Find(kIdFontList)->selected, 0);  // the default setting is on
    EXPECT_EQ(Preview(), "ＭＳ ゴシック");
    EXPECT_EQ(Utf8(dlg.Find(kIdFontPreview)->textCp932), "あいう 漢字");
    EXPECT_EQ(dlg.Find(kIdFontPreview)->facePixels, 28);
}

TEST_F(FontDialogTest, ChoosingAFaceThenTheDefault) {
    Open();
    Select(3);
    EXPECT_EQ(Preview(), "IPAPGothic");
    EXPECT_EQ(proc->OnCommand(dlg, kIdDialogOk), 1);
    EXPECT_EQ(config.m_TextFont, "IPAPGothic");
    EXPECT_EQ(config.m_TextFontIsDefault, 0);

    // Reopened: the text font is selected by its name's start.
    config.m_TextFont = "IPAP";
    Open();
    // "IPAP" is the start of IPAPGothic but not of IPAGothic, so entry 3 is selected. The preview
    // still shows the name from the settings, not the full one from the list.
    EXPECT_EQ(dlg.Find(kIdFontList)->selected, 3);
    EXPECT_EQ(Preview(), "IPAP");
    Select(0);
    EXPECT_EQ(Preview(), "ＭＳ ゴシック");
    EXPECT_EQ(proc->OnCommand(dlg, kIdDialogOk), 1);
    EXPECT_EQ(config.m_TextFontIsDefault, 1);
    // Choosing the default sets the flag and also copies the default font's name over the old text
    // font.
    EXPECT_EQ(config.m_TextFont, config.m_DefaultFont);
}

TEST_F(FontDialogTest, CancelChangesNothingAndLongNamesAreCut) {
    const std::string before = config.m_TextFont;
    Open();
    Select(2);
    EXPECT_EQ(proc->OnCommand(dlg, kIdDialogCancel), DialogProc::kClosed);
    EXPECT_EQ(config.m_TextFontIsDefault, 1);
    EXPECT_EQ(config.m_TextFont, before);
    // A face name longer than the preview buffer, with a double-byte letter
    // across the cut: cut before that letter.
    faces = {std::string(258, 'a') + vld::Utf8ToCp932("漢") + "tail"};
    Open();
    Select(1);
    // The letter would take bytes 259 and 260, and its second byte no longer fits, so 258 letters
    // remain.
    EXPECT_EQ(state.previewFace, std::string(258, 'a'));
}

TEST(OptionDialogsTest, VersionDialogShowsTheAboutText) {
    DialogTemplate dlg = ZVersionDialog::Template();
    ZVersionDialog proc("\r\nA\r\nB\r\n");
    proc.OnInit(dlg);
    EXPECT_EQ(dlg.Find(kIdVersionText)->textCp932, "\r\nA\r\nB\r\n");
    // Another control's command leaves the dialog open; only OK ends it, with 1.
    EXPECT_EQ(proc.OnCommand(dlg, 1007), -1);
    EXPECT_EQ(proc.OnCommand(dlg, kIdOk), 1);
}

}  // namespace
