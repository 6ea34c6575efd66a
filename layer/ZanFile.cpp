/*
 * Passes the layer's script commands for cells and images on to the cell control m_CellControl,
 * which holds the state they change. Load reads the file into m_File and has the control's images
 * defined from it, while SetCellCount adds cells. Without a control, commands do nothing and
 * queries return a fallback. Depth commands also see to it that the control's draw order is on.
 */
#include "layer/ZanFile.h"

#include "core/Log.h"
#include "layer/CellControl.h"
#include "layer/ImageSource.h"

// A missing cell control returns before anything is logged or read, and a failed read leaves the
// control as it was.
void ZZanFile::Load(const std::string& fileName) {
    if (!m_CellControl) return;
    LogLoading(fileName);
    if (!m_File.Load(fileName)) {
        LogFileNotFound(fileName);
        return;
    }
    LoadCgDefinition(m_File, *m_CellControl, 0);
}

// From 10 cells a count of 12 adds 2, while a count of 5 changes nothing.
void ZZanFile::SetCellCount(int count) {
    if (m_CellControl && count > m_CellControl->CellCount())
        m_CellControl->AddCells(count - m_CellControl->CellCount(), 0);
}

// Uses m_CellControl unchecked, so a caller must have tested it first, as SetCellZ does.
void ZZanFile::_under_DrawOrderOn() {
    if (!m_CellControl->IsDrawOrderOn()) m_CellControl->SetDrawOrder(true);
}

void ZZanFile::SetAnimePosZ(int cell, int x, int y, int z) {
    SetAnimePos(cell, x, y);
    SetCellZ(cell, z);
}

// The new depth goes in first, so the sort that comes with switching on the draw order already
// takes it into account.
void ZZanFile::SetCellZ(int cell, int z) {
    if (!m_CellControl) return;
    m_CellControl->SetCellZ(cell, z);
    _under_DrawOrderOn();
}

void ZZanFile::SetAnime(int cell, int id) { if (m_CellControl) m_CellControl->SetAnime(cell, id); }
void ZZanFile::ChangeAnime(int cell, int id) { if (m_CellControl) m_CellControl->ChangeAnime(cell, id); }
void ZZanFile::QueueAnime(int cell, int id) { if (m_CellControl) m_CellControl->QueueAnime(cell, id); }
// The animation is chosen before the cell is resumed, so the resume applies to the new id; both
// calls test for the control themselves.
void ZZanFile::PlayAnime(int cell, int id) {
    SetAnime(cell, id);
    ResumeAnime(cell);
}
void ZZanFile::SetAnimePos(int cell, int x, int y) { if (m_CellControl) m_CellControl->SetAnimePos(cell, x, y); }
void ZZanFile::ResumeAnime(int cell) { if (m_CellControl) m_CellControl->ResumeAnime(cell); }
void ZZanFile::StopAnime(int cell) { if (m_CellControl) m_CellControl->StopAnime(cell); }
void ZZanFile::PauseAnime(int cell) { if (m_CellControl) m_CellControl->PauseAnime(cell); }
bool ZZanFile::IsAnimeRunning(int cell) { return m_CellControl && m_CellControl->IsAnimeRunning(cell); }
int ZZanFile::GetAnimeId(int cell) { return m_CellControl ? m_CellControl->GetAnimeId(cell) : -1; }
int64_t ZZanFile::GetAnimeValue(int cell) {
    return m_CellControl ? m_CellControl->GetAnimeValue(cell) : ZLayerContent::GetAnimeValue(cell);
}
void ZZanFile::ResetCellSize(int cell) { if (m_CellControl) m_CellControl->ResetCellSize(cell); }
void ZZanFile::SetCellSize(int cell, int width, int height) { if (m_CellControl) m_CellControl->SetCellSize(cell, width, height); }
void ZZanFile::SetCellClip(int cell, const VRect* rect) { if (m_CellControl) m_CellControl->SetCellClip(cell, rect); }
void ZZanFile::SetCellAlpha(int cell, int alpha) { if (m_CellControl) m_CellControl->SetCellAlpha(cell, alpha); }
void ZZanFile::SetCellAlpha2(int cell, int alpha) { if (m_CellControl) m_CellControl->SetCellAlpha2(cell, alpha); }
void ZZanFile::SetCellVisible(int cell, bool visible) { if (m_CellControl) m_CellControl->SetCellVisible(cell, visible); }
void ZZanFile::SetCgPixel(int cg, int x, int y, uint32_t pixel) { if (m_CellControl) m_CellControl->SetCgPixel(cg, x, y, pixel); }
// 0 is also a possible pixel value, so the result alone does not show that the control was absent.
uint32_t ZZanFile::GetCgPixel(int cg, int x, int y) { return m_CellControl ? m_CellControl->GetCgPixel(cg, x, y) : 0; }
void ZZanFile::FillCgRect(int cg, int left, int top, int right, int bottom, uint32_t pixel) {
    if (m_CellControl) m_CellControl->FillCgRect(cg, left, top, right, bottom, pixel);
}
void ZZanFile::BltCgToCg(int sourceCg, const VRect* sourceRect, int destCg, int x, int y) {
    if (m_CellControl) m_CellControl->BltCgToCg(sourceCg, sourceRect, destCg, x, y);
}
void ZZanFile::StretchCgToCg(int sourceCg, const VRect* sourceRect, int destCg, const VRect* destRect) {
    if (m_CellControl) m_CellControl->StretchCgToCg(sourceCg, sourceRect, destCg, destRect);
}
// Without a control the outputs stay unwritten, so test the returned pointer before reading width,
// height or rect.
uint32_t* ZZanFile::GetCgPixels(int cg, int* width, int* height, VRect* rect) {
    return m_CellControl ? m_CellControl->GetCgPixels(cg, width, height, rect) : nullptr;
}
CSurface32* ZZanFile::GetCgPlane(int cg, int* width, int* height, VRect* rect) {
    return m_CellControl ? m_CellControl->GetCgPlane(cg, width, height, rect) : nullptr;
}
// Without a control both outputs stay untouched and nothing reports it, so the caller should give
// them a value beforehand.
void ZZanFile::GetCgSize(int cg, int* width, int* height) { if (m_CellControl) m_CellControl->GetCgSize(cg, width, height); }
void ZZanFile::RedrawCell(int cell) { if (m_CellControl) m_CellControl->RedrawCell(cell); }
void ZZanFile::RedrawCg(int cg, const VRect* rect) { if (m_CellControl) m_CellControl->RedrawCg(cg, rect); }

void ZZanFile::SetCgCount(int count) {
    if (m_CellControl && count > m_CellControl->CgCount()) m_CellControl->AddCgs(count - m_CellControl->CgCount(), 0);
}

void ZZanFile::LoadCg(int cg, int x, int y, const std::string& imageSpec) {
    if (!m_CellControl) return;
    // The bounds cg and cg + 1 confine the spec to this one image. The offset is then set whether
    // or not the image loaded, as no result is checked.
    ApplyImageSpec(cg, cg + 1, imageSpec, *m_CellControl);
    m_CellControl->SetCgOffset(cg, x, y);
}

void ZZanFile::MakeSolidCg(int cg, int x, int y, int width, int height, uint32_t color, bool alpha) {
    if (!m_CellControl) return;
    m_CellControl->MakeSolidCg(cg, width, height, color, alpha);
    m_CellControl->SetCgOffset(cg, x, y);
}

// The key colour is stored even when colorKey is false, so the three settings do not depend on one
// another here.
void ZZanFile::SetCgAttributes(int cg, int drawMode, bool colorKey, uint32_t keyColor) {
    if (!m_CellControl) return;
    m_CellControl->SetCgDrawMode(cg, drawMode);
    m_CellControl->SetCgKeyEnabled(cg, colorKey);
    m_CellControl->SetCgKeyColor(cg, keyColor);
}

std::unique_ptr<ZLayerContent> MakeZanFile() { return std::make_unique<ZZanFile>(); }
