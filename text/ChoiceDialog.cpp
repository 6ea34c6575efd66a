#include "text/ChoiceDialog.h"

#include "layer/ButtonLayer.h"
#include "layer/CellControl.h"
#include "layer/DirtyTiles.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "text/ZtxFile.h"

namespace {

// A page never holds this many events; the bound only guards the loop that
// draws the whole text.
constexpr int kMaxEvents = 1 << 20;

}  // namespace

ZZdgFile::~ZZdgFile() = default;

std::unique_ptr<ZLayerContent> MakeZdgFile() { return std::make_unique<ZZdgFile>(); }

void ZZdgFile::BuildButtons(std::vector<ZWindowButton>& buttons, const std::vector<int32_t>& roles) {
    // The same roles as a message window's, but every one a push button.
    ZZtxFile::BuildFunctionButtons(buttons, roles);
    for (ZWindowButton& b : buttons) b.m_Check = false;
}

void ZZdgFile::Load(const std::string& fileName) {
    if (!LoadDefinition(fileName)) return;
    ZCellControl& cells = *m_CellControl;
    int32_t textDrawNumber = -1, iconDrawNumber = -1;
    ReadTfcDefinition(m_File, m_Roles, textDrawNumber, iconDrawNumber, false);
    int first = -1;
    if (!m_Roles.empty()) {
        first = cells.AddCells(static_cast<int>(m_Roles.size()), 0);
        if (first >= 0 && textDrawNumber >= 0) m_State.m_TextCell = cells.GetCellId(first + textDrawNumber);
    }
    ReadTextWindowDefinition(m_File, cells, m_Text, m_State, false);
    BuildButtons(m_Buttons, m_Roles);
    // No outside report: a click beside every button does nothing here.
    TextWindowHooks().LoadButtons(cells, m_File, m_Buttons, m_Roles, false);
    LoadWindowStaticStrings(m_File, cells, m_Roles, first, m_StaticStrings);
}

void ZZdgFile::SetText(const std::string& text, bool alreadyRead) {
    if (!m_CellControl) return;
    m_Text.Clear();
    m_Text.SetText(text, alreadyRead, false);
    m_State.m_DisplayState = 0;
    m_State.m_OpenChoiceHeight = 0;
    for (int i = 0; i < kMaxEvents && m_State.m_DisplayState >= 0 && m_State.m_DisplayState != 5; ++i)
        ShowNextEvent();
    if (m_State.m_DisplayState == 0) m_State.m_DisplayState = -1;  // a page cut off without its end
    if (g_DirtyTiles) g_DirtyTiles->MarkAll();
}

void ZZdgFile::StartSelect() {
    if (m_CellControl) m_CellControl->ActivateButtons(true);
}

void ZZdgFile::StopSelect() {
    if (m_CellControl) m_CellControl->ActivateButtons(false);
}

bool ZZdgFile::IsBusy() {
    // A dialog without any button (or one that did not load) waits for nothing.
    const bool decided = m_CellControl && m_CellControl->ButtonState().m_Decided != -1;
    if (IsWaitingForButtons(m_CellControl)) return true;
    if (decided) m_Text.Clear();
    return false;
}

bool ZZdgFile::ShowNextEvent() {
    if (!m_CellControl) return true;
    m_Text.NextEvent();
    const ZTextEvent event = m_Text.CurrentEvent();
    const bool choicePage = m_Text.ParagraphStyle().m_ChoicePage;
    switch (event.m_Kind) {
    case ZTextEvent::kControl:
        // Waits, voices and effects do not act in a dialog.
        if (!choicePage) return true;
        if (event.m_Code == tagcode::kChoicePage) {
            BeginWindowChoice(m_State, event);
            _under_SelectStart();
        } else if (event.m_Code == tagcode::kChoice || event.m_Code == tagcode::kChoiceDisabled) {
            BeginWindowChoice(m_State, event);
        }
        return true;
    case ZTextEvent::kLetter:
        DrawWindowLetter(*m_CellControl, m_State, event.m_Style);
        return false;
    case ZTextEvent::kLineEnd:
    case ZTextEvent::kTextEnd:
        _under_LineEnd(event);
        return false;
    default:  // the final event, or nothing left on the page
        m_State.m_DisplayState = -1;
        return true;
    }
}

void ZZdgFile::_under_LineEnd(const ZTextEvent& event) {
    // Every line end moves down, so two breaks in a row leave an empty line.
    ExtendWindowChoice(m_State, m_Text, event);
    m_State.m_Y = ClampCoord(int64_t{m_State.m_Y} + event.m_LineHeight + event.m_LineFeed);
    ++m_State.m_LineCount;
    if (int64_t{m_Text.PeekEvent().m_LineHeight} + m_State.m_Y > m_State.m_AreaHeight)
        CErrorLog::WriteText(JP("行あふれした"));  // drawn on, clipped to the area
}

void ZZdgFile::_under_SelectStart() {
    ZTextWindowHooks& hooks = TextWindowHooks();
    for (std::size_t i = 0; i < m_State.m_Choices.size(); ++i) {
        const int32_t button = cellrole::kFirstChoice + static_cast<int32_t>(i);
        if (!hooks.SetChoiceButton(*m_CellControl, button, m_State.m_Choices[i]))
            CErrorLog::WriteText("ZZdgFile::_under_SelectStart()");
    }
    m_State.m_DisplayState = 5;
}
