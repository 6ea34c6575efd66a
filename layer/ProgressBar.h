// ZZpbFile: a progress-bar layer (.zpb). A bar is a source picture cut by a
// mask picture; as the value changes one of the two is shifted so that more
// or less of the source shows. An indicator animation of the file's own
// scripts can travel along with the value. Bar i draws in cell i and its
// indicator in cell B + i (B bars).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer/LayerContent.h"

struct ZProgressBar {
    int m_X = 0, m_Y = 0;
    int m_SourceCg = 0, m_MaskCg = 0;
    int64_t m_FullValue = 0, m_EmptyValue = 0;
    int m_Steps = 1;
    int m_FullShiftX = 0, m_FullShiftY = 0, m_EmptyShiftX = 0, m_EmptyShiftY = 0;
    bool m_ShiftMask = false;
    int m_BarCg = -1;  // -1: the file made no images for the bars
    int64_t m_Value = 0;
    int m_Indicator = -1;
    int m_FullOffsetX = 0, m_FullOffsetY = 0, m_EmptyOffsetX = 0, m_EmptyOffsetY = 0;
    int m_OffsetX = 0, m_OffsetY = 0;

    // 0 .. steps: where v (already within the bar's range) lies.
    int64_t Step(int64_t v) const;
};

class ZZpbFile final : public ZFileContent {
public:
    // Every bar takes two cells and an image.
    static constexpr int kMaxBars = 1024;

    void Load(const std::string& fileName) override;
    void ShowBar(int bar, int x, int y) override;
    void HideBar(int bar) override;
    void SetBarValue(int bar, int64_t value) override;

    const std::vector<ZProgressBar>& Bars() const { return m_Bars; }

private:
    void _under_LoadBars();
    bool _under_Check(int bar) const;
    int _under_BarCell(int bar) const { return m_FirstCell + bar; }
    int _under_IndicatorCell(int bar) const { return m_FirstCell + static_cast<int>(m_Bars.size()) + bar; }

    std::vector<ZProgressBar> m_Bars;
    int m_FirstCell = 0;
};

std::unique_ptr<ZLayerContent> MakeZpbFile();
