// ZZtxFile: the message window, layer content of kind 3 (.ztx). The script
// hands it every message-text line (SetText, then StartSelect) and waits while
// it is busy. Each frame it reveals the page's display events letter by letter
// at the text speed, each letter becoming one image and one cell of the
// layer's cell control inserted just before the text cell; it waits at click
// and page waits, scrolls or starts a new page when a line does not fit, skips
// read text, advances by itself in auto mode, runs its function buttons and
// lets the reader browse the message history.
//
// Display states: -1 idle, 0 typing, 1 timed wait, 2 click wait, 3 page wait,
// 4 scrolling, 5 choosing. All counters are in milliseconds.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer/LayerContent.h"
#include "text/StaticText.h"
#include "text/TextControl.h"
#include "text/TextWindow.h"

class ZZtxFile final : public ZFileContent {
public:
    ZZtxFile() = default;
    ~ZZtxFile() override;

    void Load(const std::string& fileName) override;
    bool IsBusy() override { return m_State.m_DisplayState >= 0; }
    void Update() override;
    void StartSelect() override;
    void SetText(const std::string& text, bool alreadyRead) override;

    // The function and choice buttons the roles ask for, each number once in
    // draw-number order; 22, 23 and 33 are check buttons.
    static void BuildFunctionButtons(std::vector<ZWindowButton>& buttons, const std::vector<int32_t>& roles);
    // A control button's function (the menu command numbers); others do nothing.
    void RunFunction(int32_t role);
    // Takes the next display event and acts on it; true: stop taking events.
    bool ShowNextEvent();
    bool IsAdvanceRequested();
    void CheckClickSkip();
    void CheckReadSkip();
    // The text is done: the page is emptied, the letters stay on screen.
    void EndText();
    // Removes the page's letters and choices.
    void ClearPage();
    void HistoryBack();
    void HistoryLeave();
    void SyncToggleButtons();
    // i 0: the click-wait icon, 1: the page-wait icon.
    void ShowClickIcon(int32_t i);
    void HideClickIcon();

    const ZTextWindowState& State() const { return m_State; }
    ZTextWindowState& State() { return m_State; }
    const TextControl& Text() const { return m_Text; }
    const std::vector<int32_t>& Roles() const { return m_Roles; }
    const std::vector<ZWindowButton>& Buttons() const { return m_Buttons; }

private:
    void _under_SelectStart();
    void _under_BeginChoice(const ZTextEvent& event);
    void _under_ExtendChoice(const ZTextEvent& event);
    void _under_ShowLetter(const ZTextEvent& event, bool browsing);
    // A line end or text end; true when the event is held.
    bool _under_LineEnd(const ZTextEvent& event, bool browsing);
    void _under_TakeEvents();
    void _under_AutoWait();
    void _under_CopyVoiceStop();
    void _under_Typing();
    void _under_TimedWait();
    void _under_Wait(bool page);
    void _under_Scroll();
    void _under_Choosing();
    // The common steps after the history moved.
    void _under_AfterHistoryMove();

    ZStaticStringList m_StaticStrings;  // drawn into the cells of roles 200 and up
    TextControl m_Text;
    ZTextWindowState m_State;
    std::vector<int32_t> m_Roles;
    std::vector<ZWindowButton> m_Buttons;
    int32_t m_Decided = -1;  // the buttons' decision of this frame
};

std::unique_ptr<ZLayerContent> MakeZtxFile();

// The kind of the last display event a message window finished (shared by
// every window).
int32_t LastTextEventKind();
void SetLastTextEventKind(int32_t kind);
