/*
 * Keeps the menu bar's entries and a queue of chosen commands. Whoever shows the bar reports a
 * click through Choose, and the program collects the identifiers with TakeChosen. Changes to the
 * entries raise m_Revision.
 */
#include "platform/MenuBar.h"

#include "platform/Encoding.h"

namespace vld {

void MenuBar::SetEntries(std::vector<MenuBarEntry> entries) {
    m_Entries = std::move(entries);
    ++m_Revision;
}

// Gives the first match in bar order; the pointer holds until SetEntries replaces the entries.
MenuCommandItem* MenuBar::Find(int id) {
    for (MenuBarEntry& e : m_Entries) {
        if (!e.dropDown && e.command.id == id) return &e.command;
        for (MenuCommandItem& item : e.items)
            if (!item.separator && item.id == id) return &item;
    }
    return nullptr;
}

const MenuCommandItem* MenuBar::FindItem(int id) const { return const_cast<MenuBar*>(this)->Find(id); }

// Sets one flag of every item with the identifier.
template <bool MenuCommandItem::*Flag>
static bool SetFlag(std::vector<MenuBarEntry>& entries, int id, bool on) {
    bool found = false;
    for (MenuBarEntry& e : entries) {
        if (!e.dropDown && e.command.id == id) {
            e.command.*Flag = on;
            found = true;
        }
        for (MenuCommandItem& item : e.items)
            if (!item.separator && item.id == id) {
                item.*Flag = on;
                found = true;
            }
    }
    return found;
}

bool MenuBar::EnableItem(int id, bool enabled) {
    bool found = SetFlag<&MenuCommandItem::enabled>(m_Entries, id, enabled);
    // Counts up even when the flag already had this value.
    if (found) ++m_Revision;
    return found;
}

bool MenuBar::CheckItem(int id, bool checked) {
    bool found = SetFlag<&MenuCommandItem::checked>(m_Entries, id, checked);
    if (found) ++m_Revision;
    return found;
}

void MenuBar::Choose(int id) {
    const MenuCommandItem* item = FindItem(id);
    // Unknown and disabled items are dropped; repeated choices stay in the queue, in order.
    if (item && item->enabled) m_Chosen.push_back(id);
}

std::vector<int> MenuBar::TakeChosen() {
    std::vector<int> chosen;
    // Swapping empties the queue, so each choice is handed out once.
    chosen.swap(m_Chosen);
    return chosen;
}

MenuBar& MainMenuBar() {
    static MenuBar bar;
    return bar;
}

std::string MenuLabelUtf8(const std::string& cp932) {
    // In UTF-8 an ASCII byte is never part of a longer letter.
    std::string utf8 = Cp932ToUtf8(cp932), out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '&') {
            // A doubled ampersand stays as one, a single one is dropped and the next letter kept:
            // "&File" gives "File", "A && B" gives "A & B", and a lone one at the end vanishes.
            if (i + 1 < utf8.size() && utf8[i + 1] == '&') out += '&';
            if (i + 1 < utf8.size()) ++i;
            else continue;
            if (utf8[i] == '&') continue;
        }
        out += utf8[i];
    }
    return out;
}

}  // namespace vld
