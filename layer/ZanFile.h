// ZZanFile: an animation-set layer (.zan). Its images come from the file's CG
// keys; its cells are made and moved by script commands; the cells'
// animation scripts are the labelled sections of the same file.
#pragma once
#include <memory>
#include <string>

#include "layer/LayerContent.h"

class ZZanFile final : public ZFileContent {
public:
    void Load(const std::string& fileName) override;

    // Cells: counts only grow.
    void SetCellCount(int count) override;
    void SetAnime(int cell, int id) override;
    void ChangeAnime(int cell, int id) override;
    void QueueAnime(int cell, int id) override;
    void PlayAnime(int cell, int id) override;
    void SetAnimePos(int cell, int x, int y) override;
    void ResumeAnime(int cell) override;
    void StopAnime(int cell) override;
    void PauseAnime(int cell) override;
    bool IsAnimeRunning(int cell) override;
    int GetAnimeId(int cell) override;
    int64_t GetAnimeValue(int cell) override;
    void SetAnimePosZ(int cell, int x, int y, int z) override;
    void ResetCellSize(int cell) override;
    void SetCellSize(int cell, int width, int height) override;
    void SetCellClip(int cell, const VRect* rect) override;
    void SetCellAlpha(int cell, int alpha) override;
    void SetCellAlpha2(int cell, int alpha) override;
    void SetCellVisible(int cell, bool visible) override;
    void SetCellZ(int cell, int z) override;

    // Images.
    void SetCgPixel(int cg, int x, int y, uint32_t pixel) override;
    uint32_t GetCgPixel(int cg, int x, int y) override;
    void FillCgRect(int cg, int left, int top, int right, int bottom, uint32_t pixel) override;
    void BltCgToCg(int sourceCg, const VRect* sourceRect, int destCg, int x, int y) override;
    void StretchCgToCg(int sourceCg, const VRect* sourceRect, int destCg, const VRect* destRect) override;
    uint32_t* GetCgPixels(int cg, int* width, int* height, VRect* rect) override;
    CSurface32* GetCgPlane(int cg, int* width, int* height, VRect* rect) override;
    void GetCgSize(int cg, int* width, int* height) override;
    void SetCgCount(int count) override;
    void LoadCg(int cg, int x, int y, const std::string& imageSpec) override;
    void MakeSolidCg(int cg, int x, int y, int width, int height, uint32_t color, bool alpha) override;
    void SetCgAttributes(int cg, int drawMode, bool colorKey, uint32_t keyColor) override;
    void RedrawCell(int cell) override;
    void RedrawCg(int cg, const VRect* rect) override;

private:
    // The draw order switched on (and sorted) when it was off.
    void _under_DrawOrderOn();
};

std::unique_ptr<ZLayerContent> MakeZanFile();
