/*
 * Runs a message window as a small state machine that advances once per frame. After loading, text
 * is handed over and a start call moves the window from idle to typing; from then on the frame
 * update handles history requests and function buttons first and then runs the handler of the
 * current display state. Typing takes events from the text control one at a time, and an event may
 * draw letters, change the voice or move the window into a wait, scroll or choice state, whose
 * handler later returns it to typing. Browsing the history uses the same path with older pages,
 * without choices or click waits.
 */
#include "text/ZtxFile.h"

#include <algorithm>

#include "core/Input.h"
#include "core/Log.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "text/MessageLog.h"

namespace {

// The kind of the last event that was not held back by a page break or the end of the text. Line
// ends consult it to fold repeated line breaks into one. It is shared by all windows, so it
// outlives a single one.
int32_t g_LastEventKind = ZTextEvent::kBuilt;

// A page never holds this many events; the bound only guards the loops that
// show a page at once.
constexpr int kMaxEventsAtOnce = 1 << 20;

// At least 1, because the typing and scrolling code divides by it.
int32_t FrameTime() { return std::max(1, g_System.FrameRate.GetFrameTime()); }
// A counter less the frame delta, held within 32 bits (a wait outlasted by
// a playing voice keeps counting down).
void CountDown(int32_t& counter) {
    counter = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{counter} - g_System.FrameRate.FrameDelta, INT32_MIN, INT32_MAX));
}
// Without an input object these four helpers report no click, no key and no wheel movement, so
// callers need no null test of their own.
bool LeftClick() { return g_Input && g_Input->IsLeftClick(); }
bool RightClick() { return g_Input && g_Input->IsRightClick(); }
bool SkipKey() { return g_Input && g_Input->IsSkipKey(); }
int Scroll() { return g_Input ? g_Input->GetScroll() : 0; }

}  // namespace

int32_t LastTextEventKind() { return g_LastEventKind; }
void SetLastTextEventKind(int32_t kind) { g_LastEventKind = kind; }

ZZtxFile::~ZZtxFile() {
    // A window removed while it shows an older page takes the browsing with
    // it; the next window would otherwise start out inside the history.
    if (IsHistoryBrowsing() && m_State.m_DisplayState >= 0) g_MessageLog->Leave();
}

std::unique_ptr<ZLayerContent> MakeZtxFile() { return std::make_unique<ZZtxFile>(); }

// ---- loading -------------------------------------------------------------------

void ZZtxFile::BuildFunctionButtons(std::vector<ZWindowButton>& buttons, const std::vector<int32_t>& roles) {
    buttons.clear();
    for (int32_t role : roles) {
        // Roles 10 to 199 become buttons, which takes in the choice buttons from 100 on. The text,
        // icon and control roles below 10 and the static strings from 200 on do not.
        if (role < cellrole::kFirstFunction || role >= cellrole::kFirstStaticString) continue;
        if (std::any_of(buttons.begin(), buttons.end(), [role](const ZWindowButton& b) { return b.m_Number == role; }))
            continue;
        // Buttons 22, 23 and 33 are check buttons: they hold an on flag, which SyncToggleButtons
        // compares with the game settings.
        buttons.push_back(ZWindowButton{role, role == 22 || role == 23 || role == 33});
    }
}

void ZZtxFile::Load(const std::string& fileName) {
    // A failed load leaves the window without roles, buttons or strings from this definition. The
    // steps below depend on their order, since buttons and strings are attached to cells that must
    // exist first.
    if (!LoadDefinition(fileName)) return;
    ZCellControl& cells = *m_CellControl;
    int32_t textDrawNumber = -1, iconDrawNumber = -1;
    ReadTfcDefinition(m_File, m_Roles, textDrawNumber, iconDrawNumber, true);
    int first = -1;
    if (!m_Roles.empty()) {
        first = cells.AddCells(static_cast<int>(m_Roles.size()), 0);
        // Ids are stored instead of indexes, because letters are later inserted in front of the
        // text cell and shift the cells behind it.
        if (first >= 0 && textDrawNumber >= 0) m_State.m_TextCell = cells.GetCellId(first + textDrawNumber);
        if (first >= 0 && iconDrawNumber >= 0) m_State.m_IconCell = cells.GetCellId(first + iconDrawNumber);
    }
    ReadTextWindowDefinition(m_File, cells, m_Text, m_State, true);
    BuildFunctionButtons(m_Buttons, m_Roles);
    // The button keys, the cancel (-2) and outside (-3) reports and the
    // buttons of the cells whose role names one.
    TextWindowHooks().LoadButtons(cells, m_File, m_Buttons, m_Roles, true);
    // Run once the buttons exist, so that they start out showing the current settings.
    SyncToggleButtons();
    LoadWindowStaticStrings(m_File, cells, m_Roles, first, m_StaticStrings);
}

// ---- the script's side ---------------------------------------------------------

void ZZtxFile::SetText(const std::string& text, bool alreadyRead) {
    // Events left of an earlier text end in its final event, which NextEvent
    // never passes: without it the new text follows in order.
    if (!m_Text.IsEmpty() && m_Text.DropFinalEvent())
        LogWarning("%s", JP("前の文章を表示し終える前に次の文章が渡されました. 続けて表示します.").c_str());
    m_Text.SetText(text, alreadyRead, true);
}

void ZZtxFile::StartSelect() {
    // With no text there is nothing to type, and the window stays in its present state.
    if (m_Text.IsEmpty() || !m_CellControl) return;
    m_State.m_DisplayState = 0;
    m_State.m_OpenChoiceHeight = 0;
    // Auto mode waits for a voice only if this text started it, so a voice still playing from
    // before does not hold the text up.
    m_State.m_VoiceOn = false;
    TextWindowHooks().ActivateButtons(*m_CellControl);
    SyncToggleButtons();
}

// ---- functions and toggle buttons -------------------------------------------------

void ZZtxFile::RunFunction(int32_t role) {
    ZTextWindowHooks& hooks = TextWindowHooks();
    // Numbers without a case are ignored. The check buttons 22 and 23 have none here, as
    // SyncToggleButtons turns their on flag into FullScreenWanted.
    switch (role) {
    case 11: g_System.RequestLoad(); break;
    case 12: g_System.RequestSave(); break;
    case 13: g_System.RequestQuickLoad(); break;
    case 14: g_System.RequestQuickSave(); break;
    case 21: g_System.ToggleScreenMode(); break;
    case 24: g_System.RequestHideLayers(); break;
    case 33: g_System.ToggleSkipRead(); break;
    case 34: g_System.RequestFastForward(); break;
    case 35: HistoryBack(); break;
    case 36: g_System.RequestOption36(); break;
    case 37: g_System.ToggleAutoMode(); break;
    case 51: hooks.ShowHelp(); break;
    case 52: hooks.ShowHomePage(); break;
    default: break;
    }
}

void ZZtxFile::SyncToggleButtons() {
    if (!m_CellControl) return;
    ZCellControl& cells = *m_CellControl;
    ZTextWindowHooks& hooks = TextWindowHooks();
    ZGameConfig& config = g_System.Config;
    // When a button and its setting disagree, the side that moved wins: if the button changed this
    // frame the setting follows it, otherwise the button is set to match the setting.
    const int32_t changed = hooks.ChangedButton(cells);
    auto exists = [&](int32_t button) { return hooks.FindButton(cells, button) >= 0; };
    if (exists(33) && hooks.IsButtonOn(cells, 33) != config.SkipRead) {
        if (changed == 33) RunFunction(33);
        else hooks.SetButtonOn(cells, 33, config.SkipRead);
    }
    // Button 22 stands for the opposite of full screen, so here equal values are the disagreement.
    // Switched on during full screen, it sets FullScreenWanted to false.
    if (exists(22) && hooks.IsButtonOn(cells, 22) == config.FullScreenActive) {
        if (changed == 22) config.FullScreenWanted = !hooks.IsButtonOn(cells, 22);
        else hooks.SetButtonOn(cells, 22, !config.FullScreenActive);
    }
    if (exists(23) && hooks.IsButtonOn(cells, 23) != config.FullScreenActive) {
        // The click records a wish in FullScreenWanted, while the comparison uses
        // FullScreenActive, so the buttons show the mode in force and not the one asked for.
        if (changed == 23) config.FullScreenWanted = hooks.IsButtonOn(cells, 23);
        else hooks.SetButtonOn(cells, 23, config.FullScreenActive);
    }
    if (exists(37) && hooks.IsButtonOn(cells, 37) != config.AutoMode) {
        if (changed == 37) config.AutoMode = hooks.IsButtonOn(cells, 37);
        else hooks.SetButtonOn(cells, 37, config.AutoMode);
    }
}

// ---- the frame -------------------------------------------------------------------

void ZZtxFile::Update() {
    if (!m_CellControl) return;
    if (g_System.Config.HistoryBackRequest) {
        HistoryBack();
        return;
    }
    m_Decided = TextWindowHooks().DecidedValue(*m_CellControl);
    // The wheel turned back acts like function 35, but a button decision or click in the same
    // frame goes first.
    if (m_Decided == -1 && Scroll() < 0) {
        RunFunction(35);
        return;
    }
    // The frame ends after a function, because going back in the history has replaced the page the
    // state handlers would work on. Choices (100 and up), cancel and outside clicks are left for
    // those handlers.
    if (m_Decided >= 10 && m_Decided <= 99) {
        RunFunction(m_Decided);
        return;
    }
    SyncToggleButtons();
    // An idle window (-1) has no handler, yet the function buttons above still work for it.
    switch (m_State.m_DisplayState) {
    case 0: _under_Typing(); break;
    case 1: _under_TimedWait(); break;
    case 2: _under_Wait(false); break;
    case 3: _under_Wait(true); break;
    case 4: _under_Scroll(); break;
    case 5: _under_Choosing(); break;
    default: break;
    }
}

void ZZtxFile::_under_TakeEvents() {
    // Letters do not stop the loop but a line end does, so text shown at once still appears one
    // line per frame.
    for (int i = 0; i < kMaxEventsAtOnce; ++i)
        if (ShowNextEvent()) return;
}

void ZZtxFile::_under_Typing() {
    if (IsHistoryBrowsing()) {
        _under_TakeEvents();
        return;
    }
    const ZGameConfig& config = g_System.Config;
    // A speed below 0 in the text means the player's configured delay. A choice page overrides
    // both with 0, so its choices appear without typing.
    int32_t delay = m_Text.CurrentEvent().m_Style.m_Speed;
    if (delay < 0) delay = config.GetTextDelay();
    if (m_Text.ParagraphStyle().m_ChoicePage) delay = 0;
    // Stored before skipping is considered: the pause ahead of a scroll is worked out from the
    // normal delay, not from a skipped one.
    m_State.m_LetterDelay = delay;
    // Both checks come before the test below, so a click or a read-text skip takes effect in this
    // same frame.
    CheckClickSkip();
    CheckReadSkip();
    if (delay <= 0 || SkipKey() || m_State.m_ClickSkip > 0 || config.ReadSkipRunning || config.FastForward) {
        _under_TakeEvents();
        return;
    }
    const int32_t f = FrameTime();
    if (delay > f) {
        ShowNextEvent();
        // The event may have started a wait or ended the text, and that state must not be
        // overwritten by the letter pause.
        if (m_State.m_DisplayState == 0) {
            // This frame counts as one of the delay's frames. With a delay of 50 and a frame of
            // 16, n is 2 and the counter 32; two waiting frames use that up and the next letter
            // comes in the third, about 48 ms after the last. With a delay of 20, n is 0 and
            // typing goes on in the next frame.
            const int32_t n = delay / f - 1;
            if (n > 0) {
                m_State.m_Counter = n * f;
                m_State.m_DisplayState = 1;
                m_State.m_AfterWait = 0;
            }
        }
        return;
    }
    // Several events fit into one frame here: a delay of 5 with a frame of 16 shows three. An
    // event that asks to stop ends the run early.
    for (int32_t i = f / delay; i > 0; --i)
        if (ShowNextEvent()) break;
}

void ZZtxFile::_under_TimedWait() {
    CountDown(m_State.m_Counter);
    CheckClickSkip();
    // CheckClickSkip ignores clicks during a scroll pause, so a skip found here was set earlier,
    // while typing. It cuts the pause and the lines move on at once.
    if (m_State.m_AfterWait > 0 && m_State.m_ClickSkip > 0) {
        m_State.m_DisplayState = 4;
        return;
    }
    if (m_State.m_Counter > 0 && !IsAdvanceRequested()) return;
    m_State.m_DisplayState = m_State.m_AfterWait == 0 ? 0 : 4;
}

void ZZtxFile::_under_Wait(bool page) {
    // CheckClickSkip is not called in a wait; otherwise the click that ends the wait would also
    // rush the text that follows.
    CheckReadSkip();
    if (RightClick()) {
        if (IsHistoryBrowsing()) HistoryLeave();
        else TextWindowHooks().HideSystemHideLayers();
        return;
    }
    if (!IsAdvanceRequested()) return;
    // The change to typing takes effect in the next frame. Clearing the click skip here limits it
    // to the text before this wait.
    m_State.m_DisplayState = 0;
    m_State.m_ClickSkip = 0;
    HideClickIcon();
    // Mode 2 stops the voice after click waits and page waits alike, mode 1 after page waits only,
    // and other values let it play on.
    if (m_State.m_VoiceStop == 2 || (page && m_State.m_VoiceStop == 1)) {
        TextWindowHooks().StopVoice();
        m_State.m_VoiceOn = false;
    }
    if (page) ClearPage();
}

void ZZtxFile::_under_Scroll() {
    const int32_t nextHeight = m_Text.PeekEvent().m_LineHeight;
    const int32_t areaHeight = m_State.m_AreaHeight;
    // The number of pixels by which the next line would stick out: with an area of 100, a line top
    // of 90 and a next line of 24 it is 14.
    const int32_t overflow = ClampCoord(int64_t{nextHeight} + m_State.m_Y - areaHeight);
    // A speed of 0 or below from a script would divide by zero or never end.
    const int32_t speed = std::max(1, m_Text.ParagraphStyle().m_ScrollSpeed);
    const int32_t f = FrameTime();
    auto moveLines = [&](int32_t pixels) {
        // Runs up to and including the current line. Lines that got no letter have no group and
        // are skipped, and the line top moves by the same amount so that later letters line up.
        for (int32_t line = 0; line <= m_State.m_LineCount; ++line) {
            const int32_t group = m_State.LineCellGroup(line);
            if (group >= 0) m_CellControl->MoveGroup(group, 0, -pixels);
        }
        m_State.m_Y -= pixels;
    };
    // The speed is the time per pixel. At speed 4 with a frame of 16 the lines move four pixels a
    // frame, capped at the overflow so that they do not go too far.
    if (speed <= f) {
        const int32_t pixels = std::min(f / speed, overflow);
        if (pixels > 0) moveLines(pixels);
    } else {
        moveLines(1);
        // Slower scrolling moves one pixel and then pauses: speed 50 with a frame of 16 gives a
        // counter of 32 before the next step.
        const int32_t n = speed / f - 1;
        if (n > 0) {
            m_State.m_Counter = n * f;
            m_State.m_DisplayState = 1;
            m_State.m_AfterWait = 1;
        }
    }
    // Placed last so that it overrides a pause set just above: once the next line fits, typing
    // resumes without waiting for another step.
    if (int64_t{nextHeight} + m_State.m_Y <= areaHeight) m_State.m_DisplayState = 0;
}

void ZZtxFile::_under_Choosing() {
    if (RightClick()) {
        TextWindowHooks().HideSystemHideLayers();
        return;
    }
    // A click outside the choices arrives as -3 and is ignored here, so the page stays until a
    // choice button is decided. Clearing the page also hides the buttons.
    if (m_Decided >= cellrole::kFirstChoice) {
        m_State.m_DisplayState = 0;
        m_State.m_ClickSkip = 0;
        ClearPage();
    }
}

// ---- advancing and skipping -------------------------------------------------------------

bool ZZtxFile::IsAdvanceRequested() {
    ZGameConfig& config = g_System.Config;
    // A click skip of 2 also passes through the next wait, where it is then cleared; a skip of 1
    // ends in front of that wait.
    if (m_Decided == -3 || SkipKey() || config.FastForward || m_State.m_ClickSkip == 2) return true;
    if (IsHistoryBrowsing()) {
        if (Scroll() > 0) return true;
    } else {
        if (config.ReadSkipRunning) return true;
        if (config.AutoMode && (m_State.m_DisplayState == 2 || m_State.m_DisplayState == 3)) {
            // This query has a side effect, as it counts the auto wait down. It must therefore be
            // called once per frame in a wait, or the wait would run too fast.
            CountDown(m_State.m_Counter);
            if (m_State.m_Counter < 0 && (!m_State.m_VoiceOn || !TextWindowHooks().IsVoicePlaying())) return true;
        }
    }
    return config.Option36Request;
}

void ZZtxFile::CheckClickSkip() {
    // A skip once set stays until a wait, a choice or a history move clears it, so the mode is not
    // re-read on later clicks.
    if (m_State.m_ClickSkip != 0 || (m_State.m_DisplayState == 1 && m_State.m_AfterWait > 0)) return;
    const int32_t mode = m_Text.ParagraphStyle().m_ClickSkipMode;
    if (LeftClick() && mode > 0) m_State.m_ClickSkip = mode;
}

void ZZtxFile::CheckReadSkip() {
    ZGameConfig& config = g_System.Config;
    // Worked out afresh on each call, so the skip ends by itself when a paragraph not yet read
    // begins.
    config.ReadSkipRunning = false;
    if (!m_Text.ParagraphStyle().m_AlreadyRead || !config.SkipRead) return;
    // A left click during read skipping turns the setting itself off, and SyncToggleButtons then
    // switches button 33 off as well.
    if (LeftClick()) config.SkipRead = false;
    else config.ReadSkipRunning = true;
}

// ---- display events ----------------------------------------------------------------

void ZZtxFile::_under_AutoWait() {
    const ZGameConfig& config = g_System.Config;
    if (config.AutoMode) {
        // The wait grows with the amount shown: an auto wait of 60 and a count of 40 give 2400 ms,
        // while a count of 5 gives 300, raised to 500. The count is reset even outside auto mode,
        // so it covers what came since the last such wait.
        const int64_t wait = static_cast<int64_t>(config.GetAutoWait()) * m_State.m_LetterCount;
        m_State.m_Counter = static_cast<int32_t>(std::clamp<int64_t>(wait, 500, INT32_MAX));
    }
    m_State.m_LetterCount = 0;
}

void ZZtxFile::_under_CopyVoiceStop() { m_State.m_VoiceStop = m_Text.ParagraphStyle().m_AutoVoiceStop; }

// Takes one event from the text and carries it out. The result tells the caller whether to stop
// taking events in this frame.
bool ZZtxFile::ShowNextEvent() {
    if (!m_CellControl) return true;
    m_Text.NextEvent();
    // A copy: clearing the page or moving the history replaces the events.
    const ZTextEvent event = m_Text.CurrentEvent();
    const bool browsing = IsHistoryBrowsing();
    const bool choicePage = m_Text.ParagraphStyle().m_ChoicePage;
    ZTextWindowHooks& hooks = TextWindowHooks();
    bool stop = true;
    // A held event has set the page break flag or ended the text itself, so the bookkeeping at the
    // end must leave that flag and the last event kind alone.
    bool held = false;
    auto pageWait = [&] {
        m_State.m_DisplayState = 3;
        ShowClickIcon(1);
        m_State.m_PageBreak = true;
        _under_CopyVoiceStop();
        held = true;
    };
    switch (event.m_Kind) {
    case ZTextEvent::kControl:
        switch (event.m_Code) {
        case tagcode::kPageClear:
            // An older page waits before it is cleared, so that it can be read; in normal display
            // the clear happens at once.
            if (browsing) {
                pageWait();
            } else {
                ClearPage();
                m_State.m_PageBreak = true;
                held = true;
            }
            break;
        case tagcode::kPageWait:
            pageWait();
            _under_AutoWait();
            break;
        case tagcode::kChoicePage:
            // The mark first closes the last open choice, and only then are the boxes given to the
            // buttons; in the other order that choice would have no button. In the history, or
            // outside a choice page, the mark is an ordinary page wait.
            if (!browsing && choicePage) {
                _under_BeginChoice(event);
                _under_SelectStart();
                m_State.m_PageBreak = true;
                held = true;
            } else {
                pageWait();
            }
            break;
        case tagcode::kChoice:
        case tagcode::kChoiceDisabled:
            if (!browsing && choicePage) _under_BeginChoice(event);
            break;
        case tagcode::kClickWait:
            // The history skips click waits and shows the text up to its page wait.
            if (!browsing) {
                m_State.m_DisplayState = 2;
                ShowClickIcon(0);
                _under_CopyVoiceStop();
                _under_AutoWait();
            }
            break;
        case tagcode::kWait:
            m_State.m_DisplayState = 1;
            // The script's value may exceed 32 bits, so it is clamped. A value of 0 or below ends
            // at the next frame of the timed wait.
            m_State.m_Counter = static_cast<int32_t>(std::clamp<int64_t>(event.m_Value1, INT32_MIN, INT32_MAX));
            m_State.m_AfterWait = 0;
            break;
        case tagcode::kEffect: hooks.StartLayerEffects(); break;
        case tagcode::kVoice:
            hooks.PlayVoice(event.m_String);
            m_State.m_VoiceOn = true;
            break;
        case tagcode::kVoiceStop:
            hooks.StopVoice();
            m_State.m_VoiceOn = false;
            break;
        case tagcode::kEffectEnd: hooks.EndLayerEffects(); break;
        default: break;
        }
        break;
    case ZTextEvent::kLetter:
        _under_ShowLetter(event, browsing);
        stop = false;
        break;
    case ZTextEvent::kLineEnd:
    case ZTextEvent::kTextEnd:
        held = _under_LineEnd(event, browsing);
        break;
    case ZTextEvent::kFinal:
        if (browsing) {
            // The next newer page follows without a stop, so its first events can appear in this
            // same frame.
            m_Text.HistoryForward();
            stop = false;
        } else {
            EndText();
            held = true;
        }
        break;
    default:  // nothing on the page (no history to browse): the text is over
        EndText();
        held = true;
        break;
    }
    if (!held) {
        g_LastEventKind = event.m_Kind;
        m_State.m_PageBreak = false;
    }
    return stop;
}

void ZZtxFile::_under_ShowLetter(const ZTextEvent& event, bool browsing) {
    ZLetterStyle style = event.m_Style;
    if (browsing) {
        // Older text appears without a fade and in the history colour; giving the gradient the
        // same colour makes the letters plain.
        style.m_FadeIn = false;
        style.m_Colour = m_State.m_HistoryColour;
        style.m_GradientColour = m_State.m_HistoryColour;
    }
    DrawWindowLetter(*m_CellControl, m_State, style);
}

bool ZZtxFile::_under_LineEnd(const ZTextEvent& event, bool browsing) {
    const int32_t last = g_LastEventKind;
    // A page break's own line end, and every empty line after the first, add no line.
    if (last == ZTextEvent::kLineEnd || last == ZTextEvent::kTextEnd || m_State.m_PageBreak) return false;
    _under_ExtendChoice(event);
    m_State.m_Y = ClampCoord(int64_t{m_State.m_Y} + event.m_LineHeight + event.m_LineFeed);
    ++m_State.m_LineCount;
    // This reference points into the text's own events, so it must not be read after EndText has
    // cleared the text.
    const ZTextEvent& next = m_Text.PeekEvent();
    if (next.m_Kind == ZTextEvent::kFinal) {
        if (browsing) {
            // A history page waits at its end like at a page wait; the click
            // then brings the next page (at its final event).
            m_State.m_DisplayState = 3;
            ShowClickIcon(1);
            m_State.m_PageBreak = true;
        } else {
            EndText();
        }
        return true;
    }
    // A line that fits exactly still counts: a top of 76 and a height of 24 fill an area of 100
    // without overflowing.
    if (int64_t{next.m_LineHeight} + m_State.m_Y <= m_State.m_AreaHeight) return false;
    // Mode 0 waits for a new page and mode 1 scrolls. Under other values the text runs on below
    // the area, where DrawWindowLetter's clip hides it.
    switch (m_Text.ParagraphStyle().m_LineOverMode) {
    case 0:
        m_State.m_DisplayState = 3;
        ShowClickIcon(1);
        m_State.m_PageBreak = true;
        return true;
    case 1: {
        const int32_t delay = m_State.m_LetterDelay;
        if (delay >= 50) {
            m_State.m_DisplayState = 4;
        } else {
            // A reading pause before the lines scroll.
            const int64_t pause = int64_t{50 - delay} * m_State.m_LetterCount;
            // Fast text gets the longer pause: a delay of 20 with a count of 40 gives 30 * 40 =
            // 1200 ms, and short text gets at least 500. At a delay of 50 or more there was time
            // to read, so scrolling starts directly.
            m_State.m_Counter = static_cast<int32_t>(std::clamp<int64_t>(pause, 500, INT32_MAX));
            // Starting again from 10 keeps the lines already paused for out of the next pause.
            m_State.m_LetterCount = 10;
            m_State.m_DisplayState = 1;
            m_State.m_AfterWait = 2;
        }
        return false;
    }
    default: return false;
    }
}

void ZZtxFile::EndText() {
    // The drawn letters are left alone, so the finished text stays visible until ClearPage removes
    // its groups.
    m_Text.Clear();
    m_State.m_DisplayState = -1;
    m_State.m_PageBreak = false;
}

void ZZtxFile::ClearPage() {
    if (!m_CellControl) return;
    ZCellControl& cells = *m_CellControl;
    ZTextWindowHooks& hooks = TextWindowHooks();
    // The line count is also the index of the current line, so the loop must include it or the
    // last line's letters would remain.
    for (int32_t line = 0; line <= m_State.m_LineCount; ++line) {
        if (const int32_t group = m_State.LineCellGroup(line); group >= 0) cells.RemoveCellGroup(group);
        if (const int32_t group = m_State.LineCgGroup(line); group >= 0) cells.RemoveCgGroup(group);
    }
    // The next page takes fresh groups for its lines.
    m_State.m_LineCgGroups.clear();
    // Both lists are emptied together, because DrawWindowLetter tests the image group alone before
    // it makes a new pair.
    m_State.m_LineCellGroups.clear();
    m_State.m_Y = 0;
    m_State.m_LineCount = 0;
    m_State.m_LetterCount = 0;
    for (std::size_t i = 0; i < m_State.m_Choices.size(); ++i) {
        const int32_t button = cellrole::kFirstChoice + static_cast<int32_t>(i);
        // Choice i uses button 100 + i, so this must run before the list is emptied, as its length
        // tells which buttons to put away.
        hooks.ShowButton(cells, button, false);
        if (const int32_t cell = hooks.FindButton(cells, button); cell >= 0) hooks.SetAnime(cells, cell, -1);
    }
    m_State.m_Choices.clear();
    m_State.m_OpenChoiceHeight = 0;
}

// ---- choices ------------------------------------------------------------------------

void ZZtxFile::_under_BeginChoice(const ZTextEvent& event) { BeginWindowChoice(m_State, event); }

void ZZtxFile::_under_ExtendChoice(const ZTextEvent& event) { ExtendWindowChoice(m_State, m_Text, event); }

void ZZtxFile::_under_SelectStart() {
    ZTextWindowHooks& hooks = TextWindowHooks();
    bool anySelectable = false;
    for (std::size_t i = 0; i < m_State.m_Choices.size(); ++i) {
        const ZChoiceRect& box = m_State.m_Choices[i];
        // A missing button is logged and its choice left out, while later choices keep their own
        // numbers. Because of the continue, such a choice does not count as selectable below.
        if (!hooks.SetChoiceButton(*m_CellControl, cellrole::kFirstChoice + static_cast<int32_t>(i), box)) {
            CErrorLog::WriteText("ZZtxFile::_under_SelectStart()");
            continue;
        }
        anySelectable = anySelectable || box.m_Selectable;
    }
    // Without a button to click, a choice could never be made: the page then
    // waits like a page wait.
    m_State.m_DisplayState = anySelectable ? 5 : 3;
}

// ---- the click icon -------------------------------------------------------------------

void ZZtxFile::ShowClickIcon(int32_t i) {
    if (!m_CellControl || i < 0 || i > 1 || m_State.m_IconCell < 0) return;
    const int32_t anime = m_State.m_IconAnime[i];
    // A negative animation number means that this kind of wait shows no icon.
    if (anime < 0) return;
    ZCellControl& cells = *m_CellControl;
    const int cell = cells.FindCellById(m_State.m_IconCell);
    if (cell < 0) return;
    ZTextWindowHooks& hooks = TextWindowHooks();
    hooks.SetAnime(cells, cell, anime);
    int64_t x = m_State.m_IconX, y = m_State.m_IconY;
    // Outside mode 1 the icon follows the current event and is centred on its line: with an area
    // top of 300, a line top of 48, a letter offset of 0, a line height of 24 and an icon height
    // of 16, y is 300 + 48 + 4 = 352. An event marked as a line start first adds one full line
    // step.
    if (m_State.m_IconMode != 1) {
        const ZTextEvent& event = m_Text.CurrentEvent();
        x = int64_t{m_State.m_AreaX} + event.m_Style.m_X;
        y = int64_t{m_State.m_AreaY} + m_State.m_Y + event.m_Style.m_Y;
        if (event.m_LineStart) y += int64_t{event.m_LineHeight} + event.m_LineFeed;
        y += (int64_t{event.m_LineHeight} - m_State.m_IconHeight) / 2;
    }
    hooks.SetAnimePos(cells, cell, ClampCoord(x), ClampCoord(y));
    hooks.ResumeAnime(cells, cell);
}

void ZZtxFile::HideClickIcon() {
    if (!m_CellControl || m_State.m_IconCell < 0) return;
    const int cell = m_CellControl->FindCellById(m_State.m_IconCell);
    // The cell itself stays in place, so ShowClickIcon can find it by the same id at the next
    // wait.
    if (cell >= 0) TextWindowHooks().SetAnime(*m_CellControl, cell, -1);
}

// ---- history ----------------------------------------------------------------------------

void ZZtxFile::_under_AfterHistoryMove() {
    // The text control has already moved when this runs, but the state still describes the old
    // page, which is what ClearPage needs to remove it. Typing then draws the new page; if there
    // is none, ShowNextEvent ends the text and the window goes idle again.
    ClearPage();
    m_State.m_DisplayState = 0;
    m_State.m_ClickSkip = 0;
    HideClickIcon();
}

void ZZtxFile::HistoryBack() {
    m_Text.HistoryBack();
    _under_AfterHistoryMove();
}

void ZZtxFile::HistoryLeave() {
    m_Text.HistoryLeave();
    _under_AfterHistoryMove();
}
