/*
 * Loads the bars of a progress-bar layer and draws each one from its value. Load reads the bar
 * table, then the pictures, and reserves two cells per bar; nothing shows until ShowBar puts a bar
 * on screen. SetBarValue turns a value into a whole step and derives from that step both the shift
 * of the bar's image and the indicator's offset. The offset is kept in the bar, so a value set
 * before ShowBar still places the indicator. A bad bar number is logged and the call does nothing.
 */
#include "layer/ProgressBar.h"

#include <algorithm>

#include "core/Log.h"
#include "layer/CellControl.h"
#include "layer/ImageSource.h"
#include "platform/Encoding.h"
#include "script/Expression.h"

namespace {

// Definition numbers are fixed-point; the integer part is cut to the 32-bit range instead of
// wrapping.
int32_t DefInt(int64_t fixedValue) {
    return static_cast<int32_t>(std::clamp<int64_t>(fixed::IntPart(fixedValue), INT32_MIN, INT32_MAX));
}

void LogBadBar() { LogErrorText(JP("プログレスバー番号が不正な値です.")); }

// (full - empty) x t / steps + empty, worked in 64 bits so that no shift or
// offset from the file can overflow; t is within 0 .. steps.
int Interpolate(int full, int empty, int64_t t, int steps) {
    return ClampCoord((int64_t{full} - empty) * t / steps + empty);
}

}  // namespace

// Maps the empty value to 0 and the full value to m_Steps, dropping the fraction: with empty 0,
// full 10 and 4 steps, 3 gives 3 x 4 / 10 = 1. Equal limits give 0, which avoids a division by
// zero.
int64_t ZProgressBar::Step(int64_t v) const {
    if (m_FullValue == m_EmptyValue) return 0;
    // The difference of two values can pass 64 bits.
    const __int128 span = static_cast<__int128>(m_FullValue) - m_EmptyValue;
    return static_cast<int64_t>((static_cast<__int128>(v) - m_EmptyValue) * m_Steps / span);
}

void ZZpbFile::Load(const std::string& fileName) {
    if (!m_CellControl) return;
    LogLoading(fileName);
    if (!m_File.Load(fileName)) {
        LogFileNotFound(fileName);
        return;
    }
    _under_LoadBars();
    ZCellControl& cells = *m_CellControl;
    const int count = static_cast<int>(m_Bars.size());
    const int before = cells.CgCount();
    // The bars must be read before this, since their count tells how many extra images to make.
    LoadCgDefinition(m_File, cells, count);
    if (count == 0) return;
    // The images come all at once, the extra ones last, or not at all (no
    // $CGF, or a damaged key): then the bars have no image and show nothing.
    const bool extras = cells.CgCount() - before >= count;
    m_FirstCell = cells.AddCells(2 * count, 0);
    // Without cells the bar list is emptied, so that _under_Check refuses every later call.
    if (m_FirstCell < 0) {
        m_Bars.clear();
        m_FirstCell = 0;
        return;
    }
    for (int i = 0; i < count; ++i) {
        ZProgressBar& bar = m_Bars[static_cast<size_t>(i)];
        if (extras) {
            // If the count was 0 before loading and is 8 now with 3 bars, the bars own images 5, 6
            // and 7.
            bar.m_BarCg = cells.CgCount() - count + i;
            cells.MakeDerivedCg(bar.m_BarCg, bar.m_SourceCg, bar.m_MaskCg);
        }
        cells.SetCellCg(_under_BarCell(i), -1);
    }
}

void ZZpbFile::_under_LoadBars() {
    m_File.SelectDefinition("#PBD");
    int64_t v[10];
    int result = 0;
    while ((result = m_File.ReadDefNumbers(v, 10)) == 0) {
        if (static_cast<int>(m_Bars.size()) >= kMaxBars) {
            LogBadBar();
            break;
        }
        ZProgressBar bar;
        bar.m_SourceCg = DefInt(v[0]);
        bar.m_MaskCg = DefInt(v[1]);
        // The two limits stay as read, without DefInt, so SetBarValue needs values on the same
        // scale.
        bar.m_FullValue = v[2];
        bar.m_EmptyValue = v[3];
        // Interpolate divides by the step count, so it is at least 1.
        bar.m_Steps = std::max(1, DefInt(v[4]));
        bar.m_ShiftMask = v[5] != 0;
        bar.m_FullShiftX = DefInt(v[6]), bar.m_FullShiftY = DefInt(v[7]);
        bar.m_EmptyShiftX = DefInt(v[8]), bar.m_EmptyShiftY = DefInt(v[9]);
        m_Bars.push_back(bar);
    }
    // A short #PBD group ends the reading before the indicators.
    if (result < 0) return;

    m_File.SelectDefinition("#PBA");
    while (m_File.ReadDefNumbers(v, 6) == 0) {
        const int i = DefInt(v[0]);
        // A bar number out of range ends the reading; indicators set by earlier rows stay.
        if (i < 0 || i >= static_cast<int>(m_Bars.size())) {
            LogBadBar();
            return;
        }
        ZProgressBar& bar = m_Bars[static_cast<size_t>(i)];
        bar.m_Indicator = DefInt(v[1]);
        bar.m_FullOffsetX = DefInt(v[2]), bar.m_FullOffsetY = DefInt(v[3]);
        bar.m_EmptyOffsetX = DefInt(v[4]), bar.m_EmptyOffsetY = DefInt(v[5]);
        // Until SetBarValue runs, the indicator stands at the empty end.
        bar.m_OffsetX = bar.m_EmptyOffsetX, bar.m_OffsetY = bar.m_EmptyOffsetY;
    }
}

bool ZZpbFile::_under_Check(int bar) const {
    if (bar >= 0 && bar < static_cast<int>(m_Bars.size()) && m_CellControl) return true;
    LogBadBar();
    return false;
}

// Stopping alone would leave the indicator's last frame on screen.
static void HideIndicator(ZCellControl& cells, int cell) {
    cells.StopAnime(cell);
    cells.SetCellCg(cell, -1);
}

void ZZpbFile::ShowBar(int i, int x, int y) {
    if (!_under_Check(i)) return;
    ZProgressBar& bar = m_Bars[static_cast<size_t>(i)];
    ZCellControl& cells = *m_CellControl;
    bar.m_X = ClampCoord(x), bar.m_Y = ClampCoord(y);
    cells.SetCellCgPos(_under_BarCell(i), bar.m_BarCg, bar.m_X, bar.m_Y);
    const int indicator = _under_IndicatorCell(i);
    if (bar.m_Indicator < 0) {
        HideIndicator(cells, indicator);
        return;
    }
    cells.SetAnime(indicator, bar.m_Indicator);
    cells.SetAnimePos(indicator, ClampCoord(int64_t{bar.m_X} + bar.m_OffsetX), ClampCoord(int64_t{bar.m_Y} + bar.m_OffsetY));
    cells.ResumeAnime(indicator);
}

void ZZpbFile::HideBar(int i) {
    if (!_under_Check(i)) return;
    m_CellControl->SetCellCg(_under_BarCell(i), -1);
    HideIndicator(*m_CellControl, _under_IndicatorCell(i));
}

void ZZpbFile::SetBarValue(int i, int64_t v) {
    if (!_under_Check(i)) return;
    ZProgressBar& bar = m_Bars[static_cast<size_t>(i)];
    if (v > bar.m_FullValue) v = bar.m_FullValue;
    if (v < bar.m_EmptyValue) v = bar.m_EmptyValue;
    bar.m_Value = v;
    // With full 100, empty 0 and 4 steps, 60 gives step 2; shifts of 0 at full and -80 at empty
    // then give (0 + 80) x 2 / 4 - 80 = -40.
    const int64_t t = bar.Step(v);
    const int shiftX = Interpolate(bar.m_FullShiftX, bar.m_EmptyShiftX, t, bar.m_Steps);
    const int shiftY = Interpolate(bar.m_FullShiftY, bar.m_EmptyShiftY, t, bar.m_Steps);
    bar.m_OffsetX = Interpolate(bar.m_FullOffsetX, bar.m_EmptyOffsetX, t, bar.m_Steps);
    bar.m_OffsetY = Interpolate(bar.m_FullOffsetY, bar.m_EmptyOffsetY, t, bar.m_Steps);
    if (bar.m_BarCg >= 0) m_CellControl->UpdateDerivedCg(bar.m_BarCg, bar.m_ShiftMask, shiftX, shiftY);
    m_CellControl->SetAnimePos(_under_IndicatorCell(i), ClampCoord(int64_t{bar.m_X} + bar.m_OffsetX),
                               ClampCoord(int64_t{bar.m_Y} + bar.m_OffsetY));
}

std::unique_ptr<ZLayerContent> MakeZpbFile() { return std::make_unique<ZZpbFile>(); }
