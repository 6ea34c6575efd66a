// The main window's menu bar as a plain model: drop-down menus and commands
// with identifiers, grey and check states, and the commands the user chose.
// The SDL form draws it with Dear ImGui as a strip above the game picture in a
// window and as a hover bar over the picture in full screen; tests read and
// drive the model directly. Texts are CP932.
#pragma once
#include <string>
#include <vector>

namespace vld {

// The height of the menu bar's strip above the game picture in a window.
constexpr int kMenuStripHeight = 20;

struct MenuCommandItem {
    std::string textCp932;
    int id = 0;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
};

// One menu-bar entry: a drop-down menu (dropDown true, items below it) or a
// command on the bar itself (id, enabled and checked apply).
struct MenuBarEntry {
    std::string textCp932;
    bool dropDown = false;
    std::vector<MenuCommandItem> items;
    MenuCommandItem command;
};

class MenuBar {
public:
    void SetEntries(std::vector<MenuBarEntry> entries);
    const std::vector<MenuBarEntry>& Entries() const { return m_Entries; }
    bool HasEntries() const { return !m_Entries.empty(); }

    // Grey or enable, check or clear every item with this identifier (bar
    // commands too). False when no item has it.
    bool EnableItem(int id, bool enabled);
    bool CheckItem(int id, bool checked);
    // The first item with this identifier, or null.
    const MenuCommandItem* FindItem(int id) const;

    // The user chose an item. Greyed, unknown and separator items are ignored.
    void Choose(int id);
    // The chosen identifiers since the last call, in order.
    std::vector<int> TakeChosen();

    // The full-screen hover bar is on screen over the picture.
    void SetHoverShown(bool shown) { m_HoverShown = shown; }
    bool HoverShown() const { return m_HoverShown; }

    // Changes with every change of the entries or their states.
    unsigned Revision() const { return m_Revision; }

private:
    MenuCommandItem* Find(int id);

    std::vector<MenuBarEntry> m_Entries;
    std::vector<int> m_Chosen;
    bool m_HoverShown = false;
    unsigned m_Revision = 0;
};

// The main window's one menu bar.
MenuBar& MainMenuBar();

// A menu text as the desktop shows it: UTF-8, with the mnemonic marks gone
// ("&F" shows "F", "&&" shows "&").
std::string MenuLabelUtf8(const std::string& cp932);

}  // namespace vld
