// What the message window (.ztx) and the choice dialog (.zdg) share: the
// state record of a text window, the choice boxes of a page, the reading of
// the cell roles (#TFC) and of the window keys (#TXA, $TDF, #TBP, #TIF, #TIM,
// #TIP, $THC), and the services a text window asks of the cell animations,
// the buttons, the voice channel and the layer manager.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TextControl;
class ZCellControl;
class ZScriptFile;

// One choice of a choice page; choice i is served by button 100 + i.
struct ZChoiceRect {
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_Selectable = false;
};

// Cell roles of #TFC.
namespace cellrole {
constexpr int32_t kText = 1;
constexpr int32_t kIcon = 2;
constexpr int32_t kFirstControl = 3;
constexpr int32_t kFirstFunction = 10;
constexpr int32_t kFirstChoice = 100;
constexpr int32_t kFirstStaticString = 200;
}  // namespace cellrole

struct ZTextWindowState {
    int32_t m_AreaX = 0, m_AreaY = 0, m_AreaWidth = 0, m_AreaHeight = 0;
    int32_t m_TextCell = -1;      // id of the text cell
    int32_t m_DisplayState = -1;  // -1 idle, 0 typing, 1 timed wait, 2 click wait, 3 page wait, 4 scrolling, 5 choosing
    int32_t m_Counter = 0;        // ms left of a timed wait or of the auto wait
    int32_t m_AfterWait = 0;      // a timed wait returns to: 0 typing, 1 a scroll step, 2 scrolling after a pause
    int32_t m_LetterDelay = 0;
    int32_t m_ClickSkip = 0;
    int32_t m_LetterCount = 0;
    int32_t m_LineCount = 0;
    int32_t m_Y = 0;              // top of the current line within the area
    bool m_PageBreak = false;     // the line end after a page break is not counted
    int32_t m_VoiceStop = 1;
    bool m_VoiceOn = false;
    uint32_t m_HistoryColour = 0x00ADDEFF;
    std::vector<ZChoiceRect> m_Choices;
    int32_t m_OpenChoiceY = 0, m_OpenChoiceHeight = 0;  // height 0: no open choice
    bool m_OpenChoiceSelectable = false;
    int32_t m_IconCell = -1;      // id of the click-icon cell
    int32_t m_IconX = 0, m_IconY = 0;
    int32_t m_IconWidth = 0, m_IconHeight = 0;
    int32_t m_IconMode = 0;       // 1 at the fixed point, else after the last letter
    int32_t m_IconAnime[2] = {0, 1};  // click waits, page waits
    std::vector<int32_t> m_LineCgGroups;
    std::vector<int32_t> m_LineCellGroups;

    // Grows both lists to the line (new entries -1) and stores the groups.
    void SetLineGroups(int32_t line, int32_t cgGroup, int32_t cellGroup);
    // The stored group; -1 beyond the lists.
    int32_t LineCgGroup(int32_t line) const;
    int32_t LineCellGroup(int32_t line) const;
};

// Reads #TFC into the role list (one per draw number). A role above 0 given
// twice is logged and ends the reading there; a missing text role is logged
// when one is required.
void ReadTfcDefinition(ZScriptFile& definition, std::vector<int32_t>& roles, int32_t& textDrawNumber,
                       int32_t& iconDrawNumber, bool textRequired);
// Reads the window keys into the state, the text control (area, default tags)
// and the cell control (#TBP animations). A key with too few values ends the
// reading at that key.
void ReadTextWindowDefinition(ZScriptFile& definition, ZCellControl& cells, TextControl& text,
                              ZTextWindowState& state, bool history);

struct ZLetterStyle;
struct ZTextEvent;
class ZStaticStringList;

// The window's static strings: read from the definition, string role - 200
// drawing into the cell of that role (the role cells begin at firstCell).
void LoadWindowStaticStrings(ZScriptFile& definition, ZCellControl& cells, const std::vector<int32_t>& roles,
                             int firstCell, ZStaticStringList& strings);

// Choices of a page: a choice mark closes the open choice into the list and
// opens the next at the current line; a line end grows the open choice
// unless the next event begins another one.
void BeginWindowChoice(ZTextWindowState& state, const ZTextEvent& event);
void ExtendWindowChoice(ZTextWindowState& state, const TextControl& text, const ZTextEvent& event);
// One letter run of the current line: a new image and a new cell in the
// line's groups, just before the text cell (on top without one), placed in
// the area and clipped to it; the letter count grows.
void DrawWindowLetter(ZCellControl& cells, ZTextWindowState& state, const ZLetterStyle& style);

// A function or choice button a text window asks for: its number and whether
// it is a check button (else a push button).
struct ZWindowButton {
    int32_t m_Number = 0;
    bool m_Check = false;
};

// The services a text window uses beyond its own cells and text. The default
// object uses the cell control's animations and buttons (a window whose
// buttons are not active takes every left click as a click outside every
// button, -3, and a right click as a cancel, -2) and sends the layer requests
// to the engine's layer manager, the voices to the engine's voice channel.
// Tests install fakes.
class ZTextWindowHooks {
public:
    virtual ~ZTextWindowHooks() = default;

    // --- cell animations ---
    virtual void SetAnime(ZCellControl& cells, int32_t cell, int32_t id);
    virtual void SetAnimePos(ZCellControl& cells, int32_t cell, int32_t x, int32_t y);
    virtual void ResumeAnime(ZCellControl& cells, int32_t cell);

    // --- buttons ---
    // The button keys of the definition made into the buttons asked for and
    // attached to the cells whose role names them. outsideReport: a click
    // outside every button decides -3.
    virtual void LoadButtons(ZCellControl& cells, ZScriptFile& definition, const std::vector<ZWindowButton>& buttons,
                             const std::vector<int32_t>& roles, bool outsideReport);
    virtual void ActivateButtons(ZCellControl& cells);
    // This frame's decision: -1 nothing, a button number, -2 cancel, -3 outside.
    virtual int32_t DecidedValue(ZCellControl& cells);
    // The check or radio button whose on flag changed this frame, or -1.
    virtual int32_t ChangedButton(ZCellControl& cells);
    // The cell of a button, or -1 when the window has none of that number.
    virtual int32_t FindButton(ZCellControl& cells, int32_t button);
    virtual bool IsButtonOn(ZCellControl& cells, int32_t button);
    virtual void SetButtonOn(ZCellControl& cells, int32_t button, bool on);
    virtual void ShowButton(ZCellControl& cells, int32_t button, bool shown);
    // Button `button` made the box of a choice (enabled when selectable, shown,
    // returning); false when the window defines no such button.
    virtual bool SetChoiceButton(ZCellControl& cells, int32_t button, const ZChoiceRect& box);

    // --- voice ---
    virtual void PlayVoice(const std::string& fileName);
    virtual void StopVoice();
    virtual bool IsVoicePlaying();

    // --- layer manager and system ---
    virtual void StartLayerEffects();
    virtual void EndLayerEffects();
    virtual void HideSystemHideLayers();
    virtual void ShowHelp();
    virtual void ShowHomePage();
};

// The installed hooks (the default object when none or null is installed).
ZTextWindowHooks& TextWindowHooks();
void SetTextWindowHooks(ZTextWindowHooks* hooks);  // not owned
