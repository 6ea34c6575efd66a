/*
 * Draws short marked-up texts as letter cells placed before each string's own cell, and keeps them
 * current. The setters only store; a redraw expands the text and compares the result with the last
 * expansion to choose between leaving the letters, moving them and building them anew. The list
 * grows on demand and hands its cell control to its strings. The layer loads a definition into the
 * list, gives the strings their cells and then draws them.
 */
#include "text/StaticText.h"

#include <algorithm>

#include "core/Log.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"

void ZStaticString::Init() {
    m_Cell = -1;
    m_Text.clear();
    m_X = m_Y = 0;
    m_DrawnX = m_DrawnY = 0;
    m_Width = m_Height = 0;
    m_Shown = true;
    m_TextControl = TextControl();
    // The area is the whole screen, so a text too wide for it wraps and Redraw draws just its
    // first line. The false keeps the shared text history from being told of this area.
    m_TextControl.SetTextArea(0, 0, g_System.ScreenWidth, g_System.ScreenHeight, false);
    m_Expansion.clear();
    m_PreviousExpansion.clear();
    m_TextChanged = false;
    m_CgGroup = m_CellGroup = -1;
    m_CellControl = nullptr;
}

void ZStaticString::SetText(const std::string& text) {
    m_Text = text;
    m_Expansion.clear();
    m_PreviousExpansion.clear();
    m_TextChanged = true;
}

void ZStaticString::SetPosition(int32_t x, int32_t y) {
    m_X = ClampCoord(x);
    m_Y = ClampCoord(y);
}

void ZStaticString::GetSize(int32_t* width, int32_t* height) const {
    if (width) *width = m_Width;
    if (height) *height = m_Height;
}

void ZStaticString::ReleaseCells() {
    if (!m_CellControl || m_CgGroup < 0) return;
    m_CellControl->RemoveCellGroup(m_CellGroup);
    m_CellControl->RemoveCgGroup(m_CgGroup);
    m_CgGroup = m_CellGroup = -1;
}

void ZStaticString::Redraw() {
    if (!m_CellControl || m_Cell == -1) return;
    ZCellControl& cells = *m_CellControl;
    if (!m_Shown) {
        // Releasing resets the group numbers to -1, so once the string is shown again the next
        // redraw builds its letters even if the expansion is unchanged.
        ReleaseCells();
        return;
    }
    m_PreviousExpansion = m_Expansion;
    m_Expansion = TextControl::ExpandText(m_Text);
    const bool changed = m_TextChanged;
    m_TextChanged = false;
    if (m_CgGroup >= 0 && !changed && m_Expansion == m_PreviousExpansion) {
        if (m_X != m_DrawnX || m_Y != m_DrawnY) {
            // MoveGroup gets the distance from where the letters stand now: drawn at x 100 and
            // since set to 130, they move by 30.
            cells.MoveGroup(m_CellGroup, m_X - m_DrawnX, m_Y - m_DrawnY);
            m_DrawnX = m_X, m_DrawnY = m_Y;
        }
        return;
    }
    ReleaseCells();
    if (m_Text.empty()) return;

    m_CgGroup = cells.NewCgGroup();
    m_CellGroup = cells.NewCellGroup();
    // The raw text is passed, not m_Expansion, because SetText expands it itself; a value that
    // held a { would otherwise be expanded a second time.
    m_TextControl.SetText(m_Text, false, false);
    m_Width = m_Height = 0;
    for (const ZTextEvent& event : m_TextControl.Page()) {
        if (event.m_Kind == ZTextEvent::kLineEnd || event.m_Kind == ZTextEvent::kTextEnd ||
            event.m_Kind == ZTextEvent::kFinal)
            break;
        const ZLetterStyle& style = event.m_Style;
        m_Width = std::max<int32_t>(m_Width, ClampCoord(int64_t{style.m_X} + event.m_Width));
        m_Height = std::max<int32_t>(m_Height, ClampCoord(int64_t{style.m_Y} + event.m_Height));
        if (event.m_Kind != ZTextEvent::kLetter) continue;
        const int cg = cells.AddCgs(1, m_CgGroup);
        if (cg < 0) continue;
        // The letters go just before the string's own cell; a cell that is
        // gone (or a refused insert) leaves the letter undrawn.
        const int at = cells.FindCellById(m_Cell);
        // The new cell takes index at and pushes the string's own cell up by one. That is why the
        // own cell is looked up by id again for each letter, and why the letters end up in text
        // order.
        if (at < 0 || cells.DrawInsert(at, 1, m_CellGroup) == 0) continue;
        cells.MakeTextCg(cg, style);
        cells.SetCellCgPos(at, cg, ClampCoord(int64_t{m_X} + style.m_X), ClampCoord(int64_t{m_Y} + style.m_Y));
    }
    m_DrawnX = m_X, m_DrawnY = m_Y;
    m_TextControl.Clear();
}

// ---- the list ----------------------------------------------------------------

void ZStaticStringList::Attach(ZCellControl* control) {
    m_CellControl = control;
    m_Strings.clear();
}

bool ZStaticStringList::EnsureIndex(int i) {
    if (i < 0 || i >= kMaxStrings) {
        LogError("%s %d", JP("静的文字列の番号が範囲外です:").c_str(), i);
        return false;
    }
    if (i >= Count()) m_Strings.resize(static_cast<size_t>(i) + 1);
    // Growing the vector may move the strings, so a pointer from Get must not be kept across this
    // call.
    m_Strings[static_cast<size_t>(i)].m_CellControl = m_CellControl;
    return true;
}

void ZStaticStringList::SetDrawNumber(int i, int32_t cellId) {
    if (EnsureIndex(i)) m_Strings[static_cast<size_t>(i)].m_Cell = cellId;
}

void ZStaticStringList::SetText(int i, const std::string& text) {
    if (EnsureIndex(i)) m_Strings[static_cast<size_t>(i)].SetText(text);
}

void ZStaticStringList::SetPosition(int i, int32_t x, int32_t y) {
    if (EnsureIndex(i)) m_Strings[static_cast<size_t>(i)].SetPosition(x, y);
}

void ZStaticStringList::SetHidden(int i, int shown) {
    if (EnsureIndex(i)) m_Strings[static_cast<size_t>(i)].SetShown(shown != 0);
}

void ZStaticStringList::GetSize(int i, int32_t* width, int32_t* height) {
    if (EnsureIndex(i)) m_Strings[static_cast<size_t>(i)].GetSize(width, height);
}

void ZStaticStringList::RedrawAll() {
    for (ZStaticString& s : m_Strings) s.Redraw();
}

void ZStaticStringList::AllocateDrawNumbers(int n) {
    if (!m_CellControl) return;
    for (int i = 0; i < n; ++i) {
        const int cell = m_CellControl->AddCells(1, 0);
        if (cell < 0) return;  // refused and logged by the control
        // The id is kept rather than the index, since inserting letters shifts the indices of
        // later cells.
        SetDrawNumber(i, m_CellControl->GetCellId(cell));
    }
}

namespace {
int32_t DefInt(int64_t fixedValue) {
    const int64_t v = fixed::IntPart(fixedValue);
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

void LoadStaticTextDefinition(ZScriptFile& definition, ZStaticStringList& list) {
    definition.SelectDefinition("$STT");
    std::string text;
    // Texts are numbered from 0 in the order listed. The position and hidden entries name a string
    // by number and, through EnsureIndex, create it with an empty text if it does not exist yet.
    for (int i = 0; definition.NextDefString(text, std::string()); ++i) list.SetText(i, text);
    definition.SelectDefinition("#STP");
    int64_t group[3];
    while (definition.ReadDefNumbers(group, 3) == 0) list.SetPosition(DefInt(group[0]), DefInt(group[1]), DefInt(group[2]));
    definition.SelectDefinition("#STH");
    int64_t hidden = 0;
    while (definition.NextDefNumber(hidden, 0)) list.SetHidden(DefInt(hidden), 0);
}

// ---- the static-text layer -----------------------------------------------------

void ZZstFile::Load(const std::string& fileName) {
    if (!m_CellControl) return;
    // No image keys: the layer's cells hold only letters.
    LogLoading(fileName);
    if (!m_File.Load(fileName)) {
        LogFileNotFound(fileName);
        return;
    }
    // The order matters: Attach sets the control that new strings receive, the definition settles
    // how many cells are needed, and Redraw draws nothing for a string without a cell id.
    m_Strings.Attach(m_CellControl);
    LoadStaticTextDefinition(m_File, m_Strings);
    m_Strings.AllocateDrawNumbers(m_Strings.Count());
    m_Strings.RedrawAll();
}

void ZZstFile::RedrawTexts() { m_Strings.RedrawAll(); }

void ZZstFile::SetTextString(int index, const std::string& text) {
    // Checked here because the list's own setter would grow the list for a number beyond its end.
    if (_under_Valid(index)) m_Strings.SetText(index, text);
}

void ZZstFile::SetTextPos(int index, int x, int y) {
    if (_under_Valid(index)) m_Strings.SetPosition(index, x, y);
}

void ZZstFile::SetTextHidden(int index, int shown) {
    if (_under_Valid(index)) m_Strings.SetHidden(index, shown);
}

void ZZstFile::GetTextSize(int index, int* width, int* height) {
    if (_under_Valid(index)) m_Strings.GetSize(index, width, height);
}

std::unique_ptr<ZLayerContent> MakeZstFile() { return std::make_unique<ZZstFile>(); }
