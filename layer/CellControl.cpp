/*
 * Keeps a layer's images and the cells that show them, and marks the screen areas to redraw when
 * they change. Each cell is one index into four parallel vectors (image pointer, info, animation
 * player, button), which must grow and shrink together; the draw order is kept beside them. Cells
 * only point at images the control owns, so those pointers are cleared before an image is freed. A
 * change that moves or resizes a cell marks its area before and after, to cover both what it
 * leaves and what it enters. UpdateCells runs a frame: Update, then animation scripts, then fades.
 */
#include "layer/CellControl.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "core/ResourceFile.h"
#include "core/System.h"
#include "layer/AnimePlayer.h"
#include "layer/ButtonDef.h"
#include "layer/CgOps.h"
#include "layer/DirtyTiles.h"
#include "platform/Blit.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "text/TextDraw.h"

namespace {

void LogBadCell() { LogErrorText(JP("不適切なアニメ・ハンドルが指定されています.")); }

// Inserts count empty slots before at.
template <class T>
void InsertEmpty(std::vector<std::unique_ptr<T>>& slots, std::ptrdiff_t at, int count) {
    // Unique pointers cannot be copied, so the empty slots are made in a list of their own and
    // moved in.
    std::vector<std::unique_ptr<T>> empty(static_cast<size_t>(count));
    slots.insert(slots.begin() + at, std::make_move_iterator(empty.begin()), std::make_move_iterator(empty.end()));
}

// The smallest ids from 1 up that none of `used` has, one per call.
class FreeIds {
public:
    // Larger ids can be ignored: among the numbers 1 to used + extra + 1, at least extra + 1 are
    // free. With 1, 2 and 5 in use, the calls give 3 and then 4.
    explicit FreeIds(const std::vector<int>& used, size_t extra) : m_Taken(used.size() + extra + 2, false) {
        for (int id : used)
            if (id > 0 && static_cast<size_t>(id) < m_Taken.size()) m_Taken[id] = true;
    }
    int Next() {
        while (m_Next < m_Taken.size() && m_Taken[m_Next]) ++m_Next;
        // Makes room when more ids are asked for than the constructor was told.
        m_Taken.resize(std::max(m_Taken.size(), m_Next + 1), false);
        m_Taken[m_Next] = true;
        return static_cast<int>(m_Next);
    }

private:
    std::vector<bool> m_Taken;
    size_t m_Next = 1;
};

int ScreenWidth() { return g_System.ScreenWidth; }
int ScreenHeight() { return g_System.ScreenHeight; }

}  // namespace

// ---------------------------------------------------------------- ZCellInfo

void ZCellInfo::Reset() {
    // Group, id and visibility are not touched here; _under_InsertCells sets the first two after
    // this call.
    m_X = m_Y = 0;
    m_Mode = 0;
    m_SizeOn = false;
    m_Width = m_Height = 0;
    m_FillColor = 0;
    m_EffectValue = 0;
    m_Alpha1On = m_Alpha2On = false;
    m_Alpha1 = m_Alpha2 = 128;
    m_FadeOn = false;
    m_FadeLevel = m_FadeStep = 0;
    m_ClipOn = false;
    m_Clip = {};
    m_Color = 0x00FFFFFF;
    m_InvColor = 0;
    m_AnyFactor = false;
}

// Takes over what the image prescribes and leaves what belongs to the cell: size, clip and both
// alphas. A fade starts again from the image's level each time an image is set.
void ZCellInfo::SetFromCg(const ZCellInfo& cg) {
    m_X = cg.m_X, m_Y = cg.m_Y;
    m_Mode = cg.m_Mode;
    m_FillColor = cg.m_FillColor;
    m_EffectValue = cg.m_EffectValue;
    m_FadeOn = cg.m_FadeOn, m_FadeLevel = cg.m_FadeLevel, m_FadeStep = cg.m_FadeStep;
    UpdateColor();
}

// Call this after any change to an alpha or the fade, as the colours are derived from them. The
// factors multiply, with 255 for one that is off: alpha 128 and fade 64 give 128 * 255 * 64 /
// 65025 = 32, so m_Color is 0x202020 and m_InvColor 0xDFDFDF. The largest product, 255 cubed, fits
// 32 bits.
void ZCellInfo::UpdateColor() {
    const uint32_t a1 = m_Alpha1On ? static_cast<uint32_t>(std::clamp(m_Alpha1, 0, 255)) : 255;
    const uint32_t a2 = m_Alpha2On ? static_cast<uint32_t>(std::clamp(m_Alpha2, 0, 255)) : 255;
    const uint32_t fade = m_FadeOn ? static_cast<uint32_t>(std::clamp(m_FadeLevel, 0, 255)) : 255;
    const uint32_t x = a1 * a2 * fade / 65025;
    m_Color = x << 16 | x << 8 | x;
    m_InvColor = m_Alpha2On ? 0 : 0x00FFFFFFu - m_Color;
    m_AnyFactor = m_Alpha1On || m_Alpha2On || m_FadeOn;
}

// ---------------------------------------------------------------- ZCell

void ZCell::Reset() {
    m_Plane.reset();
    m_Name.clear();
    m_Width = m_Height = 0;
    m_HasSourceRect = false;
    m_SourceRect = {};
    m_OffsetX = m_OffsetY = 0;
    m_ColorKey = m_PlaneLess = m_Derived = false;
    m_SourceCg = m_MaskCg = 0;
    m_IsText = false;
    m_Work.Release();
}

// A given rectangle sets the size. Without one the size is that of the whole plane, or of the
// screen when there is no plane. Only a plane-less image then gets a rectangle of its own, which
// CellScreenRect adds to the position.
void ZCell::SetSourceRect(const VRect* rect) {
    if (rect) {
        m_HasSourceRect = true;
        m_SourceRect = *rect;
        m_Width = rect->Width();
        m_Height = rect->Height();
    } else if (m_PlaneLess) {
        m_HasSourceRect = true;
        m_SourceRect = {0, 0, ScreenWidth(), ScreenHeight()};
        m_Width = ScreenWidth();
        m_Height = ScreenHeight();
    } else if (m_Plane) {
        m_HasSourceRect = false;
        m_Width = m_Plane->Width();
        m_Height = m_Plane->Height();
    } else {
        m_HasSourceRect = false;
        m_Width = ScreenWidth();
        m_Height = ScreenHeight();
    }
}

// ---------------------------------------------------------------- life

ZCellControl::ZCellControl() { Reset(); }

ZCellControl::~ZCellControl() {
    // Cells go first, as marking their areas needs the sizes of the images they point at.
    FreeCells();
    FreeCgs();
}

// Puts back the control's own settings only; cells and images stay.
void ZCellControl::Reset() {
    m_OffsetX = m_OffsetY = 0;
    m_Visible = true;
    m_DrawOrderOn = false;
    m_DrawOrder.clear();
    m_ButtonState.Reset();
    m_ButtonsActive = false;
    m_FirstFrame = true;
    m_PressedButton = 0;
}

void ZCellControl::FreeCells() {
    // Marked while the cells still have their images, since afterwards their areas are unknown.
    for (int i = 0; i < CellCount(); ++i) _under_MarkCell(i);
    m_CellCgs.clear();
    m_CellInfos.clear();
    m_AnimePlayers.clear();
    m_Buttons.clear();
    m_DrawOrderOn = false;
    m_DrawOrder.clear();
}

void ZCellControl::FreeCgs() {
    // Cells may still point at the images: they show nothing from now on.
    std::fill(m_CellCgs.begin(), m_CellCgs.end(), nullptr);
    for (auto& cg : m_Cgs) _under_ReleaseCg(*cg);
    m_Cgs.clear();
}

// ---------------------------------------------------------------- images

ZCell* ZCellControl::GetCg(int cg) const {
    return cg >= 0 && cg < CgCount() ? m_Cgs[static_cast<size_t>(cg)].get() : nullptr;
}

// The reporting form of GetCg: it logs a bad number with the caller's name and still returns null,
// so callers have to test the result.
ZCell* ZCellControl::_under_CheckedCg(int cg, const char* operation) const {
    ZCell* image = GetCg(cg);
    if (!image) LogError(JP("不適切なＣＧ番号が指定されています.(%s %d)").c_str(), operation, cg);
    return image;
}

int ZCellControl::AddCgs(int count, int group) {
    if (count <= 0) return -1;
    if (count > kMaxCgs - CgCount()) {
        LogError(JP("ＣＧの数が多すぎます.(%d)").c_str(), CgCount() + count);
        return -1;
    }
    // Ids are kept apart from indexes: removing an image moves the indexes behind it, but ids
    // stay. A freed id may be given out again.
    std::vector<int> used;
    used.reserve(m_Cgs.size());
    for (const auto& cg : m_Cgs) used.push_back(cg->m_Id);
    FreeIds ids(used, static_cast<size_t>(count));
    const int first = CgCount();
    for (int i = 0; i < count; ++i) {
        auto cg = std::make_unique<ZCell>();
        cg->Reset();
        cg->m_Default.Reset();
        cg->m_Group = group;
        cg->m_Id = ids.Next();
        m_Cgs.push_back(std::move(cg));
    }
    return first;
}

void ZCellControl::_under_ReleaseCg(ZCell& cg) {
    // Images loaded from one file share the plane; it goes with the last of
    // them (the shared pointer counts them).
    cg.m_Name.clear();
    cg.m_Plane.reset();
}

// Lets go of the old plane before making a new one, so other images that share it keep their
// pixels. The image is fully reset, so settings must be made after this call. When the size is
// refused the image has no plane and counts as screen-sized.
bool ZCellControl::_under_NewPlane(ZCell& cg, int width, int height) {
    _under_ReleaseCg(cg);
    cg.Reset();
    auto plane = std::make_shared<CSurface32>();
    if (!plane->Create(width, height)) {
        CErrorLog::Write("ZCellControl: plane size %d x %d refused", width, height);
        cg.SetSourceRect(nullptr);
        return false;
    }
    cg.m_Plane = std::move(plane);
    cg.SetSourceRect(nullptr);
    return true;
}

void ZCellControl::SetCgFile(int cg, const std::string& fileName) {
    ZCell* image = _under_CheckedCg(cg, "SetCgFile");
    if (!image) return;
    _under_ReleaseCg(*image);
    image->Reset();
    LoadCgFile(cg, fileName);
    // Comes after the load, because LoadCgFile itself does not adjust the image's size to the new
    // plane.
    image->SetSourceRect(nullptr);
}

void ZCellControl::LoadCgFile(int cg, const std::string& fileName) {
    ZCell* image = _under_CheckedCg(cg, "LoadCgFile");
    if (!image) return;
    // An empty name would share the plane of a solid or text image, which
    // belongs to that image alone.
    if (fileName.empty()) return;
    for (const auto& other : m_Cgs) {
        if (other.get() != image && other->m_Name == fileName) {
            // Shared and not copied: pixels written through one image show in every other image
            // with this file.
            image->m_Plane = other->m_Plane;
            image->m_Name = fileName;
            return;
        }
    }
    // A plane that another image also holds must not be loaded over, so a fresh one is made; a
    // plane held by this image alone is used again.
    if (!image->m_Plane || image->m_Plane.use_count() > 1) image->m_Plane = std::make_shared<CSurface32>();
    if (image->m_Plane->Load(fileName) != 0) {
        // Damaged pictures were reported by the reader; a missing one is ours to report.
        ZResourceFile probe;
        if (probe.ExistsWithSearchList(fileName) != 0) LogFileNotFound(fileName);
    }
    // Kept after a failed load too, so later images with this name share the plane and do not try
    // the file again.
    image->m_Name = fileName;
}

bool ZCellControl::LoadCgRaw(int cg, int width, int height, bool alpha, ZResourceFile& file) {
    ZCell* image = _under_CheckedCg(cg, "LoadCgRaw");
    if (!image) return false;
    _under_ReleaseCg(*image);
    image->Reset();
    if (width <= 0 || height <= 0 || width > CSurface32::kMaxSide || height > CSurface32::kMaxSide) {
        CErrorLog::Write("ZCellControl::LoadCgRaw() bad size %d x %d", width, height);
        image->SetSourceRect(nullptr);
        return false;
    }
    // Multiplied in 64 bits, so that the comparison with the file size sees the true number.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    auto plane = std::make_shared<CSurface32>();
    // The file's size bounds the plane before anything is allocated.
    if (bytes > file.GetSize() || !plane->Create(width, height) ||
        file.ReadBytes(plane->Pixels(), static_cast<uint32_t>(bytes)) != 0) {
        CErrorLog::Write("ZCellControl::LoadCgRaw() cannot read %d x %d pixels", width, height);
        image->SetSourceRect(nullptr);
        return false;
    }
    plane->SetHasAlpha(alpha);
    // Handed over only after all pixels were read; a failed read leaves the image without a plane.
    image->m_Plane = std::move(plane);
    image->SetSourceRect(nullptr);
    image->m_ColorKey = false;
    return true;
}

void ZCellControl::MakeSolidCg(int cg, int width, int height, uint32_t color, bool alpha) {
    ZCell* image = _under_CheckedCg(cg, "MakeSolidCg");
    if (!image || !_under_NewPlane(*image, width, height)) return;
    image->m_Plane->Fill(color);
    image->m_Plane->SetHasAlpha(alpha);
}

void ZCellControl::MakeEmptyCg(int cg) {
    ZCell* image = _under_CheckedCg(cg, "MakeEmptyCg");
    if (!image) return;
    _under_ReleaseCg(*image);
    image->Reset();
    // The image has no pixels but still a size: SetSourceRect gives it the screen rectangle, so
    // its cells mark areas like any other.
    image->m_PlaneLess = true;
    image->SetSourceRect(nullptr);
}

void ZCellControl::MakeTextCg(int cg, const ZLetterStyle& run) {
    ZCell* image = _under_CheckedCg(cg, "MakeTextCg");
    if (!image) return;
    _under_ReleaseCg(*image);
    image->Reset();
    const ZCell* same = nullptr;
    // Looks for a text already drawn in the same style, to save drawing it again. The image cannot
    // find itself, because Reset has just cleared its m_IsText.
    for (auto it = m_Cgs.rbegin(); it != m_Cgs.rend(); ++it) {
        const ZCell& other = **it;
        if (other.m_IsText && other.HasPixels() && other.m_TextStyle.IsSame(run)) {
            same = &other;
            break;
        }
    }
    if (same) {
        // Pixels are copied into a plane of its own, so later drawing into one image leaves the
        // other alone. The copy is not flagged as text, so searches pass over it and find the
        // image it came from.
        if (_under_NewPlane(*image, same->m_Plane->Width(), same->m_Plane->Height()))
            std::memcpy(image->m_Plane->Pixels(), same->m_Plane->Pixels(), same->m_Plane->ByteSize());
    } else {
        int32_t width = 0, height = 0;
        run.Measure(width, height);
        if (_under_NewPlane(*image, width, height)) DrawLetterStyle(run, *image->m_Plane);
        // Set after _under_NewPlane, whose reset clears m_IsText.
        image->m_TextStyle = run;
        image->m_IsText = true;
    }
    if (image->m_Plane) image->m_Plane->SetHasAlpha(true);
    image->m_ColorKey = false;
    // From 0 in steps of 32 the eighth step reaches 256, which StepFade cuts to 255 and ends. The
    // fade goes into the image's defaults, so it runs in cells that are given the image
    // afterwards.
    if (run.m_FadeIn) SetCgFade(cg, 0, 32);
}

// Only prepares the image, at the size of the source's plane or 1 by 1 without one. The pixels
// come with UpdateDerivedCg, which looks source and mask up by number each time.
void ZCellControl::MakeDerivedCg(int cg, int sourceCg, int maskCg) {
    ZCell* image = _under_CheckedCg(cg, "MakeDerivedCg");
    if (!image) return;
    const ZCell* source = _under_CheckedCg(sourceCg, "MakeDerivedCg");
    const bool sized = source && source->HasPixels();
    if (!_under_NewPlane(*image, sized ? source->m_Plane->Width() : 1, sized ? source->m_Plane->Height() : 1))
        return;
    image->m_Derived = true;
    image->m_SourceCg = sourceCg;
    image->m_MaskCg = maskCg;
    image->m_Plane->SetHasAlpha(true);
}

void ZCellControl::MakeMosaicCg(int cg, int width, int height, int block) {
    ZCell* image = _under_CheckedCg(cg, "MakeMosaicCg");
    if (!image || !_under_NewPlane(*image, width, height)) return;
    image->m_ColorKey = false;
    if (g_System.ScreenPlane && g_System.ScreenPlane->IsCreated())
        MakeMosaicPlane(*g_System.ScreenPlane, *image->m_Plane, block);
}

void ZCellControl::CopyCg(int cg, int sourceCg) {
    ZCell* image = _under_CheckedCg(cg, "CopyCg");
    const ZCell* source = _under_CheckedCg(sourceCg, "CopyCg");
    if (!image || !source || !source->HasPixels() || image == source) return;
    // Keep the source's plane alive while this image is remade: they may share it.
    const std::shared_ptr<CSurface32> plane = source->m_Plane;
    // Only the part the source shows is copied: a source rectangle from 10, 10 to 50, 40 makes a
    // new plane of 40 by 30.
    const VRect rect = source->SourceRect() ? *source->SourceRect() : plane->Rect();
    const int width = source->m_Width, height = source->m_Height;
    if (!_under_NewPlane(*image, width, height)) return;
    image->m_Plane->SetHasAlpha(plane->HasAlpha());
    BltOptions opt;
    opt.source = &rect;
    BltCopy(*image->m_Plane, 0, 0, *plane, opt);
}

void ZCellControl::ClearCg(int cg) {
    ZCell* image = _under_CheckedCg(cg, "ClearCg");
    if (!image) return;
    // Marked before the reset, while the old size is still known. The cells go on pointing at the
    // emptied image.
    _under_MarkCellsShowing(image);
    _under_ReleaseCg(*image);
    image->Reset();
}

void ZCellControl::_under_MarkCellsShowing(const ZCell* cg) {
    for (int i = 0; i < CellCount(); ++i) {
        if (m_CellCgs[static_cast<size_t>(i)] != cg) continue;
        _under_MarkCell(i);
    }
}

void ZCellControl::RemoveCgGroup(int group) {
    for (size_t i = 0; i < m_Cgs.size();) {
        ZCell* cg = m_Cgs[i].get();
        if (cg->m_Group != group) {
            ++i;
            continue;
        }
        _under_MarkCellsShowing(cg);
        // These are plain pointers, so they have to be cleared before the erase below frees the
        // image.
        std::replace(m_CellCgs.begin(), m_CellCgs.end(), cg, static_cast<ZCell*>(nullptr));
        _under_ReleaseCg(*cg);
        // The next image moves into position i, so i is not advanced here. Images behind it get an
        // index one lower.
        m_Cgs.erase(m_Cgs.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The smallest number from 0 that no image uses: groups 0, 1 and 3 give 2. Nothing is reserved, so
// the same number comes back until an image is added with it.
int ZCellControl::NewCgGroup() const {
    for (int group = 0;; ++group) {
        if (std::none_of(m_Cgs.begin(), m_Cgs.end(), [group](const auto& cg) { return cg->m_Group == group; }))
            return group;
    }
}

// Acts on every cell that shows the image, but marks nothing for redraw.
void ZCellControl::SetCgOffset(int cg, int x, int y) {
    if (ZCell* image = _under_CheckedCg(cg, "SetCgOffset")) image->m_OffsetX = x, image->m_OffsetY = y;
}

void ZCellControl::SetCgSourceRect(int cg, const VRect* rect) {
    if (ZCell* image = _under_CheckedCg(cg, "SetCgSourceRect")) image->SetSourceRect(rect);
}

// Places the image's left edge, middle or right edge at x, and likewise for y: a 100 by 40 image
// centred at 320, 240 gets the offset 270, 220. The current size is used, so a source rectangle
// has to be set before this.
void ZCellControl::AlignCg(int cg, int horizontal, int vertical, int x, int y) {
    ZCell* image = _under_CheckedCg(cg, "AlignCg");
    if (!image) return;
    const int dx = horizontal == 0 ? 0 : horizontal == 1 ? image->m_Width / 2 : image->m_Width;
    const int dy = vertical == 0 ? 0 : vertical == 1 ? image->m_Height / 2 : image->m_Height;
    image->m_OffsetX = x - dx;
    image->m_OffsetY = y - dy;
}

// Changes a default that cells copy when the image is set on them; cells already showing it keep
// their mode. The fade and fill settings work the same way.
void ZCellControl::SetCgDrawMode(int cg, int mode) {
    if (ZCell* image = _under_CheckedCg(cg, "SetCgDrawMode")) image->m_Default.m_Mode = mode;
}

void ZCellControl::SetCgFade(int cg, int level, int step) {
    ZCell* image = _under_CheckedCg(cg, "SetCgFade");
    if (!image) return;
    ZCellInfo& info = image->m_Default;
    // A step of 0 switches the fade off, whatever the level.
    if (step != 0) {
        info.m_FadeOn = true;
        info.m_FadeLevel = level;
        info.m_FadeStep = step;
    } else {
        info.m_FadeOn = false;
    }
    info.UpdateColor();
}

void ZCellControl::SetCgFill(int cg, int effectValue, uint32_t color) {
    ZCell* image = _under_CheckedCg(cg, "SetCgFill");
    if (!image) return;
    image->m_Default.m_EffectValue = effectValue;
    image->m_Default.m_FillColor = color;
}

void ZCellControl::SetCgKeyEnabled(int cg, bool on) {
    if (ZCell* image = _under_CheckedCg(cg, "SetCgKeyEnabled")) image->m_ColorKey = on;
}

void ZCellControl::SetCgKeyFromPixel(int cg, int x, int y) {
    ZCell* image = _under_CheckedCg(cg, "SetCgKeyFromPixel");
    if (image && image->m_Plane) image->m_Plane->SetColorKeyFromPixel(x, y);
}

void ZCellControl::SetCgKeyColor(int cg, uint32_t color) {
    ZCell* image = _under_CheckedCg(cg, "SetCgKeyColor");
    if (image && image->m_Plane) image->m_Plane->SetColorKey(color);
}

// On a bad number width and height are left as they were, so callers should give them a value
// beforehand.
void ZCellControl::GetCgSize(int cg, int* width, int* height) const {
    const ZCell* image = _under_CheckedCg(cg, "GetCgSize");
    if (!image) return;
    if (width) *width = image->m_Width;
    if (height) *height = image->m_Height;
}

// ---------------------------------------------------------------- pixels

void ZCellControl::SetCgPixel(int cg, int x, int y, uint32_t pixel) {
    // Writes to the plane without marking cells; RedrawCg does that, once for many pixels.
    const ZCell* image = _under_CheckedCg(cg, "SetCgPixel");
    if (image && image->HasPixels()) SetPlanePixel(image->m_Plane.get(), image->SourceRect(), x, y, pixel);
}

uint32_t ZCellControl::GetCgPixel(int cg, int x, int y) const {
    const ZCell* image = _under_CheckedCg(cg, "GetCgPixel");
    return image && image->HasPixels() ? GetPlanePixel(image->m_Plane.get(), image->SourceRect(), x, y) : 0;
}

void ZCellControl::FillCgRect(int cg, int left, int top, int right, int bottom, uint32_t pixel) {
    const ZCell* image = _under_CheckedCg(cg, "FillCgRect");
    if (image && image->HasPixels())
        FillPlaneRect(image->m_Plane.get(), image->SourceRect(), VRect{left, top, right, bottom}, pixel);
}

void ZCellControl::BltCgToCg(int sourceCg, const VRect* sourceRect, int destCg, int x, int y) {
    const ZCell* source = _under_CheckedCg(sourceCg, "BltCgToCg");
    const ZCell* dest = _under_CheckedCg(destCg, "BltCgToCg");
    if (!source || !dest || !source->HasPixels() || !dest->HasPixels()) return;
    CopyPlaneToPlane(*source->m_Plane, source->SourceRect(), sourceRect, *dest->m_Plane, dest->SourceRect(), x, y);
    if (sourceRect) {
        // In coordinates of the destination image, which RedrawCellRect moves to each cell showing
        // it. Without a source rectangle the whole image is marked.
        const VRect part{x, y, x + sourceRect->Width(), y + sourceRect->Height()};
        RedrawCg(destCg, &part);
    } else {
        RedrawCg(destCg, nullptr);
    }
}

void ZCellControl::StretchCgToCg(int sourceCg, const VRect* sourceRect, int destCg, const VRect* destRect) {
    const ZCell* source = _under_CheckedCg(sourceCg, "StretchCgToCg");
    const ZCell* dest = _under_CheckedCg(destCg, "StretchCgToCg");
    if (!source || !dest || !source->HasPixels() || !dest->HasPixels()) return;
    // The written area comes back in plane coordinates. If the destination's source rectangle
    // starts at 100, 50, a write at 110, 60 is 10, 10 within the image.
    VRect written = StretchPixels(source->m_Plane.get(), dest->m_Plane.get(), source->SourceRect(),
                                  dest->SourceRect(), sourceRect, destRect);
    if (written.IsEmpty()) return;
    // Back from plane to image coordinates for the marking.
    if (const VRect* r = dest->SourceRect()) written = written.Offset(-r->left, -r->top);
    RedrawCg(destCg, &written);
}

uint32_t* ZCellControl::GetCgPixels(int cg, int* width, int* height, VRect* rect) {
    CSurface32* plane = GetCgPlane(cg, width, height, rect);
    return plane ? plane->Pixels() : nullptr;
}

// Width and height are those of the whole plane, while rect is the part the image uses. The caller
// does not own the plane: remaking or removing the image can free it.
CSurface32* ZCellControl::GetCgPlane(int cg, int* width, int* height, VRect* rect) {
    const ZCell* image = _under_CheckedCg(cg, "GetCgPlane");
    if (!image || !image->HasPixels()) return nullptr;
    CSurface32* plane = image->m_Plane.get();
    if (width) *width = plane->Width();
    if (height) *height = plane->Height();
    if (rect) *rect = image->SourceRect() ? *image->SourceRect() : plane->Rect();
    return plane;
}

void ZCellControl::BltCg(int cg, CSurface32& target, int x, int y, int width, int height) const {
    const ZCell* image = _under_CheckedCg(cg, "BltCg");
    if (!image || !image->HasPixels()) return;
    BltOptions opt;
    opt.source = image->SourceRect();
    if (width >= 0 && height >= 0) opt.width = width, opt.height = height;
    BltCopy(target, x, y, *image->m_Plane, opt);
}

void ZCellControl::UpdateDerivedCg(int cg, bool moveMask, int dx, int dy) {
    ZCell* image = _under_CheckedCg(cg, "UpdateDerivedCg");
    if (!image || image->m_PlaneLess || !image->m_Derived) return;
    const ZCell* source = GetCg(image->m_SourceCg);
    const ZCell* mask = GetCg(image->m_MaskCg);
    if (!source || !mask || !source->HasPixels() || !mask->HasPixels()) return;
    // A plane held by other images as well is replaced and not drawn over, so their pixels stay.
    if (!image->m_Plane || image->m_Plane.use_count() > 1) image->m_Plane = std::make_shared<CSurface32>();
    if (!BuildDerivedPlane(*image->m_Plane, source->m_Plane.get(), source->SourceRect(), mask->m_Plane.get(),
                           mask->SourceRect(), moveMask, dx, dy))
        return;
    // Reads the size from the plane again, unless a source rectangle fixes it.
    if (!image->m_HasSourceRect) image->SetSourceRect(nullptr);
    RedrawCg(cg, nullptr);
}

// ---------------------------------------------------------------- cells

ZCellInfo* ZCellControl::GetCellInfo(int cell) const {
    return cell >= 0 && cell < CellCount() ? m_CellInfos[static_cast<size_t>(cell)].get() : nullptr;
}

ZCell* ZCellControl::GetCellCg(int cell) const {
    return cell >= 0 && cell < CellCount() ? m_CellCgs[static_cast<size_t>(cell)] : nullptr;
}

int ZCellControl::GetCellCgIndex(int cell) const {
    const ZCell* cg = GetCellCg(cell);
    if (!cg) return -1;
    for (int i = 0; i < CgCount(); ++i)
        if (m_Cgs[static_cast<size_t>(i)].get() == cg) return i;
    return -1;
}

// More than a test: a number past the end adds the missing cells, in group 0. With 3 cells, asking
// for cell 5 adds 3 and makes 6. Only negative numbers and those from kMaxCells up are refused.
bool ZCellControl::CheckCell(int cell) {
    if (cell < 0 || cell >= kMaxCells) {
        LogBadCell();
        return false;
    }
    if (cell >= CellCount()) AddCells(cell + 1 - CellCount(), 0);
    return true;
}

// Opens the gap at the same place in all four vectors, so an index still names one cell. Cells
// behind it get higher indexes but keep their ids. The draw order is left to the callers.
void ZCellControl::_under_InsertCells(int at, int count, int group) {
    std::vector<int> used;
    used.reserve(m_CellInfos.size());
    for (const auto& info : m_CellInfos) used.push_back(info->m_Id);
    FreeIds ids(used, static_cast<size_t>(count));
    const auto pos = static_cast<std::ptrdiff_t>(at);
    m_CellCgs.insert(m_CellCgs.begin() + pos, static_cast<size_t>(count), nullptr);
    InsertEmpty(m_AnimePlayers, pos, count);
    InsertEmpty(m_Buttons, pos, count);
    std::vector<std::unique_ptr<ZCellInfo>> infos;
    for (int i = 0; i < count; ++i) {
        auto info = std::make_unique<ZCellInfo>();
        info->Reset();
        info->m_Group = group;
        info->m_Id = ids.Next();
        infos.push_back(std::move(info));
    }
    m_CellInfos.insert(m_CellInfos.begin() + pos, std::make_move_iterator(infos.begin()),
                       std::make_move_iterator(infos.end()));
}

int ZCellControl::AddCells(int count, int group) {
    if (count <= 0) return -1;
    // Compared by subtraction, so a very large count cannot overflow a sum.
    if (count > kMaxCells - CellCount()) {
        LogBadCell();
        return -1;
    }
    const int first = CellCount();
    _under_InsertCells(first, count, group);
    const size_t had = m_DrawOrder.size();
    m_DrawOrder.resize(static_cast<size_t>(CellCount()));
    // Normally starts at the first new cell. If the order was shorter than the cell list, as after
    // Reset, it fills the older entries too: 3 cells with an empty order plus 2 new ones write
    // entries 0 to 4.
    for (size_t i = std::min(had, static_cast<size_t>(first)); i < m_DrawOrder.size(); ++i)
        m_DrawOrder[i] = {kLastPriority, static_cast<int>(i)};
    return first;
}

// Returns the new index of the cell that stood at the given place: 2 cells inserted at 3 give 5. A
// return of 0 means nothing was inserted; the place must be an existing cell, so this cannot
// append.
int ZCellControl::DrawInsert(int at, int count, int group) {
    if (count <= 0) return 0;
    if (at < 0 || at >= CellCount()) {
        CErrorLog::WriteText(JP("ZCellControl::DrawInsert() start_indexが範囲外"));
        return 0;
    }
    if (count > kMaxCells - CellCount()) {
        LogBadCell();
        return 0;
    }
    _under_InsertCells(at, count, group);
    // The cells from the insert point on have new indexes, so the old order no longer fits.
    SortDrawOrder();
    return at + count;
}

// Neither marks the cell's area nor mends the draw order; RemoveCellGroup does both around it.
void ZCellControl::_under_DeleteCell(int cell) {
    const auto pos = static_cast<std::ptrdiff_t>(cell);
    m_CellCgs.erase(m_CellCgs.begin() + pos);
    m_CellInfos.erase(m_CellInfos.begin() + pos);
    m_AnimePlayers.erase(m_AnimePlayers.begin() + pos);
    m_Buttons.erase(m_Buttons.begin() + pos);
}

void ZCellControl::RemoveCellGroup(int group) {
    // All areas are marked before the first deletion, while the indexes still fit.
    for (int i = 0; i < CellCount(); ++i)
        if (m_CellInfos[static_cast<size_t>(i)]->m_Group == group) _under_MarkCell(i);
    // Backwards, so that a deletion moves only cells already looked at.
    for (int i = CellCount() - 1; i >= 0; --i)
        if (m_CellInfos[static_cast<size_t>(i)]->m_Group == group) _under_DeleteCell(i);
    if (m_DrawOrderOn) {
        SortDrawOrder();
    } else {
        m_DrawOrder.resize(static_cast<size_t>(CellCount()));
        for (int i = 0; i < CellCount(); ++i) m_DrawOrder[static_cast<size_t>(i)] = {kLastPriority, i};
    }
}

int ZCellControl::NewCellGroup() const {
    for (int group = 0;; ++group) {
        if (std::none_of(m_CellInfos.begin(), m_CellInfos.end(),
                         [group](const auto& info) { return info->m_Group == group; }))
            return group;
    }
}

int ZCellControl::GetCellId(int cell) const {
    const ZCellInfo* info = GetCellInfo(cell);
    return info ? info->m_Id : 0;
}

// Finds a cell again after inserts and removals have moved its index; -1 when it is gone.
int ZCellControl::FindCellById(int id) const {
    for (int i = CellCount() - 1; i >= 0; --i)
        if (m_CellInfos[static_cast<size_t>(i)]->m_Id == id) return i;
    return -1;
}

// Unlike SetCellCgPos, this adds no cells and takes the position from the image's defaults. A
// negative image number empties the cell, and a bad one leaves it as it was.
void ZCellControl::SetCellCg(int cell, int cg) {
    if (cell < 0 || cell >= CellCount()) return;
    if (cg < 0) {
        _under_MarkCell(cell);
        m_CellCgs[static_cast<size_t>(cell)] = nullptr;
        return;
    }
    ZCell* image = _under_CheckedCg(cg, "SetCellCg");
    if (!image) return;
    _under_MarkCell(cell);
    m_CellCgs[static_cast<size_t>(cell)] = image;
    m_CellInfos[static_cast<size_t>(cell)]->SetFromCg(image->m_Default);
    _under_MarkCell(cell);
}

void ZCellControl::SetCellCgPos(int cell, int cg, int x, int y) {
    if (cell < 0) return;
    ZCell* image = nullptr;
    // Checked before CheckCell, so a bad image number adds no cells.
    if (cg >= 0 && !(image = _under_CheckedCg(cg, "SetCellCgPos"))) return;
    if (!CheckCell(cell)) return;
    ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    _under_MarkCell(cell);
    m_CellCgs[static_cast<size_t>(cell)] = image;
    if (image) info.SetFromCg(image->m_Default);
    // Has to follow SetFromCg, which puts in the image's own position.
    info.m_X = x, info.m_Y = y;
    _under_MarkCell(cell);
}

void ZCellControl::SetCellPos(int cell, int x, int y) {
    if (!CheckCell(cell)) return;
    ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    // An unchanged position is left alone to save the redraw.
    if (info.m_X == x && info.m_Y == y) return;
    _under_MarkCell(cell);
    info.m_X = x, info.m_Y = y;
    _under_MarkCell(cell);
}

void ZCellControl::MoveCell(int cell, int dx, int dy) {
    if (!CheckCell(cell) || (dx == 0 && dy == 0)) return;
    ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    _under_MarkCell(cell);
    info.m_X = ClampCoord(int64_t{info.m_X} + dx), info.m_Y = ClampCoord(int64_t{info.m_Y} + dy);
    _under_MarkCell(cell);
}

void ZCellControl::MoveGroup(int group, int dx, int dy) {
    for (int i = 0; i < CellCount(); ++i)
        if (m_CellInfos[static_cast<size_t>(i)]->m_Group == group) MoveCell(i, dx, dy);
}

void ZCellControl::SetCellSize(int cell, int width, int height) {
    if (!CheckCell(cell)) return;
    ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    _under_MarkCell(cell);
    info.m_SizeOn = true;
    info.m_Width = width, info.m_Height = height;
    _under_MarkCell(cell);
}

void ZCellControl::ResetCellSize(int cell) {
    if (!CheckCell(cell)) return;
    _under_MarkCell(cell);
    m_CellInfos[static_cast<size_t>(cell)]->m_SizeOn = false;
    // A stretched cell may have been smaller than its image.
    _under_MarkCell(cell);
}

void ZCellControl::SetCellClip(int cell, const VRect* rect) {
    if (!CheckCell(cell)) return;
    ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    if (!rect) {
        // What the clip hid shows again.
        info.m_ClipOn = false;
        _under_MarkCell(cell);
        return;
    }
    _under_MarkCell(cell);
    info.m_ClipOn = true;
    // Given in layer coordinates but stored in screen coordinates: with an offset of 100 a left
    // edge of 20 is kept as 120. SetOffset therefore has to move stored clips.
    info.m_Clip = {ClampCoord(int64_t{rect->left} + m_OffsetX), ClampCoord(int64_t{rect->top} + m_OffsetY),
                   ClampCoord(int64_t{rect->right} + m_OffsetX), ClampCoord(int64_t{rect->bottom} + m_OffsetY)};
    _under_MarkCell(cell);
}

void ZCellControl::SetCellAlpha(int cell, int alpha) {
    if (!CheckCell(cell)) return;
    ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    // From 255 up the factor is switched off; negative values count as 0. One mark is enough, as
    // the cell's area does not change.
    info.m_Alpha1On = alpha < 255;
    if (info.m_Alpha1On) info.m_Alpha1 = std::max(alpha, 0);
    info.UpdateColor();
    _under_MarkCell(cell);
}

void ZCellControl::SetCellAlpha2(int cell, int alpha) {
    if (!CheckCell(cell)) return;
    ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    info.m_Alpha2On = alpha < 255;
    if (info.m_Alpha2On) info.m_Alpha2 = std::max(alpha, 0);
    info.UpdateColor();
    // Marked as well, or the change would wait for an unrelated redraw.
    _under_MarkCell(cell);
}

void ZCellControl::SetCellVisible(int cell, bool visible) {
    if (!CheckCell(cell)) return;
    // One mark serves both directions, since CellScreenRect does not look at visibility.
    _under_MarkCell(cell);
    m_CellInfos[static_cast<size_t>(cell)]->m_Visible = visible;
}

void ZCellControl::SetOffset(int x, int y) {
    RedrawAll();
    x = ClampCoord(x), y = ClampCoord(y);
    const int dx = x - m_OffsetX, dy = y - m_OffsetY;
    for (auto& info : m_CellInfos) {
        // Clips are kept in screen coordinates and have to move along: going from offset 100 to
        // 150 turns a left edge of 120 into 170.
        VRect& c = info->m_Clip;
        c = {ClampCoord(int64_t{c.left} + dx), ClampCoord(int64_t{c.top} + dy), ClampCoord(int64_t{c.right} + dx),
             ClampCoord(int64_t{c.bottom} + dy)};
    }
    m_OffsetX = x, m_OffsetY = y;
    RedrawAll();
}

void ZCellControl::StepFade(int cell) {
    const ZCell* image = GetCellCg(cell);
    if (!image || !image->m_Plane || image->m_PlaneLess) return;
    ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    if (!info.m_FadeOn) return;
    info.m_FadeLevel += info.m_FadeStep;
    // A falling fade stops at 0 but stays on, because UpdateColor counts a fade that is off as 255
    // and the image would come back at full strength.
    if (info.m_FadeLevel < 0) {
        info.m_FadeLevel = 0;
    } else if (info.m_FadeLevel >= 256) {
        info.m_FadeLevel = 255;
        info.m_FadeOn = false;
    }
    info.UpdateColor();
    _under_MarkCell(cell);
}

// Tells whether frames can pass without anything here changing by itself. Paused and ended
// animations count as still, while a fade held at 0 does not, since its flag stays on.
bool ZCellControl::IsStill() const {
    if (m_ButtonsActive || m_ButtonSounds) return false;
    for (const auto& player : m_AnimePlayers)
        if (player && !player->m_Stopped) return false;
    for (const auto& info : m_CellInfos)
        if (info->m_FadeOn) return false;
    return true;
}

void ZCellControl::UpdateCells() {
    // Counted before anything runs: cells that scripts add are stepped from the next frame on, and
    // the second test in the loops covers cells that were removed. Fades come after animations, so
    // an image set in this frame takes its first fade step at once.
    const int count = CellCount();
    Update();
    for (int i = 0; i < count && i < CellCount(); ++i) AnimeStep(i);
    for (int i = 0; i < count && i < CellCount(); ++i) StepFade(i);
}

// ---------------------------------------------------------------- redraw marking

VRect ZCellControl::CellScreenRect(int cell) const {
    // A cell without an image has an empty area, which _under_MarkRect skips. Clip and visibility
    // are not considered, so the area can be larger than what is drawn.
    const ZCell* image = GetCellCg(cell);
    if (!image) return {};
    const ZCellInfo& info = *m_CellInfos[static_cast<size_t>(cell)];
    // Layer, image and cell offsets add up: 100, -50 and 20 put the left edge at 70. The sums are
    // 64 bits wide and clamped at the end, so far-off values cannot wrap.
    int64_t x = int64_t{m_OffsetX} + image->m_OffsetX + info.m_X;
    int64_t y = int64_t{m_OffsetY} + image->m_OffsetY + info.m_Y;
    // A plane-less image covers its rectangle placed at the cell.
    if (image->m_PlaneLess && image->m_HasSourceRect) x += image->m_SourceRect.left, y += image->m_SourceRect.top;
    // A size set on the cell replaces the image's own.
    const int width = info.m_SizeOn ? info.m_Width : image->m_Width;
    const int height = info.m_SizeOn ? info.m_Height : image->m_Height;
    return {ClampCoord(x), ClampCoord(y), ClampCoord(x + width), ClampCoord(y + height)};
}

void ZCellControl::_under_MarkRect(const VRect& rect) {
    if (!rect.IsEmpty()) MarkDirtyRect(rect.left, rect.top, rect.Width(), rect.Height());
}

void ZCellControl::_under_MarkCell(int cell) { _under_MarkRect(CellScreenRect(cell)); }

void ZCellControl::RedrawCell(int cell) {
    if (CheckCell(cell)) _under_MarkCell(cell);
}

void ZCellControl::RedrawCellRect(int cell, const VRect& part) {
    if (!CheckCell(cell)) return;
    const VRect whole = CellScreenRect(cell);
    if (whole.IsEmpty() && !GetCellCg(cell)) return;
    const int w = whole.Width(), h = whole.Height();
    const int x = whole.left + part.left, y = whole.top + part.top;
    // The part is cut at the cell's right and bottom edges: in a cell at 70 and 100 wide, a part
    // from 80 to 130 starts at 150 and is cut from 50 to 20 wide.
    _under_MarkRect({x, y, x + std::min(part.right - part.left, w - part.left),
                     y + std::min(part.bottom - part.top, h - part.top)});
}

void ZCellControl::RedrawAll() {
    for (int i = 0; i < CellCount(); ++i) _under_MarkCell(i);
}

void ZCellControl::RedrawCg(int cg, const VRect* rect) {
    // Uses the silent lookup, so an unknown image number is ignored without a log entry.
    const ZCell* image = GetCg(cg);
    if (!image) return;
    for (int i = 0; i < CellCount(); ++i) {
        if (m_CellCgs[static_cast<size_t>(i)] != image) continue;
        if (rect)
            RedrawCellRect(i, *rect);
        else
            _under_MarkCell(i);
    }
}
