/*
 * Builds the version, volume, text speed, CD drive and font dialogs and runs them for the menu.
 * RunDialog makes a fresh template and a dialog object and hands both to vld::RunModalDialog; the
 * object fills the controls and answers commands, where -1 leaves the dialog open and another
 * result closes it. The volume dialog acts on the mixer at each change, while the text speed,
 * drive and font dialogs write to the configuration only on OK.
 */
#include "core/OptionDialogs.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Cp932.h"
#include "core/MixerKeeping.h"
#include "core/System.h"
#include "platform/Encoding.h"
#include "platform/Audio.h"
#include "platform/Font.h"
#include "sound/BgmChannel.h"
#include "text/FontSet.h"

using vld::DialogControl;
using vld::DialogTemplate;

namespace {

// Until a lister is set, the drive dialog offers only its default entry. The lister must give
// lower-case letters, as the dialog looks for 'a' to 'z'.
std::function<std::vector<char>()> g_CdDrives;

constexpr int kPreviewBytes = 259;  // the preview face buffer holds 260 with its end

// The music channel's mixer lines as the volume dialog sees them.
class MixerLines : public ZMixerAccess {
public:
    // Holds a reference, so this object must not outlive the mixer.
    explicit MixerLines(CAudioMixer& mixer) : m_Mixer(mixer) {}
    bool GetVolume(int line, int& volume, int& balance) override { return m_Mixer.GetVolume(line, volume, balance); }
    bool SetVolume(int line, int volume, int balance) override { return m_Mixer.SetVolume(line, volume, balance); }
    bool GetMute(int line, bool& mute) override { return m_Mixer.GetMute(line, mute); }
    bool SetMute(int line, bool mute) override { return m_Mixer.SetMute(line, mute); }
    // A desktop mixer keeps what its dialog stored from one run to the next.
    void StoreVolumes() override {
        // The order matters: KeepMixerLines reads the mixer's stored values, so called first it
        // would write the previous ones. Its result can be dropped because it reports a failure
        // itself.
        m_Mixer.StoreVolumes();
        KeepMixerLines(m_Mixer);
    }
    void StoreMutes() override {
        m_Mixer.StoreMutes();
        KeepMixerLines(m_Mixer);
    }

private:
    CAudioMixer& m_Mixer;
};

// Both buttons are placed from the right edge, so dlg.width must be set before the call. A width
// of 180 puts OK at 60 and Cancel at 118, which ends at 168.
void AddOkCancel(DialogTemplate& dlg, int y) {
    dlg.Add(DialogControl::Button, kIdDialogOk, "OK", dlg.width - 120, y, 50, 14);
    dlg.Add(DialogControl::Button, kIdDialogCancel, JP("ｷｬﾝｾﾙ"), dlg.width - 62, y, 50, 14);
}

// Runs one of the dialogs below on its own template; gives how it closed.
template <class Dialog, class... Args>
int RunDialog(Args&&... args) {
    // The template and the dialog object last for one run only; a choice outlives them through
    // what the caller passes in, such as the configuration.
    DialogTemplate dlg = Dialog::Template();
    Dialog proc(std::forward<Args>(args)...);
    return vld::RunModalDialog(dlg, proc);
}

}  // namespace

void SetCdDriveLister(std::function<std::vector<char>()> lister) { g_CdDrives = std::move(lister); }

// --- version ---

DialogTemplate ZVersionDialog::Template() {
    DialogTemplate dlg;
    dlg.captionCp932 = JP("バージョン情報");
    dlg.width = 183;
    dlg.height = 122;
    dlg.Add(DialogControl::TextBox, kIdVersionText, "", 7, 6, 169, 91);
    dlg.Add(DialogControl::Button, kIdOk, "OK", 66, 102, 50, 14);
    return dlg;
}

void ZVersionDialog::OnInit(DialogTemplate& dlg) {
    // Filled in here because Template is static and does not know the text.
    if (DialogControl* text = dlg.Find(kIdVersionText)) text->textCp932 = m_About;
}

int ZVersionDialog::OnCommand(DialogTemplate&, int id) { return id == kIdOk ? 1 : -1; }

// --- volume ---

int ZVolumeDialog::BarOfLine(int line) {
    static const int bars[4] = {1012, 1015, 1014, 1013};
    return line >= 0 && line < 4 ? bars[line] : 0;
}

int ZVolumeDialog::BoxOfLine(int line) { return line >= 0 && line < 4 ? BarOfLine(line) + 4 : 0; }

DialogTemplate ZVolumeDialog::Template() {
    DialogTemplate dlg;
    dlg.captionCp932 = JP("ﾎﾞﾘｭｰﾑ");
    dlg.width = 170;
    dlg.height = 130;
    static const char* const labels[4] = {"Main", "CD", "MIDI", "Wave"};
    dlg.Add(DialogControl::Label, -1, "Max", 4, 18, 20, 8);
    dlg.Add(DialogControl::Label, -1, "Min", 4, 96, 20, 8);
    dlg.Add(DialogControl::Label, -1, "Mute", 4, 112, 24, 8);
    for (int column = 0; column < 4; ++column) {
        // Columns start at 34, 68, 102 and 136; the last label ends at 166, inside the width of
        // 170.
        int x = 34 + column * 34;
        dlg.Add(DialogControl::Label, -1, labels[column], x, 4, 30, 8);
        DialogControl& bar = dlg.Add(DialogControl::TrackBar, kIdVolumeMain + column, "", x, 16, 24, 88);
        bar.vertical = true;
        bar.rangeMax = 255;
        dlg.Add(DialogControl::CheckBox, kIdMuteMain + column, "", x + 6, 110, 12, 12);
    }
    return dlg;
}

void ZVolumeDialog::Read(DialogTemplate& dlg) {
    // With no mixer the controls stay as the template made them.
    if (!m_Mixer) return;
    for (int line = 0; line < 4; ++line) {
        int volume = 0, balance = 0;
        if (DialogControl* bar = dlg.Find(BarOfLine(line)); bar && m_Mixer->GetVolume(line, volume, balance)) {
            bar->rangeMin = 0;
            bar->rangeMax = 255;
            // The bar runs downwards with "Max" at the top, so the scale is flipped. Volume 65535
            // gives 255 - 255 = 0, 32768 gives 255 - 128 = 127, and 0 gives 255.
            bar->position = 255 - std::clamp(volume, 0, 65535) / 256;
        }
        bool mute = false;
        if (DialogControl* box = dlg.Find(BoxOfLine(line)); box && m_Mixer->GetMute(line, mute))
            box->checked = mute;
    }
}

int ZVolumeDialog::OnCommand(DialogTemplate& dlg, int id) {
    if (!m_Mixer) return -1;
    if (id >= kIdVolumeMain && id < kIdVolumeMain + 4) {
        // Moving one bar sets all four lines from their bars. The volume is read first only to
        // pass the balance back unchanged; a line that cannot be read is skipped.
        for (int line = 0; line < 4; ++line) {
            const DialogControl* bar = dlg.Find(BarOfLine(line));
            int volume = 0, balance = 0;
            if (!bar || !m_Mixer->GetVolume(line, volume, balance)) continue;
            // The reverse of Read, in steps of 256: position 127 gives 128 * 256 = 32768, and the
            // top gives 255 * 256 = 65280, not 65535. Read turns 65280 back into position 0, so
            // the bar does not drift.
            m_Mixer->SetVolume(line, (255 - std::clamp(bar->position, 0, 255)) * 256, balance);
        }
        // Once after the loop, since each store also writes the mixer file.
        m_Mixer->StoreVolumes();
    } else if (id >= kIdMuteMain && id < kIdMuteMain + 4) {
        for (int line = 0; line < 4; ++line)
            if (const DialogControl* box = dlg.Find(BoxOfLine(line))) m_Mixer->SetMute(line, box->checked);
        m_Mixer->StoreMutes();
    }
    // No command closes this dialog from here, as its changes have already been applied.
    return -1;
}

// --- text speed ---

DialogTemplate ZTextSpeedDialog::Template() {
    DialogTemplate dlg;
    dlg.captionCp932 = JP("文字の表示速度");
    dlg.width = 180;
    dlg.height = 70;
    dlg.Add(DialogControl::Label, -1, "Max", 8, 10, 20, 8);
    DialogControl& bar = dlg.Add(DialogControl::TrackBar, kIdSpeedBar, "", 30, 6, 120, 20);
    // The position is the setting itself, with no flip: "Max" stands at the left end, so 0 is the
    // fastest speed and kMaxTextSpeed the slowest.
    bar.rangeMax = ZGameConfig::kMaxTextSpeed;
    bar.tickEvery = 2;
    dlg.Add(DialogControl::Label, -1, "Min", 154, 10, 20, 8);
    AddOkCancel(dlg, 46);
    return dlg;
}

void ZTextSpeedDialog::OnInit(DialogTemplate& dlg) {
    if (DialogControl* bar = dlg.Find(kIdSpeedBar)) {
        bar->rangeMin = 0;
        bar->rangeMax = ZGameConfig::kMaxTextSpeed;
        bar->tickEvery = 2;
        // A track bar keeps its position within its range.
        bar->position = std::clamp(m_Config.m_TextSpeed, 0, ZGameConfig::kMaxTextSpeed);
    }
}

int ZTextSpeedDialog::OnCommand(DialogTemplate& dlg, int id) {
    // The configuration is written only here, so Cancel needs nothing undone.
    if (id == kIdDialogOk) {
        if (const DialogControl* bar = dlg.Find(kIdSpeedBar))
            m_Config.m_TextSpeed = std::clamp(bar->position, 0, ZGameConfig::kMaxTextSpeed);
        return 1;
    }
    return id == kIdDialogCancel ? kClosed : -1;
}

// --- CD drive ---

DialogTemplate ZCdDriveDialog::Template() {
    DialogTemplate dlg;
    dlg.captionCp932 = JP("CDの再生ドライブ");
    dlg.width = 150;
    dlg.height = 60;
    dlg.Add(DialogControl::DropDown, kIdDriveList, "", 10, 10, 130, 60);
    AddOkCancel(dlg, 38);
    return dlg;
}

void ZCdDriveDialog::OnInit(DialogTemplate& dlg) {
    DialogControl* list = dlg.Find(kIdDriveList);
    if (!list) return;
    list->itemsCp932 = {JP("デフォルト")};
    // m_Values runs parallel to the list's items: entry i is what choosing item i stores, "" for
    // the default. Add to both together or the choices shift.
    m_Values = {""};
    std::vector<char> drives = g_CdDrives ? g_CdDrives() : std::vector<char>();
    // Going through the alphabet instead of the lister's result sorts the drives, drops repeats
    // and passes over anything but a lower-case letter: {'e', 'd', 'd'} gives D, then E.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (std::find(drives.begin(), drives.end(), letter) == drives.end()) continue;
        list->itemsCp932.push_back(std::string(1, static_cast<char>(letter - 'a' + 'A')) + JP(" ドライブ"));
        m_Values.emplace_back(1, letter);
    }
    // Stays on the default when the saved drive is not among those present; OK then replaces the
    // saved letter with "".
    list->selected = 0;
    for (std::size_t i = 0; i < m_Values.size(); ++i)
        if (m_Values[i] == m_Config.m_CDDrive) {
            list->selected = static_cast<int>(i);
            break;
        }
}

int ZCdDriveDialog::OnCommand(DialogTemplate& dlg, int id) {
    if (id == kIdDialogOk) {
        const DialogControl* list = dlg.Find(kIdDriveList);
        // With no valid selection the saved drive is kept, though the dialog still closes with 1.
        if (list && list->selected >= 0 && list->selected < static_cast<int>(m_Values.size()))
            m_Config.m_CDDrive = m_Values[static_cast<std::size_t>(list->selected)];
        return 1;
    }
    return id == kIdDialogCancel ? kClosed : -1;
}

// --- font ---

DialogTemplate ZFontDialog::Template() {
    DialogTemplate dlg;
    dlg.captionCp932 = JP("フォント設定");
    dlg.width = 230;
    dlg.height = 150;
    dlg.Add(DialogControl::Label, -1, JP("フォントの種類"), 8, 6, 100, 8);
    dlg.Add(DialogControl::ListBox, kIdFontList, "", 8, 18, 100, 108);
    DialogControl& preview = dlg.Add(DialogControl::Preview, kIdFontPreview, JP("あいう 漢字"), 114, 18, 108, 40);
    preview.facePixels = 28;
    AddOkCancel(dlg, 130);
    return dlg;
}

// Sets the face both in the state and on the control. OK stores the state's copy, so a name cut
// here is also cut in the configuration.
void ZFontDialog::SetPreview(DialogTemplate& dlg, const std::string& face) {
    m_State.previewFace = face.size() > kPreviewBytes ? cp932::Cut(face, kPreviewBytes) : face;
    if (DialogControl* preview = dlg.Find(kIdFontPreview)) preview->faceCp932 = m_State.previewFace;
}

void ZFontDialog::OnInit(DialogTemplate& dlg) {
    const bool isDefault = m_Config.m_TextFontIsDefault != 0;
    SetPreview(dlg, isDefault ? m_Config.m_DefaultFont : m_Config.m_TextFont);
    DialogControl* list = dlg.Find(kIdFontList);
    if (!list) return;
    list->itemsCp932 = {JP("デフォルト")};
    for (const std::string& face : m_Faces) {
        // Left out are the "@" faces, which are the vertical-writing variants on Windows, and some
        // old system faces. The names are compared exactly, including their case.
        if (face.empty() || face[0] == '@' || face == "System" || face == "Terminal" || face == "FixedSys" ||
            face == "Small Fonts")
            continue;
        list->itemsCp932.push_back(face);
    }
    // -1 remains when the saved face is not in the list, which OnCommand treats as a face of its
    // own and not as the default.
    list->selected = -1;
    if (isDefault) {
        list->selected = 0;
    } else {
        // The item only has to begin with the saved name, so a name that was cut still finds its
        // full face. The first such item wins: a saved "Abc" would pick "Abc Light" if that came
        // earlier.
        for (std::size_t i = 0; i < list->itemsCp932.size(); ++i)
            if (list->itemsCp932[i].compare(0, m_Config.m_TextFont.size(), m_Config.m_TextFont) == 0) {
                list->selected = static_cast<int>(i);
                break;
            }
    }
    m_State.selected = list->selected;
}

int ZFontDialog::OnCommand(DialogTemplate& dlg, int id) {
    DialogControl* list = dlg.Find(kIdFontList);
    if (id == kIdFontList && list) {
        m_State.selected = list->selected;
        // Item 0 shows a word and not a face name, so the preview takes the configured default
        // face.
        if (list->selected == 0) SetPreview(dlg, m_Config.m_DefaultFont);
        else if (list->selected > 0 && list->selected < static_cast<int>(list->itemsCp932.size()))
            SetPreview(dlg, list->itemsCp932[static_cast<std::size_t>(list->selected)]);
        return -1;
    }
    if (id == kIdDialogOk) {
        // Also true for -1: the preview still holds the saved face from OnInit, so OK without a
        // choice keeps that face.
        if (m_State.selected != 0) {
            m_Config.m_TextFont = m_State.previewFace;
            m_Config.m_TextFontIsDefault = 0;
        } else {
            m_Config.m_TextFontIsDefault = 1;
            // The default's name is copied as well, since RunFontDialog passes m_TextFont on
            // without looking at the flag.
            m_Config.m_TextFont = m_Config.m_DefaultFont;
        }
        return 1;
    }
    return id == kIdDialogCancel ? kClosed : -1;
}

// --- as the menu opens them ---

void RunVersionDialog() {
    RunDialog<ZVersionDialog>(g_System.Config.m_AboutText);
}

void RunVolumeDialog() {
    // Declared outside the call so that it lives until the dialog closes. Without a music channel
    // it stays null, and the dialog still opens but its bars and boxes change nothing.
    std::unique_ptr<MixerLines> lines;
    if (g_BgmChannel) lines = std::make_unique<MixerLines>(g_BgmChannel->Mixer());
    RunDialog<ZVolumeDialog>(lines.get());
}

void RunTextSpeedDialog() {
    RunDialog<ZTextSpeedDialog>(g_System.Config);
}

void RunCdDriveDialog() {
    RunDialog<ZCdDriveDialog>(g_System.Config);
}

void RunFontDialog() {
    // Kept between openings, but OnInit sets the preview face again each time, so a cancelled
    // choice does not come back.
    static ZFontDialogState state;
    // The message text takes the chosen face from its next letters on, not
    // only after a restart.
    if (RunDialog<ZFontDialog>(g_System.Config, vld::ListFontFaces(), state) == 1 &&
        !g_System.Config.m_TextFont.empty())
        FontSet().SetTextFont(g_System.Config.m_TextFont);
}
