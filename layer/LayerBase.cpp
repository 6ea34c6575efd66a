/*
 * Drives the engine's whole picture, frame by frame, from a stack of numbered layers with one
 * system layer above them. UpdateFrame lets the current m_State handle the frame and then presents
 * once. Calls that change the picture, such as UpdateScreen and OpenDialog, set kTransition and
 * return; later frames step from the captured old picture to the new one, and EndTransition picks
 * the next state from m_AfterTransition. Compose repaints only what is marked in g_DirtyTiles, and
 * _under_IdleFrame is the one step here that clears those marks. The bits of m_Awake tell which
 * layers still need an update.
 */
#include "layer/LayerBase.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "core/Input.h"
#include "core/Log.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "layer/DirtyTiles.h"
#include "layer/Layer.h"
#include "platform/App.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/Screen.h"
#include "sound/BgmChannel.h"
#include "sound/SoundEffect.h"
#include "sound/VoiceChannel.h"

ZLayerBase* g_LayerBase = nullptr;

namespace {

// What a dirty area shows where no layer draws: the screen's black.
constexpr uint32_t kBackground = 0xFF000000u;

// Copies width times height pixels as one run, so it relies on rows without gaps. An uncreated
// source leaves the target as it was; a target of another size is created anew first.
void CopyWhole(const CSurface32& from, CSurface32& to) {
    if (!from.IsCreated()) return;
    if (to.Width() != from.Width() || to.Height() != from.Height()) to.Create(from.Width(), from.Height());
    if (to.IsCreated()) std::copy(from.Pixels(), from.Pixels() + from.Width() * from.Height(), to.Pixels());
}

}  // namespace

ZLayerBase::ZLayerBase() {
    // The effects get a pointer into m_Transition. m_Transition is declared before m_Effects and
    // therefore destroyed after it, so keep that order of members.
    m_Effects.SetRuleSlots(&m_Transition.Rules());
    _under_WakeAll();
}
// Defaulted here and not in the header, where ZLayer is only forward-declared: unique_ptr needs
// the complete type to delete a layer.
ZLayerBase::~ZLayerBase() = default;

CSurface32* ZLayerBase::_under_Screen() const { return g_System.ScreenPlane; }

// The display is borrowed: nothing here deletes it, so it must outlive every later present.
void ZLayerBase::AttachDisplay(CDIBDraw* display) {
    m_Display = display;
    m_MoviePlayer.Attach(display, CAppFrame::GetCurrent());
}

// CopyWhole would create these planes on demand, but Load fills m_NewPicture without copying into
// it and so depends on the plane made here.
void ZLayerBase::ResizeScreenPlanes() {
    m_OldPicture.Create(g_System.ScreenWidth, g_System.ScreenHeight);
    m_NewPicture.Create(g_System.ScreenWidth, g_System.ScreenHeight);
}

void ZLayerBase::SetUnivTransRule(int mode, const std::string& name, int width) {
    m_Transition.SetUnivTransRule(mode, name, width);
}

void ZLayerBase::_under_LoadUnivTransRule(int mode) {
    m_Transition.LoadUnivTransRule(mode, g_System.ScreenWidth, g_System.ScreenHeight);
}

void ZLayerBase::LoadSystemLayer(const std::string& name) {
    if (!m_SystemLayer) m_SystemLayer = std::make_unique<ZLayer>();
    m_SystemLayer->LoadCurrent(name);
}

// ---------------------------------------------------------------- layers

ZLayer* ZLayerBase::Peek(int number) const {
    // The bound is m_LayerCount, not kLayerCount. A number of -1 gives null, so the result of
    // FindTopLayerOfKind can be passed straight in.
    if (number < 0 || number >= m_LayerCount) return nullptr;
    _under_Wake(number);
    return m_Layers[static_cast<size_t>(number)].get();
}

ZLayer* ZLayerBase::GetLayer(int number) {
    if (number < 0 || number >= kLayerCount) {
        LogError(JP("レイヤー番号が範囲外です.(%d)").c_str(), number);
        return nullptr;
    }
    auto& entry = m_Layers[static_cast<size_t>(number)];
    if (!entry) entry = std::make_unique<ZLayer>();
    // m_LayerCount is one past the highest layer made, not a count of layers: asking for layer 5
    // first makes it 6 and leaves 0 to 4 null.
    if (number >= m_LayerCount) m_LayerCount = number + 1;
    _under_Wake(number);
    return entry.get();
}

// A slot counts as taken once it holds a layer object, even an empty one. With layers 0 to 4 made,
// the new layer is number 5 and m_LayerCount becomes 6.
ZLayer* ZLayerBase::TopMostLayer() {
    int number = 0;
    for (int i = m_LayerCount - 1; i >= 0; --i) {
        if (m_Layers[static_cast<size_t>(i)]) {
            number = i + 1;
            break;
        }
    }
    if (number >= kLayerCount) {
        CErrorLog::WriteText("Err. TopMostLayer()");
        return nullptr;
    }
    if (number >= m_LayerCount) m_LayerCount = number + 1;
    m_Layers[static_cast<size_t>(number)] = std::make_unique<ZLayer>();
    _under_Wake(number);
    return m_Layers[static_cast<size_t>(number)].get();
}

// Searches from the top, so the highest of several layers of one kind wins. Unlike Peek it wakes
// nothing.
int ZLayerBase::FindTopLayerOfKind(int kind) const {
    for (int i = m_LayerCount - 1; i >= 0; --i) {
        const ZLayer* layer = m_Layers[static_cast<size_t>(i)].get();
        if (layer && layer->CurrentKind() == kind) return i;
    }
    return -1;
}

bool ZLayerBase::IsAnyLayerBusy() {
    // A sleeping layer holds a still content, which is never busy: only the
    // awake ones are asked (from the bottom up, as before).
    for (int word = 0; word * 64 < m_LayerCount; ++word) {
        // Clearing the lowest set bit each round visits only awake layers: bits 1100 give bit 2,
        // then bit 3.
        for (uint64_t bits = m_Awake[static_cast<size_t>(word)]; bits; bits &= bits - 1) {
            const int i = word * 64 + std::countr_zero(bits);
            if (i >= m_LayerCount) break;
            if (ZLayer* layer = m_Layers[static_cast<size_t>(i)].get(); layer && layer->IsBusy()) return true;
        }
    }
    return false;
}

void ZLayerBase::ClearAllReady() {
    // ClearReady changes layers that may be asleep, so all of them must be looked at again.
    _under_WakeAll();
    for (int i = 0; i < m_LayerCount; ++i)
        if (ZLayer* layer = m_Layers[static_cast<size_t>(i)].get()) layer->ClearReady();
}

// ---------------------------------------------------------------- shared steps

void ZLayerBase::_under_UpdateLayers() {
    // While the system layer is shown the numbered layers stand still, though Compose still draws
    // them beneath it.
    if (m_SystemLayerShown && m_SystemLayer) {
        m_SystemLayer->Update();
        return;
    }
    // The mini game moves its layers through pointers it keeps.
    if (g_System.SystemMode != 0) _under_WakeAll();
    // From the top down, as always, but only the layers that may change: a
    // still scene of many layers costs a scan of these bits.
    for (int word = (m_LayerCount - 1) / 64; word >= 0; --word) {
        uint64_t& awake = m_Awake[static_cast<size_t>(word)];
        // Re-read after each update: one layer's update may wake a lower one.
        for (uint64_t bits = awake; bits;) {
            // Picks the highest awake bit. Layer 130 is bit 2 of word 2; below is then 3, which
            // leaves only layers 129 and 128 of that word to visit.
            const int bit = 63 - std::countl_zero(bits);
            const uint64_t below = (uint64_t{1} << bit) - 1;
            const int i = word * 64 + bit;
            ZLayer* layer = i < m_LayerCount ? m_Layers[static_cast<size_t>(i)].get() : nullptr;
            if (layer) {
                layer->Update();
                // A layer put to sleep here is skipped until GetLayer, Peek or _under_WakeAll sets
                // its bit again. Code that keeps a layer pointer and changes the layer later must
                // therefore fetch it anew.
                if (layer->IsStill()) awake &= ~(uint64_t{1} << bit);
            }
            bits = awake & below;
        }
    }
}

// Must run before the layers are changed, since it brings them up to date and keeps the result as
// the picture the transition starts from.
void ZLayerBase::_under_CaptureOld() {
    _under_UpdateLayers();
    Compose();
    if (CSurface32* screen = _under_Screen()) CopyWhole(*screen, m_OldPicture);
}

void ZLayerBase::_under_CaptureNew() {
    _under_UpdateLayers();
    Compose();
    CSurface32* screen = _under_Screen();
    if (!screen) return;
    CopyWhole(*screen, m_NewPicture);
    // The screen plane gets the old picture back, so the new one does not show before the
    // transition has stepped to it.
    CopyWhole(m_OldPicture, *screen);
}

int ZLayerBase::_under_StartPhase() const { return m_Transition.StartPhase(m_TransMode); }

bool ZLayerBase::_under_StepTransition() {
    CSurface32* screen = _under_Screen();
    // Reports the end when there is no screen plane; otherwise the transition state would never be
    // left.
    if (!screen) return true;
    const bool skip = g_Input && g_Input->IsSkipKey();
    return m_Transition.StepTransition(m_TransMode, m_TransStep, m_Phase, skip, m_OldPicture, m_NewPicture,
                                       *screen);
}

void ZLayerBase::_under_MarkAll() {
    if (g_DirtyTiles) g_DirtyTiles->MarkRect(0, 0, g_System.ScreenWidth, g_System.ScreenHeight);
}

void ZLayerBase::_under_DrawRange(int from, int to) {
    for (int i = std::max(from, 0); i <= to && i < m_LayerCount; ++i)
        if (ZLayer* layer = m_Layers[static_cast<size_t>(i)].get()) layer->Draw();
}

void ZLayerBase::Compose() {
    // Runs even when no tile is dirty, because only its result tells whether the effects make the
    // whole picture dirty.
    const bool effectsActive = m_Effects.UpdateAll();
    // Effects move the whole picture, and once they end it is whole again.
    if ((effectsActive || m_EffectsLastTime) && g_DirtyTiles) g_DirtyTiles->MarkAll();
    m_EffectsLastTime = effectsActive;
    // Every layer draws only into dirty tiles: with none there is nothing to
    // walk the layers for (a still scene with many layers costs what one does).
    if (g_DirtyTiles && g_DirtyTiles->IsClean()) return;
    // Where no layer draws any more (a sprite removed over nothing), the
    // dirty area must not keep the old pixels.
    CSurface32* screen = _under_Screen();
    // The dirty tiles are not cleared after drawing. A caller that composes outside the idle frame
    // leaves them marked, and the next idle frame draws and shows them again.
    if (screen && g_DirtyTiles) {
        g_DirtyTiles->Rewind();
        for (VRect dirty; g_DirtyTiles->NextRect(dirty);) screen->Fill(kBackground, dirty);
    }
    if (effectsActive)
        m_Effects.ComposeGroups(g_System.ScreenPlane, m_EffectWork, m_LayerCount, kBackground,
                                [this](int from, int to) { _under_DrawRange(from, to); });
    else
        _under_DrawRange(0, m_LayerCount - 1);
    // Drawn last, and outside the effects, so it covers the numbered layers and does not move with
    // them.
    if (m_SystemLayerShown && m_SystemLayer) m_SystemLayer->Draw();
}

void ZLayerBase::Present() {
    if (m_Display) m_Display->Present();
}

void ZLayerBase::_under_NotePresent(const VRect& rect) {
    if (rect.IsEmpty()) return;
    ++m_ChangePresents;
    m_LastPresented = rect;
}

void ZLayerBase::_under_PresentRect(const VRect& rect) {
    _under_NotePresent(rect);
    if (m_Display && !rect.IsEmpty()) m_Display->MarkChanged(rect);
}

void ZLayerBase::_under_ShowDirtyRects() {
    if (!m_Display || !g_DirtyTiles) return;
    g_DirtyTiles->Rewind();
    for (VRect dirty; g_DirtyTiles->NextRect(dirty);) m_Display->MarkChanged(dirty);
}

void ZLayerBase::_under_PresentWhole() { _under_PresentRect({0, 0, g_System.ScreenWidth, g_System.ScreenHeight}); }

// ---------------------------------------------------------------- changes

void ZLayerBase::_under_ApplyAll() {
    // ApplyReady replaces contents without going through Peek or GetLayer, so sleeping layers have
    // to be woken by hand.
    _under_WakeAll();
    for (int i = 0; i < m_LayerCount; ++i) {
        ZLayer* layer = m_Layers[static_cast<size_t>(i)].get();
        if (!layer) continue;
        // Has to be read before ApplyReady, which uses up the pending content.
        const bool pending = layer->ReadyKind() != kKindNothingPending;
        layer->ApplyReady();
        // The new cells were marked while they were prepared, frames ago; the
        // old ones mark themselves as they go.
        if (pending) layer->CurrentCells().RedrawAll();
    }
}

// Ignored unless idle; what was prepared then stays pending. A motion path takes precedence over a
// transition, so nothing is captured while one is active.
void ZLayerBase::UpdateScreen() {
    if (m_State != kIdle) return;
    m_TransMode = m_ScreenTransMode;
    m_TransStep = m_ScreenTransStep;
    _under_LoadUnivTransRule(m_TransMode);
    const bool pathActive = m_MotionPath.IsActive();
    const bool capture = m_TransMode > 0 && !pathActive;
    if (capture) _under_CaptureOld();
    // Stands between the two captures: before it the layers still show the old contents, after it
    // the new ones.
    _under_ApplyAll();
    if (capture) _under_CaptureNew();
    m_AfterTransition = 0;
    if (pathActive) {
        m_State = kMotionPath;
        m_Phase = 0;
    } else {
        m_State = kTransition;
        m_Phase = _under_StartPhase();
    }
}

// Both kinds of dialog share these steps and differ only in prepare, which runs after the file is
// loaded because it works on the loaded content.
void ZLayerBase::_under_OpenDialogLayer(const std::string& file, int x, int y, int kind,
                                        const std::function<void(ZLayer&)>& prepare) {
    if (m_State != kIdle) return;
    m_TransMode = m_DialogTransMode;
    m_TransStep = m_DialogTransStep;
    _under_LoadUnivTransRule(m_TransMode);
    if (m_TransMode > 0) _under_CaptureOld();
    m_DialogLayer = -1;
    if (ZLayer* layer = TopMostLayer()) {
        // TopMostLayer has just filled the highest slot, so m_LayerCount - 1 is its number. When
        // no layer could be made, -1 remains and the dialog wait later has none to clear.
        m_DialogLayer = m_LayerCount - 1;
        layer->LoadCurrent(file);
        layer->SetPosition(x, y);
        prepare(*layer);
    }
    _under_CaptureNewOrCompose();
    // The wait begins only when the transition ends: m_AfterTransition 1 makes EndTransition
    // restore this state and start the selection.
    m_SavedState = kDialogWait;
    m_State = kTransition;
    m_AfterTransition = 1;
    m_AwaitedKind = kind;
    m_Phase = _under_StartPhase();
}

void ZLayerBase::OpenDialog(const std::string& file, int x, int y, const std::string& text) {
    _under_OpenDialogLayer(file, x, y, kKindDialog, [&](ZLayer& layer) { layer.SetText(text, false); });
}

// The values {3, 1, 4, 0, 9} play (3, 1) and (4, 0) and drop the 9. An empty list plays nothing.
void ZLayerBase::OpenButtonDialog(const std::string& file, int x, int y, const std::vector<int>& pairs) {
    _under_OpenDialogLayer(file, x, y, kKindButtons, [&](ZLayer& layer) {
        // (draw number, animation) pairs; an odd last value is ignored.
        for (size_t k = 0; k + 1 < pairs.size(); k += 2) layer.PlayDrawAnime(pairs[k], pairs[k + 1]);
    });
}

void ZLayerBase::_under_CaptureNewOrCompose() {
    if (m_TransMode > 0) {
        _under_CaptureNew();
    } else {
        _under_UpdateLayers();
        Compose();
    }
}

void ZLayerBase::CloseDialog() {
    // The dialog must have finished its opening transition. Closing runs a second transition with
    // the same settings, after which the state is idle.
    if (m_State != kDialogWait) return;
    m_TransMode = m_DialogTransMode;
    m_TransStep = m_DialogTransStep;
    _under_LoadUnivTransRule(m_TransMode);
    if (m_TransMode > 0) _under_CaptureOld();
    if (ZLayer* top = Peek(m_LayerCount - 1)) top->ClearCurrent();
    _under_CaptureNewOrCompose();
    m_State = kTransition;
    m_AfterTransition = 0;
    m_Phase = _under_StartPhase();
}

// A request of 0 or more opens the system layer and a negative one closes it. Opening is accepted
// only while idle, in a click wait or in a dialog wait.
void ZLayerBase::ShowSystemLayer(int request) {
    // A system layer whose save screen did not load has nothing to show.
    if (!m_SystemLayer || m_SystemLayer->CurrentKind() != kKindSaveScreen) return;
    if (request >= 0) {
        if (m_State != kIdle && m_State != kClickWait && m_State != kDialogWait) return;
        // A dialog underneath must not go on selecting while it is covered; EndTransition starts
        // it again once the system layer has closed.
        if (m_AwaitedKind >= 0)
            if (ZLayer* dialog = Peek(FindTopLayerOfKind(m_AwaitedKind))) dialog->StopSelect();
        // Not touched when closing, so the state from before the opening is the one that
        // EndTransition returns to.
        m_SavedState = m_State;
    }
    const bool show = request >= 0;
    if (m_SystemLayerShown == show) return;
    // Captured before m_SystemLayerShown changes, as that flag decides whether Compose draws the
    // system layer.
    _under_CaptureOld();
    m_SystemLayer->OpenScreen(request);
    m_SystemLayerShown = show;
    // The layers have not marked the area that the system layer covers or uncovers, so the new
    // picture needs a full redraw.
    _under_MarkAll();
    _under_CaptureNew();
    m_State = kTransition;
    m_TransMode = 46;
    m_TransStep = 64;
    m_Phase = 0;
    m_AfterTransition = show ? 3 : 1;
}

void ZLayerBase::HideSystemHideLayers() {
    if (m_State != kIdle || m_SystemHideLayer.empty()) return;
    m_ClickHidden.clear();
    for (int number : m_SystemHideLayer) {
        ZLayer* layer = Peek(number);
        if (!layer) continue;
        // Remembers just the layers that were visible, so the click that ends the wait does not
        // show one that was hidden before.
        if (layer->IsVisible()) m_ClickHidden.push_back(number);
        layer->Hide();
    }
    m_State = kClickWait;
}

void ZLayerBase::StartMovie(const std::string& file, int scaling, bool skippable) {
    if (CSurface32* screen = _under_Screen()) screen->Fill(0);
    if (m_Display) m_Display->MarkAllChanged();
    Present();
    // A movie that cannot be opened does not play, and the movie state ends
    // at the next frame.
    m_MoviePlayer.Open(file, scaling);
    m_MoviePlayer.Play();
    m_MovieSkippable = skippable;
    PollInput();
    if (g_Input) g_Input->EnableCursorAutoHide();
    // The items stay grey for the whole movie, because _under_EndOfFrame returns before updating
    // them in that state.
    _under_ShowMenuItems(false, false);
    if (g_BgmChannel) g_BgmChannel->Stop();
    if (g_VoiceChannel) g_VoiceChannel->Stop();
    if (g_SoundEffectSet) g_SoundEffectSet->StopAll();
    m_State = kMovie;
}

void ZLayerBase::EndTransition() {
    // 1 returns to m_SavedState, 3 waits for the system layer, 4 finishes a load, and any other
    // value goes idle.
    switch (m_AfterTransition) {
    case 1:
        m_State = m_SavedState;
        if (m_State == kDialogWait && m_AwaitedKind >= 0)
            if (ZLayer* dialog = Peek(FindTopLayerOfKind(m_AwaitedKind))) dialog->StartSelect();
        break;
    case 3:
        m_State = kSystemLayerWait;
        if (m_SystemLayer) m_SystemLayer->StartSelect();
        break;
    case 4:
        ClearAllReady();
        // Comes after ClearAllReady, which would otherwise discard this content, and before
        // _under_ApplyAll, which makes it current.
        if (ZLayer* ground = GetLayer(0)) ground->LoadReady("<:0:>");
        _under_ApplyAll();
        // The system layer stays shown through the load transition and is dropped only here, so
        // the area it covered has to be marked.
        m_SystemLayerShown = false;
        _under_MarkAll();
        m_State = kIdle;
        break;
    default:
        m_State = kIdle;
        break;
    }
}

// ---------------------------------------------------------------- effects and paths

void ZLayerBase::AddLayerEffect(int layer, int mode, int toSpeed, int froSpeed, int phaseSpeed,
                                const std::vector<int>& options) {
    m_Effects.Add(layer, mode, toSpeed, froSpeed, phaseSpeed, options);
}
void ZLayerBase::StartLayerEffects() { m_Effects.Start(); }
void ZLayerBase::EndLayerEffects() { m_Effects.End(); }
void ZLayerBase::SetPathPicture(const std::string& name) { m_MotionPath.SetPicture(name); }
void ZLayerBase::AddPathSegment(int mode, int time, const VRect& startRect, const VRect& endRect, int startSpeed) {
    m_MotionPath.AddSegment(mode, time, startRect, endRect, startSpeed);
}

// ---------------------------------------------------------------- frame

void ZLayerBase::_under_IdleFrame() {
    _under_UpdateLayers();
    Compose();
    if (!g_DirtyTiles) {
        _under_PresentWhole();
        return;
    }
    VRect bounds;
    // The bounds and the rectangles must both be taken before Clear, which forgets them.
    g_DirtyTiles->GetBounds(bounds);
    // The window takes the dirty rectangles themselves, not their box: two
    // small changes far apart stay two small uploads.
    _under_ShowDirtyRects();
    g_DirtyTiles->Clear();
    if (bounds.right > 0) _under_NotePresent(bounds);
}

void ZLayerBase::UpdateFrame() {
    // Kept as a separate call so that the early returns inside it still reach Present.
    _under_FrameByState();
    // Once a frame, changed or not: the window learns what changed above and
    // draws nothing when nothing did.
    Present();
}

void ZLayerBase::_under_FrameByState() {
    switch (m_State) {
    case kTransition:
        // Without a transition no picture was captured or stepped. The tiles marked by the change
        // are still dirty, and the next idle frame shows them.
        if (m_TransMode <= 0) {
            EndTransition();
            return;
        }
        if (_under_StepTransition()) EndTransition();
        _under_PresentWhole();
        break;
    case kMotionPath: {
        // m_Phase holds the time passed on the path. The sum is made in 64 bits and capped, so a
        // long path cannot overflow it into a negative time.
        m_Phase = static_cast<int>(std::min<int64_t>(int64_t{m_Phase} + g_System.FrameRate.FrameDelta, INT32_MAX));
        CSurface32* screen = _under_Screen();
        if (screen && m_MotionPath.DrawFrame(m_Phase, *screen)) {
            _under_PresentWhole();
            break;
        }
        m_MotionPath.Clear();
        EndTransition();
        // The path's picture covered every layer.
        _under_MarkAll();
        _under_UpdateLayers();
        Compose();
        _under_PresentWhole();
        break;
    }
    case kClickWait:
        // Either button ends the wait. The layers are shown again before Compose, so they appear
        // in this same frame.
        if (g_Input && (g_Input->IsLeftClick() || g_Input->IsRightClick())) {
            for (int number : m_ClickHidden)
                if (ZLayer* layer = Peek(number)) layer->Show();
            m_State = kIdle;
        }
        Compose();
        // Only the dirty tiles were drawn: the rest of the picture is the
        // window's already.
        _under_NotePresent({0, 0, g_System.ScreenWidth, g_System.ScreenHeight});
        _under_ShowDirtyRects();
        break;
    case kDialogWait: {
        // Searched for anew each frame, as the layer may have been emptied or loaded as another
        // kind since the dialog opened.
        const int number = FindTopLayerOfKind(m_AwaitedKind);
        if (number < 0) {
            // The dialog did not load as one, or its layer was emptied: the
            // script would wait for it forever.
            if (!m_DialogLossReported) LogErrorText(JP("ダイアログの入力で問題が発生した."));
            // Keeps a run of lost dialogs to one log line; the next dialog that is found clears
            // the flag.
            m_DialogLossReported = true;
            // Only the layer made for the dialog, if one was made.
            if (ZLayer* top = Peek(m_DialogLayer)) top->ClearCurrent();
            m_DialogLayer = -1;
            m_AwaitedKind = -1;
            m_State = kIdle;
            _under_MarkAll();
            _under_IdleFrame();
            break;
        }
        m_DialogLossReported = false;
        ZLayer* dialog = Peek(number);
        if (dialog && !dialog->IsBusy()) {
            CloseDialog();
            // Cleared after closing, so that opening the system layer later does not look for a
            // dialog that is gone.
            m_AwaitedKind = -1;
            return;
        }
        _under_IdleFrame();
        break;
    }
    case kSystemLayerWait:
        if (!m_SystemLayer || !m_SystemLayer->IsBusy()) {
            ShowSystemLayer(-1);
            return;
        }
        _under_IdleFrame();
        break;
    case kMovie:
        // A movie that is not skippable ends only by itself. The skip is a right click; a left
        // click does nothing.
        if (!_under_IsMoviePlaying() || (m_MovieSkippable && g_Input && g_Input->IsRightClick())) {
            m_MoviePlayer.Close();
            _under_MarkAll();
            _under_UpdateLayers();
            Compose();
            if (g_Input) g_Input->DisableCursorAutoHide();
            m_State = kIdle;
            _under_PresentWhole();
        } else {
            m_MoviePlayer.Update();
            VRect shown;
            m_MoviePlayer.GetRect(shown);
            _under_PresentRect(shown.Intersect({0, 0, g_System.ScreenWidth, g_System.ScreenHeight}));
        }
        break;
    default:
        _under_IdleFrame();
        break;
    }
    // Reached only by the cases that break. Frames that end an immediate transition, close a
    // dialog or close the system layer return earlier and leave the menu and the requests for the
    // next frame.
    _under_EndOfFrame();
}

// Stops at the first layer with content, so empty layers beneath it are kept. With 3 filled and 4
// and 5 empty, m_LayerCount falls from 6 to 4. Pointers to the deleted layers become invalid.
void ZLayerBase::_under_Trim() {
    for (int i = m_LayerCount - 1; i >= 0; --i) {
        auto& entry = m_Layers[static_cast<size_t>(i)];
        if (!entry) {
            m_LayerCount = i;
            continue;
        }
        if (!entry->IsEmpty()) break;
        entry.reset();
        m_LayerCount = i;
    }
}

void ZLayerBase::_under_ShowMenuItems(bool load, bool save) {
    const ZGameMenu& menu = g_System.Paths.m_Menu;
    if (load != m_LoadItemsShown) {
        menu.EnableItem(11, load);
        menu.EnableItem(13, load);
        m_LoadItemsShown = load;
    }
    if (save != m_SaveItemsShown) {
        menu.EnableItem(12, save);
        menu.EnableItem(14, save);
        m_SaveItemsShown = save;
    }
}

void ZLayerBase::_under_EndOfFrame() {
    // Counts idle frames in total, not in a row: other states pause the count without resetting
    // it.
    if (m_State == kIdle && ++m_IdleFrames > kTrimFrames) {
        _under_Trim();
        m_IdleFrames = 0;
    }
    if (m_State == kMovie) return;
    // What the menu bar offers for loading and saving.
    const bool load = g_System.SystemMode == 0 &&
                      (m_State == kIdle || m_State == kClickWait || m_State == kDialogWait) &&
                      !g_System.Paths.m_SaveScreenDefinition.empty();
    // Saving also needs a save point, which no script has taken yet.
    const bool save = load && g_System.SaveEnabled && m_SnapshotTaken;
    _under_ShowMenuItems(load, save);
    // The two requests last one frame: whoever wants to act on them must read them before this
    // point.
    g_System.Config.HistoryBackRequest = false;
    g_System.Config.Option36Request = false;
}

// ---------------------------------------------------------------- saved state

void ZLayerBase::SerializeLYR(ZSerialize& s) {
    // Serves both directions, as set by SetMode. When the section cannot be started, the members
    // keep their values.
    if (!s.Start("LYR", 0)) return;
    s.Set(&m_SystemHideLayer, "m_SystemHideLayer");
    s.Set(m_ScreenTransMode, "m_ScreenTransMode");
    s.Set(m_ScreenTransStep, "m_ScreenTransStep");
    s.Set(m_DialogTransMode, "m_DialogTransMode");
    s.Set(m_DialogTransStep, "m_DialogTransStep");
    s.End();
}

void ZLayerBase::Save(ZSerialize& s) {
    s.SetMode(true);
    SerializeLYR(s);
    m_Effects.Save(s);
    m_MotionPath.Save(s);
}

// Reads in the order Save wrote: the LYR section, the effects, then the path. The layers are not
// reset here but in EndTransition, after the transition away from the present screen.
void ZLayerBase::Load(ZSerialize& s) {
    _under_WakeAll();
    m_ClickHidden.clear();
    s.SetMode(false);
    SerializeLYR(s);
    // Assumes the items enabled, so the next frame end that offers neither sends the grey state to
    // all four again.
    m_LoadItemsShown = m_SaveItemsShown = true;
    // Takes the screen as it stands, without updating or composing, since the values read above
    // already belong to the loaded state.
    if (CSurface32* screen = _under_Screen()) CopyWhole(*screen, m_OldPicture);
    m_NewPicture.Fill(0);
    m_State = kTransition;
    m_SavedState = kIdle;
    m_Phase = 0;
    m_TransMode = 46;
    m_TransStep = 64;
    m_AfterTransition = 4;
    m_AwaitedKind = -1;
    m_Effects.Load(s);
    m_MotionPath.Load(s);
}
