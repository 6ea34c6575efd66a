/*
 * Builds the cells of a button layer from its definition file and answers scripts that wait for a
 * choice. Loading reads the entry list first, so that later keys can name buttons by number and
 * pictures by position, and then makes one cell per entry in list order. From then on the cell
 * control holds the live button state, and the script operations pass through to it, with a
 * neutral answer when there is no control. The draw list is kept because it tells picture cells
 * from button cells and holds the place where a picture plays.
 */
#include "layer/ButtonLayer.h"

#include <algorithm>
#include <cstdint>

#include "core/Log.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"

namespace {

// Cut to the int range instead of wrapped, so an oversized number in the file cannot turn into a
// small one that looks valid.
int IntOf(int64_t fixedValue) {
    return static_cast<int>(std::clamp<int64_t>(fixed::IntPart(fixedValue), INT32_MIN, INT32_MAX));
}

}  // namespace

std::unique_ptr<ZLayerContent> MakeZbtFile() { return std::make_unique<ZZbtFile>(); }

// #BFC has to come first: #BMS and #BMG look buttons up by the numbers it defined, and #BBP counts
// its entries. For #BFC values 10, -1, 20 the buttons get indexes 0 and 1, while the draw entries
// are 0 (button 0), 1 (picture) and 2 (button 1).
int ZZbtFile::LoadButtonDefinition(ZScriptFile& file, ZButtonDefList& buttons, std::vector<ZDrawRecord>& draws) {
    buttons.clear();
    draws.clear();
    int64_t value = 0;

    file.SelectDefinition("#BFC");
    while (file.NextDefNumber(value, 0)) {
        const int n = IntOf(value);
        // One cell per entry: a list longer than the cells a control can hold
        // could never be shown.
        if (static_cast<int>(draws.size()) >= ZCellControl::kMaxCells) {
            LogError(JP("定義行#BFC の項目が多すぎます.（上限：%d）").c_str(), ZCellControl::kMaxCells);
            return 1;
        }
        if (n >= 0) {
            // Numbers must be unique, because later keys and the script name a button by its
            // number alone.
            if (ZButtonDefList::FindButton(buttons, n) >= 0) {
                LogError(JP("定義行#BFC で、同じ値 %d のボタン番号を割り当てています.").c_str(), n);
                return 1;
            }
            ZButtonDef def;
            def.Reset();
            def.m_Number = n;
            def.m_Type = ZButtonDef::kPush;
            buttons.push_back(def);
            // The record keeps an index and not a pointer, since the button list may move its
            // storage while it grows.
            draws.push_back(ZDrawRecord{false, static_cast<int>(buttons.size()) - 1, -1, 0, 0});
        } else if (n == -1) {
            draws.push_back(ZDrawRecord{true, -1, -1, 0, 0});
        } else {
            LogError(JP("定義行#BFC で、不正な機能番号 %d を割り当てています.").c_str(), n);
            return 1;
        }
    }

    file.SelectDefinition("#BMS");
    while (file.NextDefNumber(value, 0)) {
        const int index = ZButtonDefList::FindButton(buttons, IntOf(value));
        // Covers both misses of FindButton: -1 for an unknown number and -2 for a negative one.
        if (index < 0) {
            LogErrorText(JP("定義行#BMS の「ボタン番号」が不正な値です."));
            return 1;
        }
        buttons[static_cast<size_t>(index)].m_Type = ZButtonDef::kCheck;
    }

    file.SelectDefinition("#BMG");
    for (;;) {
        int64_t pair[2];
        const int result = file.ReadDefNumbers(pair, 2);
        if (result < 0) return 1;  // a pair cut short ends the reading like any other error
        if (result > 0) break;
        const int index = ZButtonDefList::FindButton(buttons, IntOf(pair[0]));
        if (index < 0) {
            LogErrorText(JP("定義行#BMG の「ボタン番号」が不正な値です."));
            return 1;
        }
        // A button named in both #BMS and #BMG ends up as a radio button, because this pass runs
        // later.
        buttons[static_cast<size_t>(index)].m_Type = ZButtonDef::kRadio;
        buttons[static_cast<size_t>(index)].m_Group = IntOf(pair[1]);
    }

    file.SelectDefinition("#BBP");
    for (;;) {
        int64_t group[4];
        const int result = file.ReadDefNumbers(group, 4);
        if (result < 0) return 1;
        if (result > 0) break;
        const int d = IntOf(group[0]);
        if (d < 0 || d >= static_cast<int>(draws.size())) {
            LogErrorText(JP("定義行#BBP の「描画番号」が不正な値です."));
            return 1;
        }
        ZDrawRecord& draw = draws[static_cast<size_t>(d)];
        // The draw number counts all #BFC entries, buttons included: for the values 10, -1 the
        // picture is number 1, and number 0 is refused here.
        if (!draw.m_IsPicture) {
            LogErrorText(JP("定義行#BBP の「描画番号」でボタンの描画番号を指定しています."));
            return 1;
        }
        draw.m_AnimeId = IntOf(group[1]);
        draw.m_X = ClampCoord(IntOf(group[2]));
        draw.m_Y = ClampCoord(IntOf(group[3]));
    }
    return 0;
}

void ZZbtFile::Load(const std::string& fileName) {
    if (!LoadDefinition(fileName)) return;
    ZCellControl& cells = *m_CellControl;
    ZButtonDefList buttons;
    // An error ends the reading, but what was read is still shown.
    LoadButtonDefinition(m_File, buttons, m_DrawList);
    ZButtonOption options;
    ZCellControl::LoadButtonDefinitions(m_File, buttons, options);
    cells.SetButtonOption(options);
    cells.LoadButtonSounds(m_File);
    if (m_DrawList.empty()) return;
    const int first = cells.AddCells(static_cast<int>(m_DrawList.size()), 0);
    if (first < 0) return;
    for (size_t i = 0; i < m_DrawList.size(); ++i) {
        const ZDrawRecord& draw = m_DrawList[i];
        const int cell = first + static_cast<int>(i);
        if (draw.m_IsPicture) {
            // SetAnime must go first, as it makes the player without which the next two calls do
            // nothing. A picture that #BBP did not name has animation -1, gets no player and stays
            // empty.
            cells.SetAnime(cell, draw.m_AnimeId);
            cells.SetAnimePos(cell, draw.m_X, draw.m_Y);
            cells.ResumeAnime(cell);
        } else {
            // The index in the draw record can be used only inside Load, as the list it points
            // into is a local here.
            cells.SetButton(cell, &buttons[static_cast<size_t>(draw.m_ButtonIndex)]);
        }
    }
}

bool IsWaitingForButtons(ZCellControl* cells) {
    if (!cells) return false;
    // -1 alone means no choice yet; the codes for cancel and outside count as choices and reach
    // LastSelect unchanged.
    const int chosen = cells->ButtonState().m_Decided;
    // A layer that nobody waits on, or one without buttons, must not hold
    // the script.
    if (chosen == -1) return cells->AreButtonsActive();
    g_System.LastSelect = chosen;
    cells->ActivateButtons(false);
    return false;
}

bool ZButtonContent::IsBusy() { return IsWaitingForButtons(m_CellControl); }

void ZButtonContent::StartSelect() {
    if (m_CellControl) m_CellControl->ActivateButtons(true);
}

void ZButtonContent::StopSelect() {
    if (m_CellControl) m_CellControl->ActivateButtons(false);
}

void ZButtonContent::EnableButton(int button, int enabled) {
    if (m_CellControl) m_CellControl->EnableButton(button, enabled != 0);
}
void ZButtonContent::ShowButton(int button, int shown) {
    if (m_CellControl) m_CellControl->ShowButton(button, shown != 0);
}
void ZButtonContent::SetButtonReturn(int button, int returns) {
    if (m_CellControl) m_CellControl->SetButtonReturn(button, returns != 0);
}
int ZButtonContent::GetFocusButton() { return m_CellControl ? m_CellControl->ButtonState().m_Hover : -1; }

void ZZbtFile::SetButtonOn(int button, int on) {
    if (m_CellControl) m_CellControl->SetButtonOn(button, on != 0);
}
void ZZbtFile::SetButtonPos(int button, int x, int y) {
    if (m_CellControl) m_CellControl->SetButtonPos(button, x, y);
}
bool ZZbtFile::IsButtonOn(int button) { return m_CellControl && m_CellControl->IsButtonOn(button); }
int ZZbtFile::GetGroupOnButton(int group) { return m_CellControl ? m_CellControl->GetGroupOnButton(group) : -1; }
int ZZbtFile::GetGroupChangedButton(int group) {
    return m_CellControl ? m_CellControl->GetGroupChangedButton(group) : -1;
}
// Unlike IsBusy, this only looks: LastSelect and the button input stay as they are.
int ZZbtFile::GetSelectedButton() { return m_CellControl ? m_CellControl->ButtonState().m_Decided : -1; }
int ZZbtFile::GetChangedButton() { return m_CellControl ? m_CellControl->ButtonState().m_Changed : -1; }

void ZZbtFile::PlayDrawAnime(int cell, int id) {
    if (!m_CellControl) return;
    // Tested against the draw list because the control would answer a number past its end by
    // adding cells.
    if (cell < 0 || cell >= static_cast<int>(m_DrawList.size())) {
        LogError(JP("描画番号が範囲外です.（描画番号：%d）").c_str(), cell);
        return;
    }
    const ZDrawRecord& draw = m_DrawList[static_cast<size_t>(cell)];
    if (!draw.m_IsPicture) {
        LogError(JP("アニメ用でない描画番号にアニメ・パターンをセットしようとしています.（描画番号：%d）").c_str(), cell);
        return;
    }
    m_CellControl->SetAnime(cell, id);
    // A negative id deletes the player together with its offsets, so a player made later needs the
    // position from the draw record again.
    m_CellControl->SetAnimePos(cell, draw.m_X, draw.m_Y);
    m_CellControl->ResumeAnime(cell);
}
