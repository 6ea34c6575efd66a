/*
 * Reads the game's menu description into a flat list of texts and command numbers, builds the menu
 * bar from it and carries out the chosen commands. Read fills the list and the table of defined
 * numbers, which EnableItem and CheckItem consult before they touch the bar. Build gives an item
 * the identifier kMenuIdBase plus its number, and RunMenuCommand expects the number with that base
 * taken off again. Commands mostly end in a request to g_System or in a dialog.
 */
#include "core/GameMenu.h"

#include "core/OptionDialogs.h"
#include "core/System.h"
#include "platform/App.h"
#include "platform/Dialog.h"
#include "platform/Encoding.h"
#include "platform/MenuBar.h"
#include "script/ScriptFile.h"

bool ZGameMenu::Load(const std::string& fileName) {
    m_Defined.fill(false);
    m_Items.clear();
    ZScriptFile file;
    if (!file.Load(fileName.empty() ? ":Default.zmn" : fileName, -1)) return false;
    Read(file);
    return true;
}

// Texts and numbers are paired by position: the third $MNS text gets the third #MNF number. A
// separator "." takes up a number as well, so leaving its place out would shift the numbers after
// it. Texts beyond the last number keep 0, which no command uses; surplus numbers are ignored.
void ZGameMenu::Read(ZScriptFile& file) {
    m_Defined.fill(false);
    m_Items.clear();
    file.SelectDefinition("$MNS");
    std::string text;
    while (file.NextDefString(text, "")) m_Items.push_back({text, 0});
    file.SelectDefinition("#MNF");
    int64_t value = 0;
    for (Item& item : m_Items) {
        if (!file.NextDefNumber(value, 0)) break;
        // Numbers far outside int still give a number that no item defines.
        int64_t whole = value / 100000000;
        item.number = whole < -1000000 || whole > 1000000 ? 0 : static_cast<int>(whole);
        // Numbers outside 1 to 99 stay on the item but are not marked, which also keeps the index
        // inside the table of 100.
        if (item.number >= 1 && item.number <= 99) m_Defined[static_cast<std::size_t>(item.number)] = true;
    }
}

void ZGameMenu::Build() const { Build(vld::MainMenuBar()); }

// A leading dot puts a text into the menu of the latest bar entry. The list "Game", ".Save", ".",
// ".Quit" gives one entry, Game, holding Save, a separator and Quit.
void ZGameMenu::Build(vld::MenuBar& bar) const {
    std::vector<vld::MenuBarEntry> entries;
    for (const Item& item : m_Items) {
        if (!item.text.empty() && item.text[0] == '.') {
            // Dot texts before the first bar entry belong to no menu.
            if (entries.empty()) continue;
            vld::MenuBarEntry& owner = entries.back();
            vld::MenuCommandItem command;
            if (item.text == ".") {
                command.separator = true;
            } else {
                command.textCp932 = item.text.substr(1);
                command.id = kMenuIdBase + item.number;
            }
            owner.items.push_back(std::move(command));
            owner.dropDown = true;
            continue;
        }
        // The bar entry carries a command of its own besides its items; dropDown is set above once
        // a dot text follows it.
        vld::MenuBarEntry entry;
        entry.textCp932 = item.text;
        entry.command.textCp932 = item.text;
        entry.command.id = kMenuIdBase + item.number;
        entries.push_back(std::move(entry));
    }
    bar.SetEntries(std::move(entries));
}

void ZGameMenu::EnableItem(int number, bool enabled) const {
    if (IsDefined(number)) vld::MainMenuBar().EnableItem(kMenuIdBase + number, enabled);
}

void ZGameMenu::CheckItem(int number, bool checked) const {
    if (IsDefined(number)) vld::MainMenuBar().CheckItem(kMenuIdBase + number, checked);
}

// Marks are sent to the bar only after a flip, and asking uses the flip up, even when the menu
// defines no such item.
void UpdateMenuFlagMarks(ZGameConfig& config, const ZGameMenu& menu) {
    if (config.SkipReadChanged()) menu.CheckItem(33, config.SkipRead);
    if (config.AutoModeChanged()) menu.CheckItem(37, config.AutoMode);
}

const std::string& SystemVersionText() {
    static const std::string text = "Velandra\nVelandra player for Linux\nhttps://velandra.example.org/";
    return text;
}

void RunMenuCommand(int number) {
    ZSystem& sys = g_System;
    switch (number) {
    case 11: sys.RequestLoad(); break;
    case 12: sys.RequestSave(); break;
    case 13: sys.RequestQuickLoad(); break;
    case 14: sys.RequestQuickSave(); break;
    case 15:
        // A result of 0 means that quitting may go ahead; with any other the window stays open.
        if (sys.ConfirmQuit() == 0)
            if (CAppWindowBase* app = CAppManager::GetMainApp()) app->Close(true);
        break;
    case 21: sys.ToggleScreenMode(); break;
    case 22: sys.RequestWindowMode(); break;
    case 23: sys.RequestFullScreen(); break;
    case 24: sys.RequestHideLayers(); break;
    case 31: RunTextSpeedDialog(); break;
    case 32: RunFontDialog(); break;
    case 33: sys.ToggleSkipRead(); break;
    case 34: sys.RequestFastForward(); break;
    case 35: sys.RequestHistoryBack(); break;
    case 36: sys.RequestOption36(); break;
    case 41: RunVolumeDialog(); break;
    case 42: RunCdDriveDialog(); break;
    case 43:
        // Only the choice to be saved is flipped. CDUseActive keeps the value from start-up, which
        // is why the message speaks of a restart.
        sys.Config.CDUseChosen = !sys.Config.CDUseChosen;
        // Set directly: the mark needs no definition.
        vld::MainMenuBar().CheckItem(kMenuIdBase + 43, sys.Config.CDUseChosen);
        vld::ShowMessageOk(JP("このオプションは再起動後に有効です."), JP("警告"));
        break;
    case 51: sys.Paths.OpenHelp(); break;
    case 52: sys.Paths.OpenHomePage(); break;
    case 53: RunVersionDialog(); break;
    case 54: vld::ShowMessageOk(SystemVersionText(), JP("システムバージョン")); break;
    default: break;
    }
}
