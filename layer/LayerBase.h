// ZLayerBase: the engine's one screen and layer manager. It owns the 1000
// numbered layers and the system layer (the save/load screen), runs the
// per-frame state machine (idle, transition, motion path, click wait after
// hiding layers, dialog wait, system-layer wait, movie), composes the layers
// bottom-up into the engine's screen plane through the dirty tiles and
// presents what changed.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layer/LayerEffect.h"
#include "layer/MotionPath.h"
#include "layer/MoviePlayer.h"
#include "layer/Transition.h"
#include "platform/Surface32.h"

class CDIBDraw;
class ZLayer;
class ZSerialize;

class ZLayerBase {
public:
    static constexpr int kLayerCount = 1000;
    // Idle frames after which empty top layers are deleted: the 101st.
    static constexpr int kTrimFrames = 100;

    enum State : int {
        kIdle = 0,
        kTransition = 1,
        kMotionPath = 2,
        kClickWait = 3,
        kDialogWait = 4,
        kSystemLayerWait = 5,
        kMovie = 6,
    };

    ZLayerBase();
    ~ZLayerBase();
    ZLayerBase(const ZLayerBase&) = delete;
    ZLayerBase& operator=(const ZLayerBase&) = delete;

    // --- set-up ---
    void AttachDisplay(CDIBDraw* display);
    void ResizeScreenPlanes();
    // A rule transition (modes 200..299) of the game definition.
    void SetUnivTransRule(int mode, const std::string& name, int width);
    // Creates the system layer when there is none and loads the save screen into it.
    void LoadSystemLayer(const std::string& name);

    // --- layers ---
    // The layer (made empty when missing); null, with an error line, for a
    // number outside 0..999.
    ZLayer* GetLayer(int number);
    // A new empty layer above the highest occupied one; null (logged) when
    // layer 999 is occupied.
    ZLayer* TopMostLayer();
    int FindTopLayerOfKind(int kind) const;
    bool IsAnyLayerBusy();
    void ClearAllReady();
    int LayerCount() const { return m_LayerCount; }
    // The layer when it exists, else null (never creates).
    ZLayer* Peek(int number) const;
    ZLayer* SystemLayer() const { return m_SystemLayer.get(); }

    // --- changes of the picture (most only while idle) ---
    void UpdateScreen();
    void OpenDialog(const std::string& file, int x, int y, const std::string& text);
    void OpenButtonDialog(const std::string& file, int x, int y, const std::vector<int>& pairs);
    void CloseDialog();
    void ShowSystemLayer(int request);
    void HideSystemHideLayers();
    void StartMovie(const std::string& file, int scaling, bool skippable);
    void EndTransition();

    // --- effects, paths and transitions ---
    void AddLayerEffect(int layer, int mode, int toSpeed, int froSpeed, int phaseSpeed,
                        const std::vector<int>& options);
    void StartLayerEffects();
    void EndLayerEffects();
    void SetPathPicture(const std::string& name);
    void AddPathSegment(int mode, int time, const VRect& startRect, const VRect& endRect, int startSpeed);
    // An undefined mode is reported and becomes 0; the step is kept.
    void SetScreenTrans(int mode, int step) {
        m_ScreenTransMode = m_Transition.IsValidTransMode(mode) ? mode : 0, m_ScreenTransStep = step;
    }
    void SetDialogTrans(int mode, int step) {
        m_DialogTransMode = m_Transition.IsValidTransMode(mode) ? mode : 0, m_DialogTransStep = step;
    }
    // The transition modes, the effect table and the rule slots.
    const ZScreenTransition& Transitions() const { return m_Transition; }
    const ZLayerRecordList& Effects() const { return m_Effects; }
    const ZMotionPath& MotionPath() const { return m_MotionPath; }

    // --- frame ---
    void UpdateFrame();
    // The screen plane with the changes marked so far (none: the window
    // keeps its picture).
    void Present();
    void Compose();

    // --- saved state ---
    void Save(ZSerialize& s);
    void Load(ZSerialize& s);
    void SerializeLYR(ZSerialize& s);

    int GetState() const { return m_State; }
    // The save point exists: the save menu items may be offered.
    void NoteSnapshotTaken() { m_SnapshotTaken = true; }
    // The presents of changed pictures the frames asked for, and the last
    // rectangle; the window itself receives only the changed rectangles.
    int ChangePresents() const { return m_ChangePresents; }
    VRect LastPresented() const { return m_LastPresented; }

    // Layer numbers a click-wait hide affects (@LSH); saved.
    std::vector<int32_t> m_SystemHideLayer;
    int32_t m_ScreenTransMode = 0;
    int32_t m_ScreenTransStep = 255;
    int32_t m_DialogTransMode = 0;
    int32_t m_DialogTransStep = 255;

private:
    void _under_UpdateLayers();
    void _under_CaptureOld();
    void _under_CaptureNew();
    // With a transition the new picture, else one plain update and composition.
    void _under_CaptureNewOrCompose();
    void _under_OpenDialogLayer(const std::string& file, int x, int y, int kind,
                                const std::function<void(ZLayer&)>& prepare);
    void _under_DrawRange(int from, int to);
    int _under_StartPhase() const;
    // One step of the running transition; true at its end.
    bool _under_StepTransition();
    void _under_LoadUnivTransRule(int mode);
    // The frame handlers of the states that share the idle drawing.
    void _under_IdleFrame();
    // Counts a present of the rectangle (ChangePresents, LastPresented).
    void _under_NotePresent(const VRect& rect);
    // Counts it and tells the window the rectangle changed.
    void _under_PresentRect(const VRect& rect);
    // Tells the window the dirty rectangles changed.
    void _under_ShowDirtyRects();
    void _under_PresentWhole();
    // ApplyReady on every layer from 0 up, marking what became current.
    void _under_ApplyAll();
    void _under_FrameByState();
    void _under_Trim();
    void _under_EndOfFrame();
    // Greys or enables menu items 11/13 and 12/14 when their state changes.
    void _under_ShowMenuItems(bool load, bool save);
    bool _under_IsMoviePlaying() const { return m_MoviePlayer.IsPlaying(); }
    void _under_MarkAll();
    CSurface32* _under_Screen() const;
    // Layers whose Update is skipped: still after their last update and not
    // handed out since (whoever takes a layer may change it).
    void _under_Wake(int number) const {
        m_Awake[static_cast<size_t>(number) / 64] |= uint64_t{1} << (number % 64);
    }
    void _under_WakeAll() const { m_Awake.fill(~uint64_t{0}); }

    int m_State = kIdle;
    bool m_LoadItemsShown = true;
    bool m_SaveItemsShown = true;
    bool m_SnapshotTaken = false;
    CDIBDraw* m_Display = nullptr;
    std::array<std::unique_ptr<ZLayer>, kLayerCount> m_Layers;
    std::unique_ptr<ZLayer> m_SystemLayer;
    bool m_SystemLayerShown = false;
    int m_LayerCount = 0;
    int m_IdleFrames = 0;
    std::vector<int> m_ClickHidden;
    int m_Phase = 0;
    int m_TransMode = 0;
    int m_TransStep = 255;
    int m_AfterTransition = 0;
    int m_SavedState = 0;
    int m_AwaitedKind = -1;
    int m_DialogLayer = -1;  // the layer the last dialog was opened on, -1 none
    bool m_EffectsLastTime = false;
    bool m_DialogLossReported = false;
    CSurface32 m_OldPicture;
    CSurface32 m_NewPicture;
    CSurface32 m_EffectWork;
    bool m_MovieSkippable = false;
    ZMoviePlayer m_MoviePlayer;
    ZScreenTransition m_Transition;
    ZLayerRecordList m_Effects;
    ZMotionPath m_MotionPath;
    int m_ChangePresents = 0;
    VRect m_LastPresented;
    mutable std::array<uint64_t, (kLayerCount + 63) / 64> m_Awake{};
};

// The engine-wide manager, created by the system start-up after the dirty
// tiles and deleted by its shutdown (null outside).
extern ZLayerBase* g_LayerBase;
