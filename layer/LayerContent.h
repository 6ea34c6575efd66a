// ZLayerContent: the one interface of every layer kind (picture, animation
// set, buttons, message window, bars, choice dialog, static texts, counters,
// save screen, multi-animation, clickable map). The base class has no data
// and every operation has a harmless default; each kind replaces the ones it
// serves. ZNullContent stands in an empty slot of a layer.
//
// Kinds register a maker with SetContentFactory (from RegisterLayerKinds in
// layer/LayerKinds.cpp), so the layer creates them by kind number alone.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Surface32.h"
#include "script/ScriptFile.h"

class ZCellControl;

class ZLayerContent {
public:
    virtual ~ZLayerContent() = default;
    virtual bool IsNull() const { return false; }
    virtual void Load(const std::string& fileName) { (void)fileName; }
    virtual void SetCellControl(ZCellControl* control) { (void)control; }
    virtual void SetPosition(int x, int y) { (void)x, (void)y; }
    virtual bool IsBusy() { return false; }
    virtual void Update() {}
    // True when Update does nothing until the content is called again (a
    // still picture): the layer manager then stops updating its layer. A
    // still content is never busy.
    virtual bool IsStill() const { return false; }
    virtual void StartSelect() {}
    virtual void StopSelect() {}
    virtual void GetImageSize(int* width, int* height) { (void)width, (void)height; }

    // --- cells, animations and images ---
    virtual void SetCellCount(int count) { (void)count; }
    virtual void SetAnime(int cell, int id) { (void)cell, (void)id; }
    virtual void ChangeAnime(int cell, int id) { (void)cell, (void)id; }
    virtual void QueueAnime(int cell, int id) { (void)cell, (void)id; }
    virtual void PlayAnime(int cell, int id) { (void)cell, (void)id; }
    virtual void SetAnimePosZ(int cell, int x, int y, int z) { (void)cell, (void)x, (void)y, (void)z; }
    virtual void SetAnimePos(int cell, int x, int y) { (void)cell, (void)x, (void)y; }
    virtual void ResetCellSize(int cell) { (void)cell; }
    virtual void SetCellSize(int cell, int width, int height) { (void)cell, (void)width, (void)height; }
    virtual void ResumeAnime(int cell) { (void)cell; }
    virtual void StopAnime(int cell) { (void)cell; }
    virtual void PauseAnime(int cell) { (void)cell; }
    virtual bool IsAnimeRunning(int cell) { return (void)cell, false; }
    virtual void SetCellClip(int cell, const VRect* rect) { (void)cell, (void)rect; }
    virtual void SetCellAlpha(int cell, int alpha) { (void)cell, (void)alpha; }
    virtual void SetCellAlpha2(int cell, int alpha) { (void)cell, (void)alpha; }
    virtual void SetCellZ(int cell, int z) { (void)cell, (void)z; }
    virtual int GetAnimeId(int cell) { return (void)cell, -1; }
    virtual int64_t GetAnimeValue(int cell) { return (void)cell, -100000000; }
    virtual void SetCellVisible(int cell, bool visible) { (void)cell, (void)visible; }
    virtual void SetCgPixel(int cg, int x, int y, uint32_t pixel) { (void)cg, (void)x, (void)y, (void)pixel; }
    virtual uint32_t GetCgPixel(int cg, int x, int y) { return (void)cg, (void)x, (void)y, 0; }
    virtual void FillCgRect(int cg, int left, int top, int right, int bottom, uint32_t pixel) {
        (void)cg, (void)left, (void)top, (void)right, (void)bottom, (void)pixel;
    }
    virtual void BltCgToCg(int sourceCg, const VRect* sourceRect, int destCg, int x, int y) {
        (void)sourceCg, (void)sourceRect, (void)destCg, (void)x, (void)y;
    }
    virtual void StretchCgToCg(int sourceCg, const VRect* sourceRect, int destCg, const VRect* destRect) {
        (void)sourceCg, (void)sourceRect, (void)destCg, (void)destRect;
    }
    virtual uint32_t* GetCgPixels(int cg, int* width, int* height, VRect* rect) {
        return (void)cg, (void)width, (void)height, (void)rect, nullptr;
    }
    virtual CSurface32* GetCgPlane(int cg, int* width, int* height, VRect* rect) {
        return (void)cg, (void)width, (void)height, (void)rect, nullptr;
    }
    virtual void GetCgSize(int cg, int* width, int* height) { (void)cg, (void)width, (void)height; }
    virtual void SetCgCount(int count) { (void)count; }
    virtual void LoadCg(int cg, int x, int y, const std::string& imageSpec) { (void)cg, (void)x, (void)y, (void)imageSpec; }
    virtual void MakeSolidCg(int cg, int x, int y, int width, int height, uint32_t color, bool alpha) {
        (void)cg, (void)x, (void)y, (void)width, (void)height, (void)color, (void)alpha;
    }
    virtual void SetCgAttributes(int cg, int drawMode, bool colorKey, uint32_t keyColor) {
        (void)cg, (void)drawMode, (void)colorKey, (void)keyColor;
    }
    virtual void RedrawCell(int cell) { (void)cell; }
    virtual void RedrawCg(int cg, const VRect* rect) { (void)cg, (void)rect; }
    virtual void SetupAnimeItem(int item, int followers, int alphaPercent, int delay, int headFirst) {
        (void)item, (void)followers, (void)alphaPercent, (void)delay, (void)headFirst;
    }

    // --- buttons ---
    virtual void EnableButton(int button, int enabled) { (void)button, (void)enabled; }
    virtual void ShowButton(int button, int shown) { (void)button, (void)shown; }
    virtual void SetButtonReturn(int button, int returns) { (void)button, (void)returns; }
    virtual int GetFocusButton() { return -1; }
    virtual void SetButtonPos(int button, int x, int y) { (void)button, (void)x, (void)y; }
    virtual void SetButtonOn(int button, int on) { (void)button, (void)on; }
    virtual void PlayDrawAnime(int cell, int id) { (void)cell, (void)id; }
    virtual int GetSelectedButton() { return -1; }
    virtual bool IsButtonOn(int button) { return (void)button, false; }
    virtual int GetChangedButton() { return -1; }
    virtual int GetGroupOnButton(int group) { return (void)group, -1; }
    virtual int GetGroupChangedButton(int group) { return (void)group, -1; }

    // --- message text ---
    virtual void SetText(const std::string& text, bool alreadyRead) { (void)text, (void)alreadyRead; }

    // --- progress bars ---
    virtual void ShowBar(int bar, int x, int y) { (void)bar, (void)x, (void)y; }
    virtual void HideBar(int bar) { (void)bar; }
    virtual void SetBarValue(int bar, int64_t value) { (void)bar, (void)value; }
    virtual void SetBarValueInt(int bar, int value) { SetBarValue(bar, FromInt(value)); }

    // --- static texts ---
    virtual void RedrawTexts() {}
    virtual void SetTextString(int index, const std::string& text) { (void)index, (void)text; }
    virtual void SetTextPos(int index, int x, int y) { (void)index, (void)x, (void)y; }
    // shown 0 hides the string, anything else shows it.
    virtual void SetTextHidden(int index, int shown) { (void)index, (void)shown; }
    virtual void GetTextSize(int index, int* width, int* height) { (void)index, (void)width, (void)height; }

    // --- counters (a negative counter means all) and dynamic items ---
    virtual void ShowDefCounter(int counter) { (void)counter; }
    virtual void HideDefCounter(int counter) { (void)counter; }
    virtual void SetDefCounterValue(int counter, int64_t value) { (void)counter, (void)value; }
    virtual void SetDefCounterValueInt(int counter, int value) { SetDefCounterValue(counter, FromInt(value)); }
    virtual void SetCounterFormat(int counter, int format) { (void)counter, (void)format; }
    virtual void ShowCounter(int counter) { (void)counter; }
    virtual void HideCounter(int counter) { (void)counter; }
    virtual void SetCounterValue(int counter, int64_t value) { (void)counter, (void)value; }
    virtual void SetCounterValueInt(int counter, int value) { SetCounterValue(counter, FromInt(value)); }
    virtual void MoveCounter(int counter, int x, int y) { (void)counter, (void)x, (void)y; }
    virtual void AddDynCounter(int format, int x, int y, int64_t value) { (void)format, (void)x, (void)y, (void)value; }
    virtual void AddDynCounterInt(int format, int x, int y, int value) { AddDynCounter(format, x, y, FromInt(value)); }
    virtual void AddDynAnime(int id, int x, int y) { (void)id, (void)x, (void)y; }
    virtual void ClearDynItems() {}

    // --- save screen ---
    virtual void OpenScreen(int request) { (void)request; }

protected:
    static constexpr int64_t FromInt(int value) { return static_cast<int64_t>(value) * 100000000; }
};

class ZNullContent final : public ZLayerContent {
public:
    ~ZNullContent() override = default;
    bool IsNull() const override { return true; }
    bool IsStill() const override { return true; }
};

// What most kinds share: their own definition file, the cell control they
// were given (the file becomes its animation file), the position as the
// control's layer offset.
class ZFileContent : public ZLayerContent {
public:
    ZFileContent() = default;
    ZFileContent(const ZFileContent&) = delete;
    ZFileContent& operator=(const ZFileContent&) = delete;
    void SetCellControl(ZCellControl* control) override;
    void SetPosition(int x, int y) override;

protected:
    // Reads the definition file (with its loading line) and its CG keys into
    // the cell control; false, logged, when there is no control or no file.
    bool LoadDefinition(const std::string& fileName);

    ZScriptFile m_File;
    ZCellControl* m_CellControl = nullptr;
};

// Kind numbers of the layer contents.
enum ZLayerKind : int {
    kKindNothingPending = -2,
    kKindNone = -1,
    kKindImage = 0,
    kKindAnime = 1,
    kKindButtons = 2,
    kKindMessage = 3,
    kKindBars = 4,
    kKindDialog = 5,
    kKindStaticText = 6,
    kKindCounters = 7,
    kKindSaveScreen = 8,
    kKindMultiAnime = 9,
    kKindClickMap = 10,
    kKindCount = 11,
};

// The kind of a file name by its extension (case ignored): zan 1 ... zcm 10;
// bmp, zga, jpg, jpeg, png and none 0; anything else -1, with an error line.
int KindFromExtension(const std::string& fileName);

using ZContentFactory = std::unique_ptr<ZLayerContent> (*)();
// Installs (or with null removes) the maker of one kind.
void SetContentFactory(int kind, ZContentFactory factory);
ZContentFactory GetContentFactory(int kind);
// A new empty content of the kind; null when the kind has no maker.
std::unique_ptr<ZLayerContent> CreateContent(int kind);
// Registers every kind built into the player (layer/LayerKinds.cpp); run once,
// before the first content is made.
void RegisterLayerKinds();
