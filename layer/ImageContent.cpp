/*
 * Shows one picture or solid plane by adding one image and one cell and applying the file name to
 * that image as an image spec.
 */
#include "layer/ImageContent.h"

#include "core/Log.h"
#include "layer/CellControl.h"
#include "layer/ImageSource.h"

void ZImageContent::Load(const std::string& fileName) {
    if (!m_CellControl) return;
    LogLoading(fileName);
    const int cg = m_CellControl->AddCgs(1, 0);
    const int cell = m_CellControl->AddCells(1, 0);
    if (cg < 0 || cell < 0) return;
    // The end is exclusive, so cg + 1 covers just the added image.
    ApplyImageSpec(cg, cg + 1, fileName, *m_CellControl);
    m_CellControl->SetCellCg(cell, cg);
}

void ZImageContent::GetImageSize(int* width, int* height) {
    if (m_CellControl && m_CellControl->CgCount() > 0) m_CellControl->GetCgSize(0, width, height);
}

std::unique_ptr<ZLayerContent> MakeImageContent() { return std::make_unique<ZImageContent>(); }
