// ZZctFile: a counter layer (.zct). Numbers are shown as rows of cells, one
// per character of the formatted number, each playing an animation of the
// file's own scripts (one id per digit, sign and separator). The layer holds
// the counters its definition places (#NMC, by position), numbered counters
// made on first use by the script, and dynamic items (counters and single
// animations) that remove themselves once their animations end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer/LayerContent.h"
#include "script/Format.h"

struct ZCounterCondition {
    int m_Target = 0;
    int m_Kind = 0;  // 0 P<v<Q, 1 P<=v<=Q, 2 v>P, 3 v>=P, 4 v<Q, 5 v<=Q, 6 v=P, 7 v!=P
    int64_t m_Q = 0;
    int64_t m_P = 0;
    bool Holds(int64_t v) const;
};

struct ZCounterFormat {
    // Animations of the characters, in this order.
    enum Char { kPlus, kEquals, kMinus, kBlank, kPoint, kComma, kCharCount };

    int m_StepX = 0, m_StepY = 0;
    int m_Anchor = 7;  // 1..9 as on a keypad's layout read top row first
    int m_Cells = 0;
    int m_ReservedCells = 0;
    int m_DigitBase = -1, m_Prefix = -1, m_Suffix = -1;
    int m_CharAnime[kCharCount] = {-1, -1, -1, -1, -1, -1};
    ZNumConvertFormat m_Number;
    std::vector<ZCounterCondition> m_Conditions;
};

struct ZCounter {
    int m_Number = -1;
    int m_X = 0, m_Y = 0;
    int m_Format = -1;
    int m_FormatInUse = -1;
    int64_t m_Value = -1;
    bool m_Shown = false;
    int m_FirstCellId = -1;
    int m_CellGroup = -1;
};

class ZZctFile final : public ZFileContent {
public:
    void Load(const std::string& fileName) override;
    void Update() override;
    void ShowDefCounter(int counter) override;
    void HideDefCounter(int counter) override;
    void SetDefCounterValue(int counter, int64_t value) override;
    void SetCounterFormat(int counter, int format) override;
    void ShowCounter(int counter) override;
    void HideCounter(int counter) override;
    void SetCounterValue(int counter, int64_t value) override;
    void MoveCounter(int counter, int x, int y) override;
    void AddDynCounter(int format, int x, int y, int64_t value) override;
    void AddDynAnime(int id, int x, int y) override;
    void ClearDynItems() override;

    // The index of numbered counter n, made when new; -1 (logged) for n < 0.
    int CheckCounter(int n);
    void SetFormat(ZCounter& counter, int format);
    void SetValue(ZCounter& counter, int64_t value);
    void ShowItem(ZCounter& counter);
    void HideItem(ZCounter& counter);
    void DrawCounter(ZCounter& counter);

    const std::vector<ZCounterFormat>& Formats() const { return m_Formats; }
    const std::vector<ZCounter>& Numbered() const { return m_Numbered; }
    const std::vector<ZCounter>& Defined() const { return m_Defined; }
    const std::vector<ZCounter>& DynItems() const { return m_DynItems; }

private:
    // False when a short group ended the reading.
    bool _under_LoadFormats();
    void _under_LoadCounters();
    bool _under_ValidFormat(int format) const { return format >= 0 && format < static_cast<int>(m_Formats.size()); }
    // The counter's cells by index: (first, count) within its own group.
    int _under_FirstCell(const ZCounter& counter) const;
    int _under_ReservedCells(const ZCounter& counter) const;
    // A stopped cell shows nothing, so a shorter number or a hidden counter
    // leaves no stale digits behind.
    void _under_StopCell(int cell);
    template <typename F>
    void _under_ForDefined(int counter, F&& f);

    std::vector<ZCounterFormat> m_Formats;
    std::vector<ZCounter> m_Numbered;
    std::vector<ZCounter> m_Defined;
    std::vector<ZCounter> m_DynItems;
};

std::unique_ptr<ZLayerContent> MakeZctFile();
