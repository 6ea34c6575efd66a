// Buttons of a cell control: definitions read from the button keys, the
// button cells and their looks, and the per-frame input step (focus by mouse
// or keypad direction, press, cancel, the decided value).
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/Input.h"
#include "core/Log.h"
#include "layer/AnimePlayer.h"
#include "layer/ButtonDef.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"

namespace {

// Called by LoadButtonSounds when a control has no sound object yet. A null maker leaves such a
// control silent.
ZButtonSoundMaker g_ButtonSoundMaker = &MakeEffectSetButtonSounds;

// Script numbers are fixed point. The integer part is clamped to the int range, so a huge value
// becomes INT32_MAX instead of wrapping to some other button number.
int ToInt(int64_t fixedValue) {
    return static_cast<int>(std::clamp<int64_t>(fixed::IntPart(fixedValue), INT32_MIN, INT32_MAX));
}

// Neighbours by keypad direction: up, down, left, right, then the diagonals
// up-left, down-left, up-right, down-right.
constexpr int kNeighbourOrder[8] = {8, 2, 4, 6, 7, 1, 9, 3};

// Directions without a value become -1, so four values set up, down, left and right and clear the
// diagonals. Entries 0 and 5 are left alone.
void SetNeighbours(std::array<int, 10>& to, const int* values, int count) {
    for (int k = 0; k < 8; ++k) to[static_cast<size_t>(kNeighbourOrder[k])] = k < count ? values[k] : -1;
}

// What a negative button number of a key does.
enum class ZNegative { kError, kSkip, kStartButtons };

// The count in values includes the button number in v[0]. That number has already been resolved to
// b when apply runs, so the functions read from v[1] on.
struct ZButtonKey {
    const char* key;
    int values;
    ZNegative negative;
    void (*apply)(ZButtonDef& b, const int* v);
};

// Keys are applied in table order, not in file order, so a later row wins where two write the same
// fields. A button with both #BNP and #BSP ends up with the seven animations of #BSP, and #BNE
// replaces the neighbours of #BNF.
const ZButtonKey kButtonKeys[] = {
    {"#BPS", 3, ZNegative::kError, [](ZButtonDef& b, const int* v) { b.m_X = v[1], b.m_Y = v[2]; }},
    {"#BAB", 3, ZNegative::kError,
     [](ZButtonDef& b, const int* v) {
         b.m_AreaKind = ZButtonDef::kAreaBox;
         b.m_AreaWidth = v[1], b.m_AreaHeight = v[2];
     }},
    {"#BAG", 2, ZNegative::kError,
     [](ZButtonDef& b, const int* v) { b.m_AreaKind = ZButtonDef::kAreaImageSize, b.m_AreaImage = v[1]; }},
    {"#BAR", 2, ZNegative::kError,
     [](ZButtonDef& b, const int* v) { b.m_AreaKind = ZButtonDef::kAreaImageShape, b.m_AreaImage = v[1]; }},
    {"#BNP", 5, ZNegative::kError, [](ZButtonDef& b, const int* v) { std::copy(v + 1, v + 5, b.m_Anime.begin()); }},
    {"#BSP", 8, ZNegative::kError, [](ZButtonDef& b, const int* v) { std::copy(v + 1, v + 8, b.m_Anime.begin()); }},
    {"#BNS", 3, ZNegative::kError, [](ZButtonDef& b, const int* v) { std::copy(v + 1, v + 3, b.m_Sounds.begin()); }},
    {"#BSS", 5, ZNegative::kError, [](ZButtonDef& b, const int* v) { std::copy(v + 1, v + 5, b.m_Sounds.begin()); }},
    {"#BDO", 1, ZNegative::kError, [](ZButtonDef& b, const int*) { b.m_On = true; }},
    {"#BDD", 1, ZNegative::kError, [](ZButtonDef& b, const int*) { b.m_Enabled = false; }},
    {"#BDH", 1, ZNegative::kError, [](ZButtonDef& b, const int*) { b.m_Shown = false; }},
    {"#BDR", 1, ZNegative::kSkip, [](ZButtonDef& b, const int*) { b.m_Returns = false; }},
    {"#BTR", 2, ZNegative::kError, [](ZButtonDef& b, const int* v) { b.m_ClipMode = v[1]; }},
    {"#BNF", 5, ZNegative::kStartButtons, [](ZButtonDef& b, const int* v) { SetNeighbours(b.m_Neighbours, v + 1, 4); }},
    {"#BNE", 9, ZNegative::kStartButtons, [](ZButtonDef& b, const int* v) { SetNeighbours(b.m_Neighbours, v + 1, 8); }},
    {"#BDM", 3, ZNegative::kError, [](ZButtonDef& b, const int* v) { b.m_MouseX = v[1], b.m_MouseY = v[2]; }},
};
// The largest count in the table, that of #BNE. It sizes the buffers in LoadButtonDefinitions, so
// a key with more values needs it raised.
constexpr int kMaxKeyValues = 9;

}  // namespace

// ---------------------------------------------------------------- records

void ZButtonDef::Reset() { *this = ZButtonDef{}; }

// 0 is a usable animation, sound slot and button number, so "none" has to be -1.
ZButtonDef::ZButtonDef() {
    m_Anime.fill(-1);
    m_Sounds.fill(-1);
    m_Neighbours.fill(-1);
}

// Returns an index into the list, not a cell: -2 for a negative number, -1 for one that is not in
// the list. With duplicates the first entry is found.
int ZButtonDefList::FindButton(const ZButtonDefList& list, int n) {
    if (n < 0) return -2;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].m_Number == n) return static_cast<int>(i);
    return -1;
}

void ZButtonOption::Reset() {
    m_StartButtons.fill(-1);
    m_CancelOn = m_OutsideOn = false;
    m_CancelSound = m_OutsideSound = -1;
}

// m_Decided holds a button number, or -1 for nothing, -2 for cancel and -3 for a click outside the
// buttons.
void ZButtonState::Reset() { m_Hover = m_Decided = m_Changed = -1; }

// A control that already has its sound object keeps it; the new maker serves later first loads.
void SetButtonSoundMaker(ZButtonSoundMaker maker) { g_ButtonSoundMaker = maker; }
ZButtonSoundMaker ButtonSoundMaker() { return g_ButtonSoundMaker; }

// ---------------------------------------------------------------- definitions

int ZCellControl::LoadButtonDefinitions(ZScriptFile& file, ZButtonDefList& list, ZButtonOption& options) {
    // The options start afresh, but the list does not: it must already hold the buttons, as the
    // keys below only change existing entries.
    options.Reset();
    for (const ZButtonKey& key : kButtonKeys) {
        file.SelectDefinition(key.key);
        for (;;) {
            int64_t raw[kMaxKeyValues];
            // 1 ends the lines of this key and moves on to the next one. A negative result gives
            // up the whole load, and entries changed up to then stay changed.
            const int r = file.ReadDefNumbers(raw, key.values);
            if (r == 1) break;
            if (r < 0) return 1;  // reported by the group reader
            int v[kMaxKeyValues];
            for (int k = 0; k < key.values; ++k) v[k] = ToInt(raw[k]);
            if (v[0] < 0 && key.negative == ZNegative::kSkip) continue;
            // A negative number addresses the control instead of a button: -1, 10, 11, 12, 13
            // under #BNF makes 10 to 13 the buttons reached by up, down, left and right while
            // nothing has the focus.
            if (v[0] < 0 && key.negative == ZNegative::kStartButtons) {
                SetNeighbours(options.m_StartButtons, v + 1, key.values - 1);
                continue;
            }
            const int index = ZButtonDefList::FindButton(list, v[0]);
            if (index < 0) {
                LogErrorText(JP("定義行") + key.key + JP(" の「ボタン番号」が不正な値です."));
                return 1;
            }
            key.apply(list[static_cast<size_t>(index)], v);
        }
    }
    int64_t value = 0;
    // The key's presence alone turns cancelling on; a sound of -1 just makes it silent. #BOP works
    // the same way for clicks outside.
    if (file.HasDefinition("#BCP")) {
        file.GetDefNumber("#BCP", value, fixed::FromInt(-1));
        options.m_CancelOn = true;
        options.m_CancelSound = ToInt(value);
    }
    if (file.HasDefinition("#BOP")) {
        file.GetDefNumber("#BOP", value, fixed::FromInt(-1));
        options.m_OutsideOn = true;
        options.m_OutsideSound = ToInt(value);
    }
    return 0;
}

void ZCellControl::LoadButtonSounds(ZScriptFile& file) {
    // The sound object is made once and kept, so a later call loads its definitions into the same
    // object.
    if (!m_ButtonSounds && g_ButtonSoundMaker) m_ButtonSounds = g_ButtonSoundMaker();
    if (m_ButtonSounds) m_ButtonSounds->LoadDefinition(file);
}

// ---------------------------------------------------------------- button cells

void ZCellControl::SetButton(int cell, const ZButtonDef* def) {
    if (cell < 0 || cell >= CellCount()) {
        CErrorLog::WriteText(JP("ZCellControl::SetButton() 不正な描画ハンドル番号"));
        return;
    }
    auto& slot = m_Buttons[static_cast<size_t>(cell)];
    // A null def removes the button record only; the animation the cell shows is not touched here.
    if (!def) {
        slot.reset();
        return;
    }
    if (def->m_Number < 0) {
        CErrorLog::WriteText(JP("ZCellControl::SetButton() 不正なボタン番号"));
        return;
    }
    // Numbers must be unique within the control because lookups stop at the first match. The
    // cell's own button may be defined again under the same number.
    const int other = FindButton(def->m_Number);
    if (other >= 0 && other != cell) {
        CErrorLog::WriteText(JP("ZCellControl::SetButton() 重複したボタン番号を指定している"));
        return;
    }
    if (!slot) slot = std::make_unique<ZButtonDef>();
    *slot = *def;
    // Sizes are taken from the image before the redraw, since the clip modes in RedrawButton use
    // them. They go into the cell's copy; def stays as it was.
    if (slot->m_AreaKind == ZButtonDef::kAreaImageSize) ButtonMapSize(cell, slot->m_AreaImage);
    if (slot->m_AreaKind == ZButtonDef::kAreaImageShape) ButtonMapRegion(cell, slot->m_AreaImage);
    RedrawButton(cell);
}

void ZCellControl::FreeButtons() {
    for (auto& slot : m_Buttons) slot.reset();
}

int ZCellControl::ActivateButtons(bool on) {
    // Without buttons the active flag keeps its value, whichever way on points.
    if (CountButtons() == 0) return 0;
    if (on) {
        m_ButtonState.Reset();
        // Makes the next UpdateFocus act as if the mouse had moved, so a button under a resting
        // pointer gets the focus at once.
        m_FirstFrame = true;
    }
    m_ButtonsActive = on;
    return 1;
}

int ZCellControl::CountButtons() const {
    return static_cast<int>(std::count_if(m_Buttons.begin(), m_Buttons.end(), [](const auto& b) { return b != nullptr; }));
}

int ZCellControl::FindButton(int n) const {
    if (n < 0) return -1;
    for (int i = 0; i < CellCount(); ++i) {
        const ZButtonDef* b = m_Buttons[static_cast<size_t>(i)].get();
        if (b && b->m_Number == n) return i;
    }
    return -1;
}

// The control owns the record. The pointer is valid until SetButton or FreeButtons drops that
// button.
ZButtonDef* ZCellControl::GetButton(int n) const {
    const int cell = FindButton(n);
    return cell < 0 ? nullptr : m_Buttons[static_cast<size_t>(cell)].get();
}

// A check button takes either state, but a radio button can only be switched on here; it goes off
// when another of its group goes on. With radio 1 on, switching on radio 2 of the same group
// records 2 as changed, turns 1 off and redraws both. Setting a state the button already has
// records no change.
void ZCellControl::SetButtonOn(int n, bool on) {
    const int cell = FindButton(n);
    if (cell < 0) return;
    ZButtonDef& b = *m_Buttons[static_cast<size_t>(cell)];
    if (b.m_Type == ZButtonDef::kCheck) {
        if (b.m_On != on) m_ButtonState.m_Changed = n;
        b.m_On = on;
    } else if (b.m_Type == ZButtonDef::kRadio && on) {
        if (!b.m_On) m_ButtonState.m_Changed = n;
        for (int i = 0; i < CellCount(); ++i) {
            ZButtonDef* other = m_Buttons[static_cast<size_t>(i)].get();
            if (i == cell || !other || other->m_Type != ZButtonDef::kRadio || other->m_Group != b.m_Group || !other->m_On)
                continue;
            other->m_On = false;
            RedrawButton(i);
        }
        b.m_On = true;
    }
    RedrawButton(cell);
}

namespace {
// Enabling or showing takes the focus away and shows the new look.
void SetLookFlag(ZCellControl& cells, int n, bool ZButtonDef::*flag, bool value) {
    const int cell = cells.FindButton(n);
    if (cell < 0) return;
    ZButtonDef& b = *cells.GetButton(n);
    b.*flag = value;
    // UpdateFocus finds the old focus by this flag. Once it is cleared, the button needs a mouse
    // move or a direction to get the focus back.
    b.m_Hover = false;
    cells.RedrawButton(cell);
}
}  // namespace

void ZCellControl::EnableButton(int n, bool flag) { SetLookFlag(*this, n, &ZButtonDef::m_Enabled, flag); }

void ZCellControl::ShowButton(int n, bool flag) { SetLookFlag(*this, n, &ZButtonDef::m_Shown, flag); }

// Read when a press completes in Update: without it the press of a plain button decides nothing.
// Toggle buttons don't consult it.
void ZCellControl::SetButtonReturn(int n, bool flag) {
    if (ZButtonDef* b = GetButton(n)) b->m_Returns = flag;
}

void ZCellControl::SetButtonPos(int n, int x, int y) {
    const int cell = FindButton(n);
    if (cell < 0) return;
    ZButtonDef& b = *m_Buttons[static_cast<size_t>(cell)];
    b.m_X = x, b.m_Y = y;
    SetAnimePos(cell, x, y);
}

// Sets the four straight directions and keeps the diagonals. A negative number means that the
// focus does not move that way.
void ZCellControl::SetButtonNeighbours(int n, int up, int down, int left, int right) {
    ZButtonDef* b = GetButton(n);
    if (!b) return;
    b->m_Neighbours[8] = up, b->m_Neighbours[2] = down, b->m_Neighbours[4] = left, b->m_Neighbours[6] = right;
}

bool ZCellControl::IsButtonOn(int n) const {
    const ZButtonDef* b = GetButton(n);
    return b && b->m_On;
}

// Returns 0 for a group that is not positive, and -1 when no radio button of the group is on.
int ZCellControl::GetGroupOnButton(int group) const {
    if (group <= 0) return 0;
    for (const auto& b : m_Buttons)
        if (b && b->m_Type == ZButtonDef::kRadio && b->m_Group == group && b->m_On) return b->m_Number;
    return -1;
}

// An active Update clears m_Changed at its start, so a change can be read until the next one. With
// nothing changed the lookup of -1 finds no button.
int ZCellControl::GetGroupChangedButton(int group) const {
    const ZButtonDef* b = GetButton(m_ButtonState.m_Changed);
    return b && b->m_Type == ZButtonDef::kRadio && b->m_Group == group ? b->m_Number : -1;
}

// ---------------------------------------------------------------- looks

void ZCellControl::RedrawButton(int cell) {
    const ZButtonDef* b = cell >= 0 && cell < CellCount() ? m_Buttons[static_cast<size_t>(cell)].get() : nullptr;
    if (!b) return;
    if (b->m_Shown) {
        // Looks 0 to 3 are disabled, normal, focused and pressed. A toggle that is on uses 4 to 6
        // for the last three: focused and on is 2 + 3 = 5.
        int state = !b->m_Enabled ? 0 : b->m_Pressed ? 3 : b->m_Hover ? 2 : 1;
        // There is no disabled look for a button that is on.
        if (b->m_Enabled && b->IsToggle() && b->m_On) state += 3;
        const int id = b->m_Anime[static_cast<size_t>(state)];
        if (id >= 0) {
            SetAnime(cell, id);
            ResumeAnime(cell);
            SetAnimePos(cell, b->m_X, b->m_Y);
            // Mode 1 clips the cell to the button's area, mode 2 gives the cell the area's size,
            // and other values do neither. Each branch also undoes the other's setting, so nothing
            // lingers when the mode changes.
            if (b->m_ClipMode == 1) {
                // Added in 64 bits and clamped, because position and size both come from content
                // and their sum can exceed an int.
                const VRect box{b->m_X, b->m_Y, ClampCoord(int64_t{b->m_X} + b->m_AreaWidth),
                                ClampCoord(int64_t{b->m_Y} + b->m_AreaHeight)};
                SetCellClip(cell, &box);
                ResetCellSize(cell);
            } else if (b->m_ClipMode == 2) {
                SetCellSize(cell, b->m_AreaWidth, b->m_AreaHeight);
                SetCellClip(cell, nullptr);
            } else {
                SetCellClip(cell, nullptr);
                ResetCellSize(cell);
            }
            return;
        }
    }
    // Reached by a hidden button and by one whose current look has no animation: the cell then
    // shows none.
    SetAnime(cell, -1);
}

void ZCellControl::ButtonMapSize(int cell, int image) {
    ZButtonDef* b = cell >= 0 && cell < CellCount() ? m_Buttons[static_cast<size_t>(cell)].get() : nullptr;
    const ZCell* cg = GetCg(image);
    // An image without pixels has no size to take.
    if (!cg || !cg->HasPixels()) {
        CErrorLog::WriteText(JP("ZCellControl::ButtonMapSize() 不正なＣＧ番号"));
        return;
    }
    if (!b) return;
    // An image cut from a larger plane counts with its source rectangle, not with the whole plane.
    const VRect r = cg->SourceRect() ? *cg->SourceRect() : cg->m_Plane->Rect();
    b->m_AreaWidth = r.Width(), b->m_AreaHeight = r.Height();
}

// Builds the hit mask that UpdateFocus tests: one entry per pixel of the source rectangle, row by
// row, nonzero where the mouse hits. An empty mask makes the whole box hit.
void ZCellControl::ButtonMapRegion(int cell, int image) {
    ZButtonDef* b = cell >= 0 && cell < CellCount() ? m_Buttons[static_cast<size_t>(cell)].get() : nullptr;
    const ZCell* cg = GetCg(image);
    if (!cg || !cg->HasPixels()) {
        CErrorLog::WriteText(JP("ZCellControl::ButtonMapRegion() 不正なCG番号"));
        return;
    }
    if (!b) return;
    const CSurface32& plane = *cg->m_Plane;
    const VRect r = cg->SourceRect() ? *cg->SourceRect() : plane.Rect();
    b->m_AreaWidth = r.Width(), b->m_AreaHeight = r.Height();
    b->m_Mask.clear();
    const bool alpha = plane.HasAlpha();
    // With neither alpha nor a colour key there is no shape to follow, so the mask stays empty and
    // the rectangle counts.
    if ((!alpha && !cg->m_ColorKey) || r.IsEmpty()) return;
    b->m_Mask.assign(static_cast<size_t>(r.Width()) * static_cast<size_t>(r.Height()), 0);
    size_t i = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x, ++i) {
            // A source rectangle beyond the plane hits nothing there.
            if (!plane.Contains(x, y)) continue;
            // With alpha, a pixel hits from 0x7F in its top byte upwards: 0x7F000000 hits,
            // 0x7EFFFFFF does not.
            const uint32_t pixel = plane.Row(y)[x];
            // The key is compared as the drawing compares it: the colour bits.
            b->m_Mask[i] = alpha ? pixel >= 0x7F000000u : !plane.IsKey(pixel);
        }
    }
}

// ---------------------------------------------------------------- input

void ZCellControl::_under_PlayButtonSound(int slot) {
    if (slot >= 0 && m_ButtonSounds) m_ButtonSounds->Play(slot);
}

void ZCellControl::MoveMouseToButton(int cell) {
    const ZButtonDef* b = cell >= 0 && cell < CellCount() ? m_Buttons[static_cast<size_t>(cell)].get() : nullptr;
    if (!b || !g_Input) return;
    // The target is an offset from the button's corner, shifted by the control's offset just as
    // the hit test in UpdateFocus shifts it.
    g_Input->SetMousePos(ClampCoord(int64_t{b->m_X} + b->m_MouseX + m_OffsetX),
                         ClampCoord(int64_t{b->m_Y} + b->m_MouseY + m_OffsetY));
}

void ZCellControl::SetHandleButton(int n) {
    // Update calls this for the button that lost the focus and for the one that got it; either may
    // be -1.
    if (n < 0) return;
    const int cell = FindButton(n);
    if (cell < 0) {
        CErrorLog::WriteText(JP("ZCellControl::SetHandleButton() 不正なボタン番号"));
        return;
    }
    const ZButtonDef& b = *m_Buttons[static_cast<size_t>(cell)];
    // The pressed look must stay until Update has finished the press.
    if (b.m_Pressed) return;
    RedrawButton(cell);
    // m_Hover is already up to date, so just the button gaining the focus sounds. Slots 0 and 1
    // are focus and press, 2 and 3 the same for a toggle that is on.
    if (b.m_Hover) _under_PlayButtonSound(b.m_Sounds[b.IsToggle() && b.m_On ? 2 : 0]);
}

// Moves the m_Hover flag and reports the old and new button numbers, -1 for none. Returns true
// only when the focus changed cells. A direction takes precedence over the mouse, and with neither
// the focus stays.
bool ZCellControl::UpdateFocus(int& lost, int& got) {
    int direction = 0, mouseX = 0, mouseY = 0;
    bool moved = false;
    if (g_Input) {
        direction = g_Input->FrameDirection();
        moved = g_Input->FrameMouseMoved();
        g_Input->FrameMousePos(mouseX, mouseY);
    }
    if (m_FirstFrame) {
        m_FirstFrame = false;
        moved = true;
    }
    const auto button = [this](int cell) -> ZButtonDef* {
        return cell >= 0 ? m_Buttons[static_cast<size_t>(cell)].get() : nullptr;
    };
    int oldCell = -1;
    for (int i = 0; i < CellCount() && oldCell < 0; ++i)
        if (button(i) && button(i)->m_Hover) oldCell = i;
    int newCell = oldCell;
    bool byKey = false;
    // 5 is the centre of the keypad and moves nothing.
    if (direction >= 1 && direction <= 9 && direction != 5) {
        const auto d = static_cast<size_t>(direction);
        int n = oldCell >= 0 ? button(oldCell)->m_Neighbours[d] : m_ButtonOption.m_StartButtons[d];
        // A chain of disabled or hidden buttons that comes round again ends
        // after every cell was passed once.
        for (int steps = 0; steps <= CellCount() && n >= 0; ++steps) {
            const int cell = FindButton(n);
            if (cell < 0) break;
            const ZButtonDef& b = *button(cell);
            // Disabled and hidden buttons are passed over in the same direction: if 1 leads right
            // to 2, which is disabled, and 2 leads right to 3, the focus goes from 1 to 3. If the
            // chain ends first, the focus stays where it was.
            if (b.m_Enabled && b.m_Shown) {
                newCell = cell;
                byKey = true;
                break;
            }
            n = b.m_Neighbours[d];
        }
    } else if (moved) {
        // A moved mouse decides afresh: over no button the focus is lost, and where buttons
        // overlap the lowest cell wins.
        newCell = -1;
        for (int i = 0; i < CellCount() && newCell < 0; ++i) {
            const ZButtonDef* b = button(i);
            if (!b || !b->m_Enabled || !b->m_Shown) continue;
            const int64_t left = int64_t{b->m_X} + m_OffsetX, top = int64_t{b->m_Y} + m_OffsetY;
            if (mouseX < left || mouseX >= left + b->m_AreaWidth || mouseY < top || mouseY >= top + b->m_AreaHeight)
                continue;
            if (!b->m_Mask.empty()) {
                // Row times width plus column: in an area 40 wide, a point 3 right and 2 down is
                // entry 83.
                const auto at = static_cast<size_t>((mouseY - top) * b->m_AreaWidth + (mouseX - left));
                if (at >= b->m_Mask.size() || b->m_Mask[at] == 0) continue;
            }
            newCell = i;
        }
    }
    // Cleared before the new flag is set, so a focus that stays on the same cell keeps its flag.
    if (ZButtonDef* b = button(oldCell)) b->m_Hover = false;
    ZButtonDef* focus = button(newCell);
    if (focus) focus->m_Hover = true;
    m_ButtonState.m_Hover = focus ? focus->m_Number : -1;
    lost = oldCell >= 0 ? button(oldCell)->m_Number : -1;
    got = m_ButtonState.m_Hover;
    if (newCell == oldCell) return false;
    // Brings the pointer along, so that it rests on the button chosen by key.
    if (byKey) MoveMouseToButton(newCell);
    return true;
}

void ZCellControl::HandlePress(int focusCell) {
    if (!g_Input || !g_Input->FrameLeftClick()) return;
    ZButtonDef* b = focusCell >= 0 ? m_Buttons[static_cast<size_t>(focusCell)].get() : nullptr;
    if (!b) {
        // A click with no focused button counts only if the definitions asked for it; it then
        // decides -3 and keeps the position.
        if (!m_ButtonOption.m_OutsideOn) return;
        m_ButtonState.m_Decided = -3;
        g_Input->FrameMousePos(m_ButtonState.m_MouseX, m_ButtonState.m_MouseY);
        _under_PlayButtonSound(m_ButtonOption.m_OutsideSound);
        return;
    }
    if (b->m_Pressed) return;
    // Only marks the press. Update turns it into a toggle or a decided value once the pressed
    // animation has ended.
    b->m_Pressed = true;
    RedrawButton(focusCell);
    // The toggle has not switched yet, so the sound follows the state before the press.
    _under_PlayButtonSound(b->m_Sounds[b->IsToggle() && b->m_On ? 3 : 1]);
    m_PressedButton = b->m_Number;
}

// Runs after HandlePress, so when both clicks fall in one frame, -2 replaces the -3 of an outside
// click.
void ZCellControl::HandleCancel() {
    if (!m_ButtonOption.m_CancelOn || !g_Input || !g_Input->FrameRightClick()) return;
    m_ButtonState.m_Decided = -2;
    g_Input->GetMousePos(m_ButtonState.m_MouseX, m_ButtonState.m_MouseY);
    _under_PlayButtonSound(m_ButtonOption.m_CancelSound);
}

void ZCellControl::Update() {
    // Sounds are updated even while the buttons are inactive.
    if (m_ButtonSounds) m_ButtonSounds->Update();
    if (!m_ButtonsActive) return;
    m_ButtonState.m_Changed = -1;
    // A pending press comes first: until it is finished, no focus change, click or cancel is
    // handled.
    for (int i = 0; i < CellCount(); ++i) {
        const ZButtonDef* pressed = m_Buttons[static_cast<size_t>(i)].get();
        if (!pressed || !pressed->m_Pressed) continue;
        // The pressed look plays out before the press counts.
        if (IsAnimeRunning(i)) return;
        if (pressed->IsToggle())
            SetButtonOn(pressed->m_Number, !pressed->m_On);
        else if (pressed->m_Returns)
            m_ButtonState.m_Decided = pressed->m_Number;
        // Released after the toggle, so the redraw shows the new on state.
        for (int j = 0; j < CellCount(); ++j) {
            ZButtonDef* b = m_Buttons[static_cast<size_t>(j)].get();
            if (!b || !b->m_Pressed) continue;
            b->m_Pressed = false;
            RedrawButton(j);
        }
        // Leaves m_Decided standing for the caller to read; the next Update without a pending
        // press sets it back to -1.
        return;
    }
    m_ButtonState.m_Decided = -1;
    int lost = -1, got = -1;
    if (UpdateFocus(lost, got)) {
        SetHandleButton(lost);
        SetHandleButton(got);
    }
    // Uses the focus just updated, so a click in the same frame as the move hits the new button.
    // No focus gives cell -1, a click outside.
    HandlePress(FindButton(m_ButtonState.m_Hover));
    HandleCancel();
}
