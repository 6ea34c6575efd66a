// The save/load screen's layout, read from its definition file (/Game.ZSV or
// any .zsv): titles, page, return, slot, OK and cancel buttons, slot origins,
// thumbnail, digits, date, texts, markers, confirmation boxes and fades. Every
// visible item is an animation id of the same file's animation scripts.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "layer/ButtonDef.h"

class ZCellControl;
class ZScriptFile;

struct ZZsvPoint {
    int x = 0, y = 0;
    bool operator==(const ZZsvPoint&) const = default;
};

struct ZZsvConfirm {
    int m_Left = 0, m_Top = 0, m_Width = 0, m_Height = 0;
    int m_Anime = -1;
    int m_DigitX = 0, m_DigitY = 0, m_DigitSpacing = 0, m_DigitBase = -1;
};

struct ZZsvDefinition {
    // At most 98 slots on a page: the slot files are S01..S98, and a page
    // whose last slot would be 99 or more is refused when it is opened. The
    // pages together may name more slots; their later pages are refused then.
    static constexpr int kMaxSlots = 98;

    std::array<std::string, 4> m_TitleFiles;
    ZButtonDefList m_PageButtons;
    int m_PageCount = 0;
    bool m_PageVertical = false;
    ZButtonDef m_ReturnButton;
    int m_FadeX = 0, m_FadeY = 0, m_LoadFadeAnime = -1, m_SaveFadeAnime = -1;
    int m_SlotsPerPage = 0;
    std::vector<ZZsvPoint> m_SlotOrigins;
    bool m_ColumnMajor = false;
    int m_Columns = 0, m_Rows = 0;
    int m_ThumbX = 0, m_ThumbY = 0, m_ThumbWidth = 0, m_ThumbHeight = 0;
    ZButtonDefList m_SlotButtons;
    int m_SlotPressedAnime = -1, m_SlotPressSound = -1;
    int m_EmptyPressedAnime = -1, m_EmptyPressSound = -1;
    int m_DigitX = 0, m_DigitY = 0, m_DigitSpacing = 0, m_DigitBase = -1;
    int m_LatestX = 0, m_LatestY = 0, m_LatestAnime = -1;
    int m_DateX = 0, m_DateY = 0, m_DateSpacing = 0, m_DateBase = -1;
    int m_DateSeparator = -1, m_TimeSeparator = -1;
    std::array<ZZsvPoint, 2> m_TextOrigins{};
    std::array<std::string, 2> m_TextTags;
    int m_EmptyX = 0, m_EmptyY = 0, m_EmptyAnime = -1;
    std::array<ZZsvConfirm, 4> m_Confirm{};
    std::array<ZButtonDef, 4> m_OkButtons, m_CancelButtons;
};

// Reads the keys in their fixed order into `def` (reset first). A group cut
// short, a missing required string or a layout beyond the slot limit is handed
// to the kit error log and ends the reading: later keys keep their reset
// values. Returns the key that ended the reading, "" when all were read.
std::string ReadSaveScreenDefinition(ZScriptFile& file, ZZsvDefinition& def, int screenWidth, int screenHeight);

// Keypad neighours of the return, page and slot buttons for a page, and the
// button options (cancel allowed, the page's button first for every direction).
void SetupSaveScreenNavigation(ZCellControl& control, const ZZsvDefinition& def, int page);
