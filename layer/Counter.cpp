/*
 * Turns numbers into rows of animated cells. Loading reads the formats first, then the counters
 * placed by the definition; script calls find a counter and pass it to SetFormat, SetValue,
 * ShowItem or HideItem, and showing a number ends in DrawCounter. That picks a format by the
 * value, makes the text and spreads its characters over the counter's cells. A counter owns a cell
 * group and remembers its first cell by id, and it needs a format before it can show, take a value
 * or move. Dynamic items use the same record and last until Update finds no running animation or
 * ClearDynItems drops them.
 */
#include "layer/Counter.h"

#include <algorithm>

#include "core/Log.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "script/Expression.h"

namespace {

// Far more than any number format can produce; a format asking for more
// cells than this (a huge I or X width) is cut here.
constexpr int kMaxCounterCells = 256;

// The whole part, held at the int32 limits instead of wrapping: 3000000000 becomes 2147483647.
int32_t DefInt(int64_t fixedValue) {
    return static_cast<int32_t>(std::clamp<int64_t>(fixed::IntPart(fixedValue), INT32_MIN, INT32_MAX));
}

void LogBadFormat() { LogErrorText(JP("カウンタの「書式番号」の値が範囲外です")); }

}  // namespace

// P and Q keep the fixed-point form they were read in, so fractions count in the comparison. With
// P = 10 and Q = 20, a value of 20 fails kind 0 but meets kind 1. An unknown kind never holds,
// which leaves its condition without effect.
bool ZCounterCondition::Holds(int64_t v) const {
    switch (m_Kind) {
    case 0: return m_P < v && v < m_Q;
    case 1: return m_P <= v && v <= m_Q;
    case 2: return v > m_P;
    case 3: return v >= m_P;
    case 4: return v < m_Q;
    case 5: return v <= m_Q;
    case 6: return v == m_P;
    case 7: return v != m_P;
    default: return false;
    }
}

// ---- loading -------------------------------------------------------------------

void ZZctFile::Load(const std::string& fileName) {
    if (!LoadDefinition(fileName)) return;
    // Formats come first: SetFormat checks a counter's format number against m_Formats.
    _under_LoadFormats();
    _under_LoadCounters();
}

bool ZZctFile::_under_LoadFormats() {
    m_File.SelectDefinition("$NMF");
    // A format's number is its position among these strings. The whole list is built before the
    // other keys are read, since their groups index into it and a condition may name a format
    // further down.
    for (std::string text; m_File.NextDefString(text, std::string());) {
        ZCounterFormat format;
        format.m_Number.StrToFormat(text);
        // Every character must be one cell: single-byte letters only.
        format.m_Number.m_Fill = " ";
        format.m_Number.m_FullWidth = false;
        format.m_Number.m_ZeroSignEqual = true;
        m_Formats.push_back(std::move(format));
    }
    // Reads groups of n of a key; each group whose format number names a
    // format goes to apply. False for a short group.
    auto readGroups = [this](const char* key, int n, auto&& apply) {
        m_File.SelectDefinition(key);
        // Room for the longest group read below; n must not exceed 7.
        int64_t v[7];
        for (;;) {
            const int result = m_File.ReadDefNumbers(v, n);
            if (result == 1) return true;
            if (result < 0) return false;
            const int f = DefInt(v[0]);
            if (!_under_ValidFormat(f)) {
                LogBadFormat();
                // A bad format number costs just its own group; reading goes on with the next one.
                continue;
            }
            apply(m_Formats[static_cast<size_t>(f)], v);
        }
    };
    // The && chain ends at the first key with a short group, so the keys after it are not read and
    // the cell counts below are not worked out.
    const bool ok =
        readGroups("#NMD", 7, [](ZCounterFormat& f, const int64_t* v) {
            f.m_StepX = DefInt(v[1]), f.m_StepY = DefInt(v[2]), f.m_Anchor = DefInt(v[3]);
            // Digit k plays base + k: the base stops where digit 9 still has a number.
            f.m_DigitBase = std::min(DefInt(v[4]), INT32_MAX - 9);
            f.m_Prefix = DefInt(v[5]), f.m_Suffix = DefInt(v[6]);
        }) &&
        readGroups("#NMM", 7, [](ZCounterFormat& f, const int64_t* v) {
            // The file gives + - = blank . , ; the record keeps + = - blank . ,
            f.m_CharAnime[ZCounterFormat::kPlus] = DefInt(v[1]);
            f.m_CharAnime[ZCounterFormat::kMinus] = DefInt(v[2]);
            f.m_CharAnime[ZCounterFormat::kEquals] = DefInt(v[3]);
            f.m_CharAnime[ZCounterFormat::kBlank] = DefInt(v[4]);
            f.m_CharAnime[ZCounterFormat::kPoint] = DefInt(v[5]);
            f.m_CharAnime[ZCounterFormat::kComma] = DefInt(v[6]);
        }) &&
        readGroups("#NMX", 5, [this](ZCounterFormat& f, const int64_t* v) {
            const int target = DefInt(v[1]);
            if (!_under_ValidFormat(target)) {
                LogBadFormat();
                return;
            }
            // The record holds Q before P while the file gives P first, hence v[4] ahead of v[3].
            f.m_Conditions.push_back(ZCounterCondition{target, DefInt(v[2]), v[4], v[3]});
        });
    if (!ok) return false;
    for (ZCounterFormat& f : m_Formats)
        f.m_Cells = std::min(kMaxCounterCells,
                             f.m_Number.MaxTextLength() + (f.m_Prefix >= 0 ? 1 : 0) + (f.m_Suffix >= 0 ? 1 : 0));
    // A second pass, because a target may stand later in the list and its m_Cells must be known. A
    // format of 5 cells with a condition leading to one of 8 reserves 8, so switching by value
    // needs no new cells. Conditions of the target itself are not followed, just as in
    // DrawCounter.
    for (ZCounterFormat& f : m_Formats) {
        f.m_ReservedCells = f.m_Cells;
        for (const ZCounterCondition& c : f.m_Conditions)
            f.m_ReservedCells = std::max(f.m_ReservedCells, m_Formats[static_cast<size_t>(c.m_Target)].m_Cells);
    }
    return true;
}

void ZZctFile::_under_LoadCounters() {
    m_File.SelectDefinition("#NMC");
    int64_t v[4];
    while (m_File.ReadDefNumbers(v, 4) == 0) {
        // The entry is added before its format is checked, so a counter with a bad format still
        // takes up a position and the ones after it keep their numbers.
        m_Defined.emplace_back();
        ZCounter& counter = m_Defined.back();
        SetFormat(counter, DefInt(v[0]));
        counter.m_X = ClampCoord(DefInt(v[1]));
        counter.m_Y = ClampCoord(DefInt(v[2]));
        // Drawn last, as DrawCounter reads the format and position set above. The value is still
        // the initial -1 here.
        if (DefInt(v[3]) != 0) DrawCounter(counter);
    }
}

// ---- one counter ----------------------------------------------------------------

int ZZctFile::_under_FirstCell(const ZCounter& counter) const {
    return counter.m_FirstCellId < 0 ? -1 : m_CellControl->FindCellById(counter.m_FirstCellId);
}

// The 1 is for items without a format, which is how AddDynAnime's single animation is kept.
int ZZctFile::_under_ReservedCells(const ZCounter& counter) const {
    return _under_ValidFormat(counter.m_Format) ? m_Formats[static_cast<size_t>(counter.m_Format)].m_ReservedCells : 1;
}

void ZZctFile::_under_StopCell(int cell) {
    m_CellControl->StopAnime(cell);
    m_CellControl->SetCellCg(cell, -1);
}

// Gives the counter a format and the cells that format reserves. A bad number leaves the counter
// as it was. Nothing is drawn here; the new format shows from the next DrawCounter on.
void ZZctFile::SetFormat(ZCounter& counter, int format) {
    if (!_under_ValidFormat(format)) {
        LogBadFormat();
        return;
    }
    if (format == counter.m_Format || !m_CellControl) return;
    // -1 matches no real count, so a counter's first format always goes on to make cells.
    const int oldReserved = _under_ValidFormat(counter.m_Format) ? _under_ReservedCells(counter) : -1;
    counter.m_Format = counter.m_FormatInUse = format;
    const int reserved = _under_ReservedCells(counter);
    if (counter.m_CellGroup < 0) {
        counter.m_CellGroup = m_CellControl->NewCellGroup();
    } else {
        // With the same number of cells reserved, the present ones are kept. Otherwise they are
        // replaced under the same group number.
        if (oldReserved == reserved && _under_FirstCell(counter) >= 0) return;
        m_CellControl->RemoveCellGroup(counter.m_CellGroup);
    }
    const int first = m_CellControl->AddCells(reserved, counter.m_CellGroup);
    counter.m_FirstCellId = first >= 0 ? m_CellControl->GetCellId(first) : -1;
}

// A value sent before the counter has a format is dropped. While the counter is hidden the value
// is just stored, and ShowItem draws it later.
void ZZctFile::SetValue(ZCounter& counter, int64_t value) {
    if (counter.m_Format < 0 || value == counter.m_Value) return;
    counter.m_Value = value;
    if (counter.m_Shown) DrawCounter(counter);
}

void ZZctFile::ShowItem(ZCounter& counter) {
    if (counter.m_Format >= 0 && !counter.m_Shown) DrawCounter(counter);
}

void ZZctFile::HideItem(ZCounter& counter) {
    if (counter.m_Format < 0 || !counter.m_Shown || !m_CellControl) return;
    // All of the counter's own cells: the format in use may reserve more
    // than the counter has, and the cells past them are other items'.
    const int first = _under_FirstCell(counter);
    if (first >= 0)
        for (int i = first; i < first + _under_ReservedCells(counter) && i < m_CellControl->CellCount(); ++i)
            if (m_CellControl->GetCellInfo(i)->m_Group == counter.m_CellGroup) _under_StopCell(i);
    counter.m_Shown = false;
}

// Draws the current value from scratch: format, text, a row of animation ids, then the cells. It
// also serves as the way to show a hidden counter, since it sets m_Shown.
void ZZctFile::DrawCounter(ZCounter& counter) {
    if (!m_CellControl || !_under_ValidFormat(counter.m_Format)) return;
    const ZCounterFormat& own = m_Formats[static_cast<size_t>(counter.m_Format)];
    int chosen = counter.m_Format;
    // No early exit, so the last condition that holds wins. If v > 10 leads to format 1 and a
    // later v > 100 to format 2, a value of 500 uses format 2.
    for (const ZCounterCondition& c : own.m_Conditions)
        if (c.Holds(counter.m_Value)) chosen = c.m_Target;
    counter.m_FormatInUse = chosen;
    const ZCounterFormat& f = m_Formats[static_cast<size_t>(chosen)];

    const std::string text = ZNumConvert::DoubleToStr(counter.m_Value, &f.m_Number);
    std::vector<int> row;
    if (f.m_Prefix >= 0) row.push_back(f.m_Prefix);
    for (const char c : text) {
        // The order must match ZCounterFormat::Char, because the position found here is the index
        // into m_CharAnime: '-' is at 2, which is kMinus.
        static constexpr char kChars[] = "+=- .,";
        if (c >= '0' && c <= '9') {
            row.push_back(f.m_DigitBase + (c - '0'));  // without #NMD the base is -1: digit 0 shows nothing
        } else if (const char* at = c ? std::char_traits<char>::find(kChars, 6, c) : nullptr) {
            row.push_back(f.m_CharAnime[at - kChars]);
        } else {
            row.push_back(-1);  // a character without an animation shows nothing
        }
    }
    if (f.m_Suffix >= 0) row.push_back(f.m_Suffix);

    const int64_t count = static_cast<int64_t>(row.size());
    // The row's full extent in 64 bits, as a step may be anywhere in the int32 range.
    const int64_t w = count * f.m_StepX, h = count * f.m_StepY;
    // An anchor outside 1..9 acts as 7, the bottom left. a % 3 picks left, centre or right and a /
    // 3 picks top, middle or bottom. Anchor 5 gives a = 4, centred both ways: with X = 300, five
    // characters and a step of 20, w is 100 and left is 250.
    const int a = f.m_Anchor >= 1 && f.m_Anchor <= 9 ? f.m_Anchor - 1 : 6;
    const int64_t left = int64_t{counter.m_X} - (a % 3 == 0 ? 0 : a % 3 == 1 ? w / 2 : w);
    const int64_t top = int64_t{counter.m_Y} - (a / 3 == 0 ? 0 : a / 3 == 1 ? h / 2 : h);

    const int first = _under_FirstCell(counter);
    if (first >= 0) {
        ZCellControl& cells = *m_CellControl;
        // The counter's own format sets the limit, not the chosen one, since the cells were made
        // for it. Characters beyond the limit are not shown.
        const int reserved = own.m_ReservedCells;
        for (int k = 0; k < reserved && first + k < cells.CellCount(); ++k) {
            const int cell = first + k;
            if (cells.GetCellInfo(cell)->m_Group != counter.m_CellGroup) break;
            // Cells past the end of the row get -1 and are stopped. When a row shrinks from four
            // characters to three, the fourth cell is emptied here.
            const int anime = k < count ? row[static_cast<size_t>(k)] : -1;
            if (anime < 0) {
                _under_StopCell(cell);
                continue;
            }
            cells.SetAnime(cell, anime);
            cells.SetAnimePos(cell, ClampCoord(left + k * int64_t{f.m_StepX}), ClampCoord(top + k * int64_t{f.m_StepY}));
            cells.ResumeAnime(cell);
        }
    }
    counter.m_Shown = true;
}

// ---- the script's side -------------------------------------------------------------

int ZZctFile::CheckCounter(int n) {
    if (n < 0) {
        LogErrorText(JP("カウンタ番号が不正な値です"));
        return -1;
    }
    for (size_t i = 0; i < m_Numbered.size(); ++i)
        if (m_Numbered[i].m_Number == n) return static_cast<int>(i);
    m_Numbered.emplace_back();
    m_Numbered.back().m_Number = n;
    return static_cast<int>(m_Numbered.size()) - 1;
}

// A negative number means every placed counter; one past the end is logged.
template <typename F>
void ZZctFile::_under_ForDefined(int counter, F&& f) {
    if (counter < 0) {
        for (ZCounter& c : m_Defined) f(c);
    } else if (counter < static_cast<int>(m_Defined.size())) {
        f(m_Defined[static_cast<size_t>(counter)]);
    } else {
        LogErrorText(JP("カウンタ番号が不正な値です"));
    }
}

void ZZctFile::ShowDefCounter(int counter) {
    _under_ForDefined(counter, [this](ZCounter& c) { ShowItem(c); });
}

void ZZctFile::HideDefCounter(int counter) {
    _under_ForDefined(counter, [this](ZCounter& c) { HideItem(c); });
}

void ZZctFile::SetDefCounterValue(int counter, int64_t value) {
    // One counter only: a negative number names none.
    if (counter < 0) {
        LogErrorText(JP("カウンタ番号が不正な値です"));
        return;
    }
    _under_ForDefined(counter, [&](ZCounter& c) { SetValue(c, value); });
}

void ZZctFile::SetCounterFormat(int counter, int format) {
    const int i = CheckCounter(counter);
    if (i >= 0) SetFormat(m_Numbered[static_cast<size_t>(i)], format);
}

void ZZctFile::ShowCounter(int counter) {
    // Handled before CheckCounter, which would log a negative number as an error.
    if (counter < 0) {
        for (ZCounter& c : m_Numbered) ShowItem(c);
        return;
    }
    const int i = CheckCounter(counter);
    if (i >= 0) ShowItem(m_Numbered[static_cast<size_t>(i)]);
}

void ZZctFile::HideCounter(int counter) {
    if (counter < 0) {
        for (ZCounter& c : m_Numbered) HideItem(c);
        return;
    }
    const int i = CheckCounter(counter);
    if (i >= 0) HideItem(m_Numbered[static_cast<size_t>(i)]);
}

void ZZctFile::SetCounterValue(int counter, int64_t value) {
    const int i = CheckCounter(counter);
    if (i >= 0) SetValue(m_Numbered[static_cast<size_t>(i)], value);
}

void ZZctFile::MoveCounter(int counter, int x, int y) {
    const int i = CheckCounter(counter);
    if (i < 0 || !m_CellControl) return;
    ZCounter& c = m_Numbered[static_cast<size_t>(i)];
    if (c.m_Format < 0) return;
    // Clamped before the difference is taken, so the stored position and the distance the cells
    // moved stay in step.
    x = ClampCoord(x), y = ClampCoord(y);
    // Shifts the existing cells without redrawing: going from X = 100 to 130 moves the group by
    // 30.
    m_CellControl->MoveGroup(c.m_CellGroup, x - c.m_X, y - c.m_Y);
    c.m_X = x, c.m_Y = y;
}

void ZZctFile::AddDynCounter(int format, int x, int y, int64_t value) {
    if (!m_CellControl) return;
    if (!_under_ValidFormat(format)) {
        LogBadFormat();
        return;
    }
    ZCounter counter;
    SetFormat(counter, format);
    counter.m_X = ClampCoord(x), counter.m_Y = ClampCoord(y);
    // Set directly, as SetValue would ignore a value equal to the initial -1.
    counter.m_Value = value;
    DrawCounter(counter);
    m_DynItems.push_back(counter);
}

void ZZctFile::AddDynAnime(int id, int x, int y) {
    // Without a control there are no cells to play the animation.
    if (!m_CellControl) return;
    ZCounter item;
    item.m_CellGroup = m_CellControl->NewCellGroup();
    const int cell = m_CellControl->AddCells(1, item.m_CellGroup);
    if (cell < 0) return;
    item.m_FirstCellId = m_CellControl->GetCellId(cell);
    item.m_X = ClampCoord(x), item.m_Y = ClampCoord(y);
    m_CellControl->SetAnime(cell, id);
    m_CellControl->SetAnimePos(cell, item.m_X, item.m_Y);
    m_CellControl->ResumeAnime(cell);
    item.m_Shown = true;
    m_DynItems.push_back(item);
}

// Drops the dynamic items that have finished. One running cell keeps the whole item, so a counter
// stays until its last animation ends; an item whose cells are gone is dropped as well.
void ZZctFile::Update() {
    if (!m_CellControl) return;
    ZCellControl& cells = *m_CellControl;
    for (size_t i = 0; i < m_DynItems.size();) {
        const ZCounter& item = m_DynItems[i];
        const int first = _under_FirstCell(item);
        bool running = false;
        if (first >= 0)
            for (int k = 0; k < _under_ReservedCells(item) && first + k < cells.CellCount() && !running; ++k)
                running = cells.GetCellInfo(first + k)->m_Group == item.m_CellGroup && cells.IsAnimeRunning(first + k);
        if (running) {
            ++i;
            continue;
        }
        // The group goes before the erase, because item refers to the element being erased. The
        // index then stays put, as the next item has moved into its place.
        if (item.m_CellGroup >= 0) cells.RemoveCellGroup(item.m_CellGroup);
        m_DynItems.erase(m_DynItems.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Removes the items' cells before forgetting them, as the group numbers are kept nowhere else in
// this class.
void ZZctFile::ClearDynItems() {
    if (m_CellControl)
        for (const ZCounter& item : m_DynItems)
            if (item.m_CellGroup >= 0) m_CellControl->RemoveCellGroup(item.m_CellGroup);
    m_DynItems.clear();
}

std::unique_ptr<ZLayerContent> MakeZctFile() { return std::make_unique<ZZctFile>(); }
