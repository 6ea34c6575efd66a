/*
 * Reads the keys of the definition in a fixed order and turns their number groups into positions,
 * animations, sounds and button definitions, then links those buttons for keypad movement. Both
 * halves share one numbering: 0 is the return button, 100 + p a page, 200 + s a slot, 300 OK and
 * 301 cancel. The order of keys matters, because slot buttons are placed on origins from #SVL and
 * dialog buttons on a box from #SVQ. The first failing key is logged and remembered, and nothing
 * after it is read.
 */
#include "layer/SaveScreenDef.h"

#include <algorithm>
#include <cstdint>

#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"

namespace {

// The longest group is the 12 numbers of #SVG. Both the raw buffer in Group and the value buffer
// in ReadAll have this size, so a longer group needs it raised first.
constexpr int kMaxValues = 12;

// Sizes and counts from the file are kept to what the screen can hold.
int Count(int64_t v, int most) { return static_cast<int>(std::clamp<int64_t>(v, 0, most)); }

class KeyReader {
public:
    KeyReader(ZScriptFile& file) : m_File(file) {}

    // One group of n numbers as ints: 0 read, 1 none left, -1 cut short.
    int Group(int* out, int n) {
        // The numbers arrive as fixed-point values; the integer part is kept and passed through
        // ClampCoord. The output is written only when the whole group was read, so otherwise it
        // still holds an earlier key's values and callers must look at the result first.
        int64_t raw[kMaxValues];
        const int r = m_File.ReadDefNumbers(raw, n);
        if (r == 0)
            for (int i = 0; i < n; ++i) out[i] = ClampCoord(fixed::IntPart(raw[i]));
        return r;
    }
    // The first group of a key; false ends the reading (a group cut short).
    bool First(const char* key, int* out, int n, bool& present) {
        m_File.SelectDefinition(key);
        const int r = Group(out, n);
        // A key without a group is no error: present becomes false, the reading goes on and the
        // caller leaves its defaults alone.
        present = r == 0;
        return r >= 0 || Fail(key);
    }
    // Returns false in every case, so a caller can log, record the key and stop in one return
    // statement.
    bool Fail(const char* key) {
        CErrorLog::WriteText(JP("ZSVファイルの ") + key + JP(" 行が定義されていないか、誤りがあります."));
        m_Failed = key;
        return false;
    }
    std::string m_Failed;

private:
    ZScriptFile& m_File;
};

ZButtonDef BoxButton(int number, int x, int y, int width, int height) {
    ZButtonDef b;
    b.m_Number = number;
    b.m_X = x, b.m_Y = y;
    b.m_AreaKind = ZButtonDef::kAreaBox;
    b.m_AreaWidth = std::max(width, 0), b.m_AreaHeight = std::max(height, 0);
    // The mouse point is the middle of the box, relative to its corner: a box of 80 x 30 gives
    // (40, 15).
    b.m_MouseX = width / 2, b.m_MouseY = height / 2;
    return b;
}

// OK and cancel: x, y, width, height, normal, hover, pressed, hover sound, press sound, direction.
ZButtonDef DialogButton(int number, int other, const int* v, const ZZsvConfirm& box) {
    ZButtonDef b = BoxButton(number, ClampCoord(int64_t{box.m_Left} + v[0]), ClampCoord(int64_t{box.m_Top} + v[1]),
                             v[2], v[3]);
    b.m_Anime[1] = v[4], b.m_Anime[2] = v[5], b.m_Anime[3] = v[6];
    b.m_Sounds[0] = v[7], b.m_Sounds[1] = v[8];
    // Directions use keypad digits as the index, so a 6 on the OK line links 300 to 301 on the
    // right. Other values add no link.
    if (v[9] == 2 || v[9] == 4 || v[9] == 6 || v[9] == 8) b.m_Neighbours[static_cast<size_t>(v[9])] = other;
    return b;
}

bool ReadAll(ZScriptFile& file, ZZsvDefinition& d, int screenWidth, int screenHeight, KeyReader& k) {
    int v[kMaxValues];
    bool has = false;

    file.SelectDefinition("$SVW");
    for (size_t i = 0; i < d.m_TitleFiles.size(); ++i) {
        // The first two titles are required. A missing third or fourth ends the list and leaves
        // the remaining names empty.
        std::string s;
        if (!file.NextDefString(s, std::string())) {
            if (i < 2) return k.Fail("$SVW");
            break;
        }
        // An empty title means no title picture, not the definition's folder.
        d.m_TitleFiles[i] = s.empty() ? s : file.Directory() + s;
    }

    if (!k.First("#SVG", v, 12, has)) return false;
    if (has) {
        d.m_PageVertical = v[5] != 0;
        d.m_PageCount = Count(v[6], ZZsvDefinition::kMaxSlots);
        for (int p = 0; p < d.m_PageCount; ++p) {
            // The step is multiplied in 64 bits so that a large one cannot overflow before
            // ClampCoord. With a start of 20 and a step of 50, page 3 of a horizontal row sits at
            // x = 170.
            const int64_t step = int64_t{v[4]} * p;
            ZButtonDef b = BoxButton(100 + p, ClampCoord(v[0] + (d.m_PageVertical ? 0 : step)),
                                     ClampCoord(v[1] + (d.m_PageVertical ? step : 0)), v[2], v[3]);
            b.m_Type = ZButtonDef::kRadio;
            b.m_Group = 1;
            // Animation ids run on by page: a base of 10 gives page 2 the id 12. States 3 to 6
            // share one picture.
            b.m_Anime[0] = b.m_Anime[1] = v[7] + p;
            b.m_Anime[2] = v[8] + p;
            b.m_Anime[3] = b.m_Anime[4] = b.m_Anime[5] = b.m_Anime[6] = v[9] + p;
            b.m_Sounds[0] = v[10], b.m_Sounds[1] = v[11];
            d.m_PageButtons.push_back(b);
        }
    }

    if (!k.First("#SVR", v, 9, has)) return false;
    if (has) {
        ZButtonDef b = BoxButton(0, v[0], v[1], v[2], v[3]);
        b.m_Anime[0] = b.m_Anime[1] = v[4];
        b.m_Anime[2] = v[5], b.m_Anime[3] = v[6];
        b.m_Sounds[0] = v[7], b.m_Sounds[1] = v[8];
        d.m_ReturnButton = b;
    }

    if (!k.First("#SVL", v, 7, has)) return false;
    if (has) {
        // Each count is limited alone, so the product needs its own check below: 10 x 10 passes
        // here but makes 100 slots and is refused.
        d.m_Columns = Count(v[4], ZZsvDefinition::kMaxSlots);
        d.m_Rows = Count(v[5], ZZsvDefinition::kMaxSlots);
        d.m_ColumnMajor = v[6] != 0;
        // A page of more slots than the files S01..S98 hold could never be
        // opened (and each slot costs 101 cells and 81 images).
        const int64_t perPage = int64_t{d.m_Columns} * d.m_Rows;
        if (perPage > ZZsvDefinition::kMaxSlots) {
            // Clearing both counts keeps them in step with m_SlotsPerPage, which is still 0 when
            // the reading ends here.
            d.m_Columns = d.m_Rows = 0;
            return k.Fail("#SVL");
        }
        d.m_SlotsPerPage = static_cast<int>(perPage);
        d.m_SlotOrigins.assign(static_cast<size_t>(perPage), {});
        for (int r = 0; r < d.m_Rows; ++r)
            for (int c = 0; c < d.m_Columns; ++c) {
                // With 2 columns and 3 rows, the cell at row 1, column 1 is slot 4 in column order
                // (1 x 3 + 1) and slot 3 in row order (1 x 2 + 1).
                const int slot = d.m_ColumnMajor ? c * d.m_Rows + r : r * d.m_Columns + c;
                d.m_SlotOrigins[static_cast<size_t>(slot)] = {ClampCoord(v[0] + int64_t{c} * v[2]),
                                                              ClampCoord(v[1] + int64_t{r} * v[3])};
            }
    }

    if (!k.First("#SVP", v, 4, has)) return false;
    if (has) {
        d.m_ThumbX = v[0], d.m_ThumbY = v[1];
        // A thumbnail is at most the screen's size.
        d.m_ThumbWidth = Count(v[2], std::max(screenWidth, 0));
        d.m_ThumbHeight = Count(v[3], std::max(screenHeight, 0));
    }

    if (!k.First("#SVS", v, 10, has)) return false;
    if (has) {
        // Without a slot grid from #SVL the count is 0 and no buttons are made.
        for (int s = 0; s < d.m_SlotsPerPage; ++s) {
            const ZZsvPoint o = d.m_SlotOrigins[static_cast<size_t>(s)];
            ZButtonDef b = BoxButton(200 + s, ClampCoord(int64_t{o.x} + v[0]), ClampCoord(int64_t{o.y} + v[1]), v[2],
                                     v[3]);
            b.m_Anime[2] = v[4], b.m_Anime[3] = v[5];
            b.m_Sounds[0] = v[6], b.m_Sounds[1] = v[7];
            d.m_SlotButtons.push_back(b);
        }
        d.m_SlotPressedAnime = v[5], d.m_SlotPressSound = v[7];
        d.m_EmptyPressedAnime = v[8], d.m_EmptyPressSound = v[9];
    }

    if (!k.First("#SVF", v, 4, has)) return false;
    if (has) d.m_DigitX = v[0], d.m_DigitY = v[1], d.m_DigitSpacing = v[2], d.m_DigitBase = v[3];
    if (!k.First("#SVN", v, 3, has)) return false;
    if (has) d.m_LatestX = v[0], d.m_LatestY = v[1], d.m_LatestAnime = v[2];
    if (!k.First("#SVD", v, 6, has)) return false;
    if (has) {
        d.m_DateX = v[0], d.m_DateY = v[1], d.m_DateSpacing = v[2], d.m_DateBase = v[3];
        d.m_DateSeparator = v[4], d.m_TimeSeparator = v[5];
    }
    if (!k.First("#SVT", v, 4, has)) return false;
    if (has) d.m_TextOrigins = {ZZsvPoint{v[0], v[1]}, ZZsvPoint{v[2], v[3]}};

    file.SelectDefinition("$SVX");
    for (auto& tags : d.m_TextTags)
        if (!file.NextDefString(tags, std::string())) return k.Fail("$SVX");

    if (!k.First("#SVU", v, 3, has)) return false;
    if (has) d.m_EmptyX = v[0], d.m_EmptyY = v[1], d.m_EmptyAnime = v[2];

    file.SelectDefinition("#SVQ");
    // One group per request. Fewer than four groups are accepted, and the boxes left over keep
    // their defaults.
    for (int r = 0; r < 4; ++r) {
        const int got = k.Group(v, 7);
        if (got < 0) return k.Fail("#SVQ");
        if (got > 0) break;
        ZZsvConfirm& c = d.m_Confirm[static_cast<size_t>(r)];
        c.m_Width = v[0], c.m_Height = v[1], c.m_Anime = v[2];
        // Centres the box: 400 wide on a screen of 640 gives 120. A box wider than the screen gets
        // a negative left edge.
        c.m_Left = (screenWidth - c.m_Width) / 2, c.m_Top = (screenHeight - c.m_Height) / 2;
        // All seven numbers are read for each request, but only the first two requests take the
        // digit values.
        if (r < 2) c.m_DigitX = v[3], c.m_DigitY = v[4], c.m_DigitSpacing = v[5], c.m_DigitBase = v[6];
    }

    // Both dialog buttons of every request sit on the last box.
    const ZZsvConfirm& box = d.m_Confirm[3];
    for (const char* key : {"#SVO", "#SVC"}) {
        const bool ok = key[3] == 'O';
        file.SelectDefinition(key);
        for (int r = 0; r < 4; ++r) {
            const int got = k.Group(v, 10);
            if (got < 0) return k.Fail(key);
            if (got > 0) break;
            (ok ? d.m_OkButtons : d.m_CancelButtons)[static_cast<size_t>(r)] =
                DialogButton(ok ? 300 : 301, ok ? 301 : 300, v, box);
        }
    }

    if (!k.First("#SVV", v, 4, has)) return false;
    if (has) d.m_FadeX = v[0], d.m_FadeY = v[1], d.m_LoadFadeAnime = v[2], d.m_SaveFadeAnime = v[3];
    return true;
}

}  // namespace

std::string ReadSaveScreenDefinition(ZScriptFile& file, ZZsvDefinition& def, int screenWidth, int screenHeight) {
    def = ZZsvDefinition();
    KeyReader reader(file);
    // The result can be dropped, since a false return always goes through Fail, which sets
    // m_Failed.
    ReadAll(file, def, screenWidth, screenHeight, reader);
    return reader.m_Failed;
}

void SetupSaveScreenNavigation(ZCellControl& control, const ZZsvDefinition& d, int page) {
    const int pages = static_cast<int>(d.m_PageButtons.size());
    // Leaving the slot grid on the side of the page buttons leads to the shown page's button.
    const int a = 100 + page;
    const int first = 100, last = 100 + std::max(pages - 1, 0);
    int edgeUp, edgeDown, edgeLeft, edgeRight;  // the slot grid's missing neighbours
    if (d.m_PageVertical) {
        // The return button closes a ring with the pages. With three pages, going down runs 0,
        // 100, 101, 102 and back to 0, while left and right enter the grid at slot 200.
        control.SetButtonNeighbours(0, last, first, 200, 200);
        for (int p = 0; p < pages; ++p)
            control.SetButtonNeighbours(100 + p, p > 0 ? 100 + p - 1 : 0, p + 1 < pages ? 100 + p + 1 : 0, 200, 200);
        edgeUp = edgeDown = -1, edgeLeft = edgeRight = a;
    } else {
        control.SetButtonNeighbours(0, 200, 200, last, first);
        for (int p = 0; p < pages; ++p)
            control.SetButtonNeighbours(100 + p, 200, 200, p > 0 ? 100 + p - 1 : 0, p + 1 < pages ? 100 + p + 1 : 0);
        edgeUp = edgeDown = a, edgeLeft = edgeRight = -1;
    }
    const int n = d.m_SlotsPerPage, C = d.m_Columns, R = d.m_Rows;
    for (int i = 0; i < n; ++i) {
        int up, down, left, right;
        if (!d.m_ColumnMajor) {
            // Up and down move by a whole row, left and right by one slot number, running on past
            // row ends: with 3 columns, right of slot 2 is slot 3 on the next row. The edge values
            // apply only where the number would leave 0..n - 1.
            up = i - C >= 0 ? 200 + i - C : edgeUp;
            down = i + C < n ? 200 + i + C : edgeDown;
            left = i > 0 ? 200 + i - 1 : edgeLeft;
            right = i + 1 < n ? 200 + i + 1 : edgeRight;
        } else {
            up = i > 0 ? 200 + i - 1 : edgeUp;
            down = i + 1 < n ? 200 + i + 1 : edgeDown;
            left = i - R >= 0 ? 200 + i - R : edgeLeft;
            right = i + R < n ? 200 + i + R : edgeRight;
        }
        control.SetButtonNeighbours(200 + i, up, down, left, right);
    }
    ZButtonOption options;
    options.m_CancelOn = true;
    for (int dir : {2, 4, 6, 8}) options.m_StartButtons[static_cast<size_t>(dir)] = a;
    control.SetButtonOption(options);
}
