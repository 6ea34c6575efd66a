/*
 * Holds the steps that different kinds of text window share, so that their own code decides when
 * to act and this code decides how. At load time the definition's role list and window keys are
 * turned into the state record, the text control's area and the cell animations, and static
 * strings are tied to their cells by id. While a page runs, letters and choice boxes are added to
 * the state record, which also remembers the groups needed to remove a line again. Calls to
 * buttons, animations, voice and layers go through a replaceable hooks object, whose default
 * methods forward to the engine and do nothing where a global service is absent.
 */
#include "text/TextWindow.h"

#include <algorithm>

#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "layer/LayerBase.h"
#include "platform/Encoding.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"
#include "sound/VoiceChannel.h"
#include "text/StaticText.h"
#include "text/TextControl.h"

namespace {

// A definition number as an integer (truncated), kept within 32 bits.
int32_t ToInt(int64_t fixedValue) {
    const int64_t v = fixed::IntPart(fixedValue);
    // Clamping instead of a plain cast leaves an oversized number at the 32-bit limit; a cast
    // could wrap it round to the other sign.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Reads n numbers of the selected key as integers; the reader's group result
// (0 all, 1 none, -1 cut short).
int ReadInts(ZScriptFile& file, int32_t* out, int n) {
    // The buffer holds four numbers, so n must not exceed 4. The caller's array is written only
    // after a complete group, which lets callers keep their defaults on any other result.
    int64_t values[4] = {0, 0, 0, 0};
    const int result = file.ReadDefNumbers(values, n);
    if (result == 0)
        for (int i = 0; i < n; ++i) out[i] = ToInt(values[i]);
    return result;
}

}  // namespace

void ZTextWindowState::SetLineGroups(int32_t line, int32_t cgGroup, int32_t cellGroup) {
    if (line < 0) return;
    const auto size = static_cast<std::size_t>(line) + 1;
    if (m_LineCgGroups.size() < size) m_LineCgGroups.resize(size, -1);
    if (m_LineCellGroups.size() < size) m_LineCellGroups.resize(size, -1);
    m_LineCgGroups[static_cast<std::size_t>(line)] = cgGroup;
    m_LineCellGroups[static_cast<std::size_t>(line)] = cellGroup;
}

int32_t ZTextWindowState::LineCgGroup(int32_t line) const {
    return line >= 0 && static_cast<std::size_t>(line) < m_LineCgGroups.size()
               ? m_LineCgGroups[static_cast<std::size_t>(line)]
               : -1;
}

int32_t ZTextWindowState::LineCellGroup(int32_t line) const {
    return line >= 0 && static_cast<std::size_t>(line) < m_LineCellGroups.size()
               ? m_LineCellGroups[static_cast<std::size_t>(line)]
               : -1;
}

void ReadTfcDefinition(ZScriptFile& definition, std::vector<int32_t>& roles, int32_t& textDrawNumber,
                       int32_t& iconDrawNumber, bool textRequired) {
    roles.clear();
    textDrawNumber = -1;
    iconDrawNumber = -1;
    definition.SelectDefinition("#TFC");
    int64_t value = 0;
    // The draw number counts all entries, including those of 0 or below, so a position in the role
    // list is also the offset of its cell from the first role cell.
    for (int32_t drawNumber = 0; definition.NextDefNumber(value, 0); ++drawNumber) {
        const int32_t role = ToInt(value);
        // Roles of 0 or less may repeat. For a repeated positive role the loop ends before the
        // push, so neither that entry nor the ones after it get a cell, and the first holder of
        // the role keeps it.
        if (role > 0 && std::find(roles.begin(), roles.end(), role) != roles.end()) {
            const std::string& what =
                role == cellrole::kText   ? JP("定義行#TFC で、２つ以上のテキストを割り当てています.")
                : role == cellrole::kIcon ? JP("定義行#TFC で、２つ以上の制御アイコンを割り当てています.")
                : role < cellrole::kFirstFunction ? JP("定義行#TFC で、２つ以上の制御ボタンを割り当てています.")
                                                  : JP("定義行#TFC で、２つ以上の選択カーソルを割り当てています.");
            LogLine(what);
            break;
        }
        if (role == cellrole::kText) textDrawNumber = drawNumber;
        if (role == cellrole::kIcon) iconDrawNumber = drawNumber;
        roles.push_back(role);
    }
    if (textRequired && textDrawNumber < 0) LogLine(JP("定義行#TFC で、テキストを割り当てていません."));
}

void ReadTextWindowDefinition(ZScriptFile& definition, ZCellControl& cells, TextControl& text,
                              ZTextWindowState& state, bool history) {
    // The area: #TXA, else the whole screen.
    int32_t area[4] = {0, 0, g_System.ScreenWidth, g_System.ScreenHeight};
    definition.SelectDefinition("#TXA");
    int32_t given[4];
    const int areaResult = ReadInts(definition, given, 4);
    if (areaResult == 0) std::copy(given, given + 4, area);
    // The area is stored and handed to the text control before the result is checked, so a #TXA
    // that is cut short still leaves a usable window covering the screen.
    state.m_AreaX = area[0], state.m_AreaY = area[1], state.m_AreaWidth = area[2], state.m_AreaHeight = area[3];
    text.SetTextArea(area[0], area[1], area[2], area[3], history);
    if (areaResult < 0) return;

    std::string tags;
    definition.GetDefString("$TDF", tags, std::string());
    if (!tags.empty()) text.SetDefaultTags(tags);

    ZTextWindowHooks& hooks = TextWindowHooks();
    definition.SelectDefinition("#TBP");
    // One group of four is a cell, an animation id and a position, for example 3, 12, 40, 60 puts
    // animation 12 into cell 3 at (40, 60). The clean end of the list leaves the loop; a group cut
    // short leaves the whole function, so the icon and colour keys then keep their earlier values.
    for (;;) {
        int32_t group[4];
        const int result = ReadInts(definition, group, 4);
        if (result < 0) return;
        if (result > 0) break;
        hooks.SetAnime(cells, group[0], group[1]);
        hooks.SetAnimePos(cells, group[0], group[2], group[3]);
        hooks.ResumeAnime(cells, group[0]);
    }

    state.m_IconMode = 0;
    int32_t pair[2];
    definition.SelectDefinition("#TIF");
    int result = ReadInts(definition, pair, 2);
    if (result < 0) return;
    if (result == 0) state.m_IconMode = 1, state.m_IconX = pair[0], state.m_IconY = pair[1];
    // Read after #TIF on purpose of order: when both keys are given, mode 2 replaces mode 1 and
    // the fixed point stays stored but unused by the icon placement.
    definition.SelectDefinition("#TIM");
    result = ReadInts(definition, pair, 2);
    if (result < 0) return;
    if (result == 0) state.m_IconMode = 2, state.m_IconWidth = pair[0], state.m_IconHeight = pair[1];

    definition.SelectDefinition("#TIP");
    int64_t anime = 0;
    // Each number replaces its own default, so a definition with one number changes the click-wait
    // animation and keeps 1 for page waits.
    if (definition.NextDefNumber(anime, 0)) state.m_IconAnime[0] = ToInt(anime);
    if (definition.NextDefNumber(anime, 0)) state.m_IconAnime[1] = ToInt(anime);

    std::string colour;
    definition.GetDefString("$THC", colour, "FFDEAD");
    state.m_HistoryColour = ParseTextColour(colour);
}

void LoadWindowStaticStrings(ZScriptFile& definition, ZCellControl& cells, const std::vector<int32_t>& roles,
                             int firstCell, ZStaticStringList& strings) {
    strings.Attach(&cells);
    LoadStaticTextDefinition(definition, strings);
    // With firstCell 5, role 203 at draw number 2 ties string 3 to the id of cell 7. A negative
    // firstCell, meaning no role cells were made, skips the ties, while the strings are still
    // loaded and redrawn.
    for (std::size_t drawNumber = 0; firstCell >= 0 && drawNumber < roles.size(); ++drawNumber) {
        const int32_t role = roles[drawNumber];
        if (role >= cellrole::kFirstStaticString)
            strings.SetDrawNumber(role - cellrole::kFirstStaticString,
                                  cells.GetCellId(firstCell + static_cast<int>(drawNumber)));
    }
    strings.RedrawAll();
}

// ---- letters and choices of a page ---------------------------------------------

void DrawWindowLetter(ZCellControl& cells, ZTextWindowState& state, const ZLetterStyle& style) {
    const int32_t line = state.m_LineCount;
    // The groups are made when a line gets its first letter, so an empty line has none and reads
    // as -1. Code that walks the lines has to allow for that.
    if (state.LineCgGroup(line) < 0) state.SetLineGroups(line, cells.NewCgGroup(), cells.NewCellGroup());
    const int cg = cells.AddCgs(1, state.LineCgGroup(line));
    if (cg < 0) return;
    // Looked up by id for each letter, because inserting a cell in front of the text cell moves
    // the text cell to another index.
    const int textCell = state.m_TextCell >= 0 ? cells.FindCellById(state.m_TextCell) : -1;
    int cell = -1;
    if (textCell >= 0) {
        // The new cell takes the text cell's place; 0 means it was refused.
        if (cells.DrawInsert(textCell, 1, state.LineCellGroup(line)) == 0) return;
        cell = textCell;
    } else {
        // A window without a text cell still shows its letters, on top.
        cell = cells.AddCells(1, state.LineCellGroup(line));
    }
    if (cell < 0) return;
    // The image is made once a cell is known to exist. If the cell was refused, the image slot is
    // already in the line's group and goes when that group is removed.
    cells.MakeTextCg(cg, style);
    const int32_t x = state.m_AreaX, y = state.m_AreaY;
    // The letter's y is relative to its line and the line's top is relative to the area, hence
    // three terms. They are added in 64 bits so that the sum cannot overflow before it is clamped.
    cells.SetCellCgPos(cell, cg, ClampCoord(int64_t{x} + style.m_X), ClampCoord(int64_t{y} + state.m_Y + style.m_Y));
    const VRect clip{x, y, ClampCoord(int64_t{x} + state.m_AreaWidth), ClampCoord(int64_t{y} + state.m_AreaHeight)};
    cells.SetCellClip(cell, &clip);
    ++state.m_LetterCount;
}

void BeginWindowChoice(ZTextWindowState& s, const ZTextEvent& event) {
    // A height above 0 is the sign that a choice is open. The choice page mark comes through here
    // as well, and that is what puts the last choice of a page into the list.
    if (s.m_OpenChoiceHeight > 0) {
        s.m_Choices.push_back(ZChoiceRect{s.m_AreaX, s.m_OpenChoiceY, s.m_AreaWidth, s.m_OpenChoiceHeight,
                                          s.m_OpenChoiceSelectable});
        s.m_OpenChoiceHeight = 0;
    }
    s.m_OpenChoiceY = ClampCoord(int64_t{s.m_AreaY} + s.m_Y);
    s.m_OpenChoiceHeight = event.m_LineHeight;
    s.m_OpenChoiceSelectable = event.m_Selectable;
}

void ExtendWindowChoice(ZTextWindowState& state, const TextControl& text, const ZTextEvent& event) {
    if (state.m_OpenChoiceHeight <= 0) return;
    // Looking ahead keeps the line end that separates two choices out of the first box. With line
    // height 24 and feed 6, a choice of two lines opens at 24, grows to 54 at its inner line end
    // and stays at 54 at the line end before the next mark.
    const ZTextEvent& next = text.PeekEvent();
    if (next.m_Kind == ZTextEvent::kControl &&
        (next.m_Code == tagcode::kChoicePage || next.m_Code == tagcode::kChoice ||
         next.m_Code == tagcode::kChoiceDisabled))
        return;
    state.m_OpenChoiceHeight =
        ClampCoord(int64_t{state.m_OpenChoiceHeight} + event.m_LineHeight + event.m_LineFeed);
}

// ---- the default services ---------------------------------------------------

void ZTextWindowHooks::SetAnime(ZCellControl& cells, int32_t cell, int32_t id) { cells.SetAnime(cell, id); }

void ZTextWindowHooks::SetAnimePos(ZCellControl& cells, int32_t cell, int32_t x, int32_t y) {
    cells.SetAnimePos(cell, x, y);
}

void ZTextWindowHooks::ResumeAnime(ZCellControl& cells, int32_t cell) { cells.ResumeAnime(cell); }

void ZTextWindowHooks::LoadButtons(ZCellControl& cells, ZScriptFile& definition,
                                   const std::vector<ZWindowButton>& buttons, const std::vector<int32_t>& roles,
                                   bool outsideReport) {
    ZButtonDefList list;
    // Number and type are set first, because the reader below is handed this list to complete from
    // the definition's button keys.
    for (const ZWindowButton& b : buttons) {
        ZButtonDef def;
        def.Reset();
        def.m_Number = b.m_Number;
        def.m_Type = b.m_Check ? ZButtonDef::kCheck : ZButtonDef::kPush;
        list.push_back(def);
    }
    ZButtonOption options;
    ZCellControl::LoadButtonDefinitions(definition, list, options);
    // Asking for outside reports also switches cancel on. Without them the cancel option stays as
    // the definition left it, whereas the outside option is overwritten in both cases.
    if (outsideReport) options.m_CancelOn = true;
    options.m_OutsideOn = outsideReport;
    cells.SetButtonOption(options);
    cells.LoadButtonSounds(definition);
    for (std::size_t drawNumber = 0; drawNumber < roles.size(); ++drawNumber) {
        const int32_t role = roles[drawNumber];
        if (role <= cellrole::kIcon) continue;
        const int index = ZButtonDefList::FindButton(list, role);
        // The draw number is used directly as the cell index, so the role cells must be the first
        // cells of the control. Roles without a requested button are passed over.
        if (index >= 0) cells.SetButton(static_cast<int>(drawNumber), &list[static_cast<std::size_t>(index)]);
    }
}

void ZTextWindowHooks::ActivateButtons(ZCellControl& cells) { cells.ActivateButtons(true); }

int32_t ZTextWindowHooks::DecidedValue(ZCellControl& cells) {
    if (cells.AreButtonsActive()) return cells.ButtonState().m_Decided;
    // A window without buttons: every click is outside every button.
    if (!g_Input) return -1;
    // The left button is tested first, so a frame with both clicks counts as outside, not as
    // cancel.
    if (g_Input->IsLeftClick()) return -3;
    if (g_Input->IsRightClick()) return -2;
    return -1;
}

int32_t ZTextWindowHooks::ChangedButton(ZCellControl& cells) {
    return cells.AreButtonsActive() ? cells.ButtonState().m_Changed : -1;
}

int32_t ZTextWindowHooks::FindButton(ZCellControl& cells, int32_t button) { return cells.FindButton(button); }
bool ZTextWindowHooks::IsButtonOn(ZCellControl& cells, int32_t button) { return cells.IsButtonOn(button); }
void ZTextWindowHooks::SetButtonOn(ZCellControl& cells, int32_t button, bool on) { cells.SetButtonOn(button, on); }
void ZTextWindowHooks::ShowButton(ZCellControl& cells, int32_t button, bool shown) { cells.ShowButton(button, shown); }

bool ZTextWindowHooks::SetChoiceButton(ZCellControl& cells, int32_t button, const ZChoiceRect& box) {
    const ZButtonDef* def = cells.GetButton(button);
    if (!def) return false;
    // Edits go to a copy that is then written back to the button's cell, so settings not named
    // here stay as the definition gave them. The on flag is cleared so that a choice does not
    // start out pressed.
    ZButtonDef copy = *def;
    copy.m_X = box.m_X;
    copy.m_Y = box.m_Y;
    copy.m_On = false;
    copy.m_Shown = true;
    copy.m_Returns = true;
    copy.m_Enabled = box.m_Selectable;
    copy.m_AreaKind = ZButtonDef::kAreaBox;
    copy.m_AreaWidth = box.m_Width;
    copy.m_AreaHeight = box.m_Height;
    copy.m_Mask.clear();
    cells.SetButton(cells.FindButton(button), &copy);
    return true;
}

void ZTextWindowHooks::PlayVoice(const std::string& fileName) {
    // Play follows Prepare even when the file cannot be loaded: the prepared
    // (empty) sound replaces the current voice, so the previous voice stops
    // and the channel names the voice the text asked for. Only a mark without
    // a name is skipped: Prepare refuses it without preparing anything, and
    // Play would then start the previous voice again.
    if (!g_VoiceChannel || fileName.empty()) return;
    g_VoiceChannel->Prepare(fileName);
    g_VoiceChannel->Play(false);
}

void ZTextWindowHooks::StopVoice() {
    if (g_VoiceChannel) g_VoiceChannel->Stop();
}

bool ZTextWindowHooks::IsVoicePlaying() { return g_VoiceChannel && g_VoiceChannel->IsPlaying(); }

void ZTextWindowHooks::StartLayerEffects() {
    if (g_LayerBase) g_LayerBase->StartLayerEffects();
}

void ZTextWindowHooks::EndLayerEffects() {
    if (g_LayerBase) g_LayerBase->EndLayerEffects();
}

void ZTextWindowHooks::HideSystemHideLayers() {
    if (g_LayerBase) g_LayerBase->HideSystemHideLayers();
}

void ZTextWindowHooks::ShowHelp() { g_System.Paths.OpenHelp(); }
void ZTextWindowHooks::ShowHomePage() { g_System.Paths.OpenHomePage(); }

namespace {
ZTextWindowHooks g_DefaultHooks;
ZTextWindowHooks* g_Hooks = nullptr;
}  // namespace

ZTextWindowHooks& TextWindowHooks() { return g_Hooks ? *g_Hooks : g_DefaultHooks; }
// The pointer is kept as given, so the object must outlive its use; passing null brings the
// default object back.
void SetTextWindowHooks(ZTextWindowHooks* hooks) { g_Hooks = hooks; }
