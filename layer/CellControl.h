// ZCellControl: the picture store and sprite list of one layer.
//
// Images (CGs) are numbered ZCell records, each with a plane (a 32-bit
// surface, shared between images loaded from the same file) or plane-less
// (an effect drawn over a rectangle: fill, add, subtract, invert, mosaic).
// Cells (draw numbers) are the drawn items: each shows one image, or nothing,
// with its own ZCellInfo drawing record. Every change of a cell marks its
// screen area in the engine-wide dirty-tile map (layer/DirtyTiles.h).
//
// Cell animation players and button records ride along with the cells (one
// slot per cell, null until used); the animation and button code adds its
// operations to this class in its own files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layer/ButtonDef.h"
#include "platform/Surface32.h"
#include "text/TextControl.h"

// Screen coordinates are kept within +-2^28 so sums of positions, offsets
// and sizes from scripts cannot overflow; anything that far is off screen.
constexpr int64_t kCoordLimit = int64_t{1} << 28;
inline int ClampCoord(int64_t v) {
    return static_cast<int>(v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v);
}
// Whether a rectangle side, size or position from a file lies in that range
// (readers refuse what does not, before any sum is made with it).
inline bool IsCoord(int64_t v) { return v >= -kCoordLimit && v <= kCoordLimit; }

class ZAnimePlayer;
class ZButtonDef;
class ZDirtyTiles;
class ZResourceFile;
class ZScriptFile;

// One cell's drawing record; also an image's default drawing values.
struct ZCellInfo {
    int m_X = 0, m_Y = 0;
    // Draw mode (images with a plane: 0 normal, 1 add, 2 subtract) or effect
    // mode (plane-less images: 0 fill, 1 add, 2 subtract, 3 invert, 4 mosaic).
    int m_Mode = 0;
    bool m_SizeOn = false;  // stretch the image to m_Width x m_Height
    int m_Width = 0, m_Height = 0;
    uint32_t m_FillColor = 0;  // 0x00RRGGBB, plane-less images
    int m_EffectValue = 0;     // mosaic block size
    bool m_Alpha1On = false;
    int m_Alpha1 = 128;
    bool m_Alpha2On = false;
    int m_Alpha2 = 128;
    bool m_FadeOn = false;
    int m_FadeLevel = 0, m_FadeStep = 0;
    bool m_ClipOn = false;
    VRect m_Clip;  // screen coordinates (the layer offset included)
    int m_Group = 0;
    int m_Id = 0;
    int m_Priority = 0;
    bool m_Visible = true;
    // Derived from the alphas and the fade by UpdateColor.
    uint32_t m_Color = 0x00FFFFFF;  // the same byte X in red, green and blue
    uint32_t m_InvColor = 0;
    bool m_AnyFactor = false;

    void Reset();
    // Takes position, mode, fill colour, effect value and fade from an
    // image's defaults; the rest stays the cell's.
    void SetFromCg(const ZCellInfo& cg);
    // X = a1 x a2 x fade / 65025, each factor 255 when off; the inverse is
    // 0 with alpha 2 on (the image covers what lies below), else 0xFFFFFF - X.
    void UpdateColor();
};

// One image.
class ZCell {
public:
    std::shared_ptr<CSurface32> m_Plane;  // null: no plane
    std::string m_Name;                    // the file the plane came from, else ""
    int m_Width = 0, m_Height = 0;         // of the source rectangle, else the plane
    bool m_HasSourceRect = false;
    VRect m_SourceRect;                    // plane coordinates
    int m_OffsetX = 0, m_OffsetY = 0;
    bool m_ColorKey = false;               // draw with the plane's colour key
    bool m_PlaneLess = false;              // an effect over a rectangle
    bool m_Derived = false;                // rebuilt from a source and a mask image
    int m_SourceCg = 0, m_MaskCg = 0;
    int m_Group = 0;
    int m_Id = 0;
    ZLetterStyle m_TextStyle;              // the letter run the plane was drawn from
    bool m_IsText = false;
    ZCellInfo m_Default;
    CSurface32 m_Work;                     // drawing with a factor

    // Everything but group, id and the default record (the plane was let go of).
    void Reset();
    // A rectangle (plane coordinates), or null: the whole plane; a plane-less
    // image covers the screen.
    void SetSourceRect(const VRect* rect);
    const VRect* SourceRect() const { return m_HasSourceRect ? &m_SourceRect : nullptr; }
    bool HasPixels() const { return m_Plane && m_Plane->IsCreated(); }

    // Draws the image with one cell's record at the layer offset into the
    // screen, clipped to the dirty rectangle.
    void Draw(const ZCellInfo& info, int layerX, int layerY, const VRect& dirty, CSurface32& screen);

private:
    void _under_DrawPlane(const ZCellInfo& info, int x, int y, const VRect& dirty, CSurface32& screen);
    void _under_DrawEffect(const ZCellInfo& info, int x, int y, const VRect& dirty, CSurface32& screen);
    CSurface32& _under_Work(int width, int height);
};

class ZCellControl {
public:
    // Counts and indexes from scripts beyond these are refused with an error
    // line (a text window makes one image and one cell per letter run).
    static constexpr int kMaxCells = 8192;
    static constexpr int kMaxCgs = 8192;
    static constexpr int kLastPriority = 2147483647;

    ZCellControl();
    ~ZCellControl();
    ZCellControl(const ZCellControl&) = delete;
    ZCellControl& operator=(const ZCellControl&) = delete;

    // Offset (0, 0), visible, draw order off, button input off; images and
    // cells stay.
    void Reset();
    void FreeCells();
    void FreeCgs();

    // --- images ---
    int CgCount() const { return static_cast<int>(m_Cgs.size()); }
    // The image, or null out of range (no message).
    ZCell* GetCg(int cg) const;
    // Appends count reset images with the group and fresh ids; the first new
    // number, or -1 for a count of 0 or less (or beyond the cap, logged).
    int AddCgs(int count, int group);
    void SetCgFile(int cg, const std::string& fileName);
    void LoadCgFile(int cg, const std::string& fileName);
    // width x height raw pixels (B, G, R, A) read from the open file. False,
    // logged, with the image left without a plane for a bad size or a short read.
    bool LoadCgRaw(int cg, int width, int height, bool alpha, ZResourceFile& file);
    void MakeSolidCg(int cg, int width, int height, uint32_t color, bool alpha);
    void MakeEmptyCg(int cg);
    void MakeTextCg(int cg, const ZLetterStyle& run);
    void MakeDerivedCg(int cg, int sourceCg, int maskCg);
    void MakeMosaicCg(int cg, int width, int height, int block);
    void CopyCg(int cg, int sourceCg);
    void ClearCg(int cg);
    void RemoveCgGroup(int group);
    int NewCgGroup() const;
    void SetCgOffset(int cg, int x, int y);
    void SetCgSourceRect(int cg, const VRect* rect);
    void AlignCg(int cg, int horizontal, int vertical, int x, int y);
    void SetCgDrawMode(int cg, int mode);
    void SetCgFade(int cg, int level, int step);
    void SetCgFill(int cg, int effectValue, uint32_t color);
    void SetCgKeyEnabled(int cg, bool on);
    void SetCgKeyFromPixel(int cg, int x, int y);
    void SetCgKeyColor(int cg, uint32_t color);
    void GetCgSize(int cg, int* width, int* height) const;

    // --- pixels of images (image coordinates: relative to the source rectangle) ---
    void SetCgPixel(int cg, int x, int y, uint32_t pixel);
    uint32_t GetCgPixel(int cg, int x, int y) const;
    void FillCgRect(int cg, int left, int top, int right, int bottom, uint32_t pixel);
    void BltCgToCg(int sourceCg, const VRect* sourceRect, int destCg, int x, int y);
    void StretchCgToCg(int sourceCg, const VRect* sourceRect, int destCg, const VRect* destRect);
    uint32_t* GetCgPixels(int cg, int* width, int* height, VRect* rect);
    CSurface32* GetCgPlane(int cg, int* width, int* height, VRect* rect);
    // Copies the image onto the target at (x, y), stretched to width x height
    // when both are 0 or more.
    void BltCg(int cg, CSurface32& target, int x, int y, int width = -1, int height = -1) const;
    void UpdateDerivedCg(int cg, bool moveMask, int dx, int dy);

    // --- cells ---
    int CellCount() const { return static_cast<int>(m_CellInfos.size()); }
    // The record, or null out of range (no growth).
    ZCellInfo* GetCellInfo(int cell) const;
    // The image the cell shows, or null.
    ZCell* GetCellCg(int cell) const;
    // The number of the image the cell shows, -1 for none or out of range.
    int GetCellCgIndex(int cell) const;
    int AddCells(int count, int group);
    int DrawInsert(int at, int count, int group);
    void RemoveCellGroup(int group);
    int NewCellGroup() const;
    int GetCellId(int cell) const;
    int FindCellById(int id) const;
    void SetCellCg(int cell, int cg);
    void SetCellCgPos(int cell, int cg, int x, int y);
    void SetCellPos(int cell, int x, int y);
    void MoveCell(int cell, int dx, int dy);
    void MoveGroup(int group, int dx, int dy);
    void SetCellSize(int cell, int width, int height);
    void ResetCellSize(int cell);
    // Layer coordinates; null removes the clip.
    void SetCellClip(int cell, const VRect* rect);
    void SetCellAlpha(int cell, int alpha);
    void SetCellAlpha2(int cell, int alpha);
    void SetCellVisible(int cell, bool visible);
    void SetCellZ(int cell, int priority);
    void SetOffset(int x, int y);
    int OffsetX() const { return m_OffsetX; }
    int OffsetY() const { return m_OffsetY; }
    void StepFade(int cell);

    // A negative cell logs the error and gives false; a cell at or beyond
    // the count grows the cells to include it (false, logged, beyond the cap).
    bool CheckCell(int cell);

    // --- redraw marking ---
    // The screen rectangle a cell covers (layer offset, image offset, size
    // override included); empty when it shows no image.
    VRect CellScreenRect(int cell) const;
    void RedrawCell(int cell);
    void RedrawCellRect(int cell, const VRect& part);
    void RedrawAll();
    void RedrawCg(int cg, const VRect* rect);

    // --- drawing ---
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool on) { m_Visible = on; }
    bool IsDrawOrderOn() const { return m_DrawOrderOn; }
    // Switching it on sorts the cells by priority.
    void SetDrawOrder(bool on);
    void SortDrawOrder();
    const std::vector<std::pair<int, int>>& DrawOrder() const { return m_DrawOrder; }

    // The per-frame step: button input, cell animations, then the cell fades.
    void UpdateCells();
    // UpdateCells would change nothing: no button input or sounds, no
    // animation that runs, no fade.
    bool IsStill() const;

    // The content's definition file, where the cells' animation scripts live.
    void SetAnimeFile(ZScriptFile* file) { m_AnimeFile = file; }
    ZScriptFile* AnimeFile() const { return m_AnimeFile; }

    // Button input state (the first frame after showing lets the focus follow
    // the mouse at once).
    void SetFirstFrame(bool on) { m_FirstFrame = on; }
    bool IsFirstFrame() const { return m_FirstFrame; }
    bool AreButtonsActive() const { return m_ButtonsActive; }

    // --- cell animations (layer/CellAnime.cpp) ---
    // Every one checks the cell first (negative: logged, nothing done).
    // A negative id removes the player (the cell shows nothing); otherwise the
    // cell's player is set to the animation's label, stopped.
    void SetAnime(int cell, int id);
    // SetAnime unless the player already has this id.
    void ChangeAnime(int cell, int id);
    // Starts at once on a stopped player, else queued behind the running one.
    void QueueAnime(int cell, int id);
    // The offset added to every frame's reference point.
    void SetAnimePos(int cell, int x, int y);
    void ResumeAnime(int cell);
    void StopAnime(int cell);
    void PauseAnime(int cell);
    bool IsAnimeRunning(int cell);
    int GetAnimeId(int cell);
    int64_t GetAnimeValue(int cell);
    // One frame of one cell's animation.
    void AnimeStep(int cell);
    // The cell's player, or null (no growth, no message).
    const ZAnimePlayer* GetAnimePlayer(int cell) const;

    // --- buttons (layer/Button.cpp) ---
    // Reads the button keys into the list's buttons and the options (reset
    // first). 0, or 1 when a bad group ended the reading (what was read stays).
    static int LoadButtonDefinitions(ZScriptFile& file, ZButtonDefList& list, ZButtonOption& options);
    void SetButtonOption(const ZButtonOption& options) { m_ButtonOption = options; }
    const ZButtonOption& ButtonOption() const { return m_ButtonOption; }
    // The button sounds' set reads its keys from the file.
    void LoadButtonSounds(ZScriptFile& file);
    ZButtonSoundSet* ButtonSounds() const { return m_ButtonSounds.get(); }
    // Makes the cell a button with a copy of the definition; null removes it.
    void SetButton(int cell, const ZButtonDef* def);
    void FreeButtons();
    // Input on (state reset, focus follows the mouse at once) or off: 1;
    // 0 and nothing done without any button.
    int ActivateButtons(bool on);
    int CountButtons() const;
    // The cell of button n, or -1.
    int FindButton(int n) const;
    ZButtonDef* GetButton(int n) const;
    void SetButtonOn(int n, bool on);
    void EnableButton(int n, bool flag);
    void ShowButton(int n, bool flag);
    void SetButtonReturn(int n, bool flag);
    void SetButtonPos(int n, int x, int y);
    void SetButtonNeighbours(int n, int up, int down, int left, int right);
    bool IsButtonOn(int n) const;
    int GetGroupOnButton(int group) const;
    int GetGroupChangedButton(int group) const;
    const ZButtonState& ButtonState() const { return m_ButtonState; }
    int PressedButton() const { return m_PressedButton; }
    // The per-frame input step: focus, press, cancel, decision.
    void Update();
    // Redraws button n after a focus change and plays its hover sound.
    void SetHandleButton(int n);
    // Shows the button's state on its cell.
    void RedrawButton(int cell);
    // The hit area from an image: its size, or its size and shape.
    void ButtonMapSize(int cell, int image);
    void ButtonMapRegion(int cell, int image);
    void MoveMouseToButton(int cell);

private:
    // Moves the focus; true when it changed (the numbers that lost and got it, -1 none).
    bool UpdateFocus(int& lost, int& got);
    void HandlePress(int focusCell);
    void HandleCancel();
    void _under_PlayButtonSound(int slot);
    ZAnimePlayer* _under_Player(int cell) const;
    void _under_DeletePlayer(int cell);
    friend void DrawCells(ZCellControl& control, CSurface32& screen, ZDirtyTiles& tiles);

    // The image with a message for a number out of range.
    ZCell* _under_CheckedCg(int cg, const char* operation) const;
    void _under_ReleaseCg(ZCell& cg);
    // Release, reset, name "", a new plane (cleared) of the size; false when
    // the size is refused (the image then has no plane).
    bool _under_NewPlane(ZCell& cg, int width, int height);
    void _under_MarkCell(int cell);
    void _under_MarkRect(const VRect& rect);
    void _under_DeleteCell(int cell);
    void _under_InsertCells(int at, int count, int group);
    void _under_MarkCellsShowing(const ZCell* cg);

    std::vector<std::unique_ptr<ZCell>> m_Cgs;
    std::vector<ZCell*> m_CellCgs;
    std::vector<std::unique_ptr<ZCellInfo>> m_CellInfos;
    std::vector<std::unique_ptr<ZAnimePlayer>> m_AnimePlayers;
    std::vector<std::unique_ptr<ZButtonDef>> m_Buttons;
    int m_OffsetX = 0, m_OffsetY = 0;
    bool m_Visible = true;
    bool m_DrawOrderOn = false;
    std::vector<std::pair<int, int>> m_DrawOrder;  // (priority, cell)
    ZScriptFile* m_AnimeFile = nullptr;
    bool m_ButtonsActive = false;
    bool m_FirstFrame = true;
    int m_PressedButton = 0;
    std::unique_ptr<ZButtonSoundSet> m_ButtonSounds;  // made by the installed maker when sounds are loaded
    ZButtonOption m_ButtonOption;
    ZButtonState m_ButtonState;
};

// Draws every visible cell of a visible control once per dirty rectangle, in
// index order or, with the draw order on, by priority.
void DrawCells(ZCellControl& control, CSurface32& screen, ZDirtyTiles& tiles);
// The same into the engine's screen plane with the engine-wide dirty tiles.
void DrawCells(ZCellControl& control);
