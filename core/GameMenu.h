// ZGameMenu: the menu bar that the game describes in its menu file (a line
// file: $MNS texts, #MNF command numbers), or the built-in default menu. Item
// identifiers are 50000 + the command number; a chosen item runs the command
// of its number (RunMenuCommand).
#pragma once
#include <array>
#include <string>
#include <vector>

namespace vld {
class MenuBar;
}
class ZGameConfig;
class ZScriptFile;

constexpr int kMenuIdBase = 50000;

class ZGameMenu {
public:
    struct Item {
        std::string text;
        int number = 0;
    };

    // Reads the model; "" loads ":Default.zmn". A file that cannot be loaded
    // leaves an empty model (false).
    bool Load(const std::string& fileName);
    // Reads the model from a loaded line file.
    void Read(ZScriptFile& file);
    // Builds the main window's menu bar (or the given one) from the model.
    void Build() const;
    void Build(vld::MenuBar& bar) const;
    // Grey or enable, check or clear the item of a number the menu file
    // defines; other numbers are left alone.
    void EnableItem(int number, bool enabled) const;
    void CheckItem(int number, bool checked) const;

    bool IsDefined(int number) const { return number >= 1 && number <= 99 && m_Defined[static_cast<std::size_t>(number)]; }
    const std::array<bool, 100>& Defined() const { return m_Defined; }
    const std::vector<Item>& Items() const { return m_Items; }

private:
    std::array<bool, 100> m_Defined{};
    std::vector<Item> m_Items;
};

// Carries out the command of a menu number (identifier - 50000): a request of
// the system, an option dialog or a message box. Unknown numbers do nothing.
void RunMenuCommand(int number);

// Follows SkipRead and AutoMode with the check marks of items 33 and 37 when
// they changed since they were last seen.
void UpdateMenuFlagMarks(ZGameConfig& config, const ZGameMenu& menu);

// The three lines of the system version box.
const std::string& SystemVersionText();
