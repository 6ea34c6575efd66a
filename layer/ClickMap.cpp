/*
 * Turns two pictures named in a definition file into push buttons of free shape. The first picture
 * is scanned once into a code per pixel and a bounding box per code; each box is then cut out of
 * the second picture into its own image, with a hit mask beside it. The code c ties the parts
 * together: image firstCg + c, button number c and cell firstCell + c. Buttons are collected in a
 * list first and put on their cells at the end, after the keypad links between them are known.
 */
#include "layer/ClickMap.h"

#include <algorithm>
#include <array>
#include <utility>
#include <climits>
#include <vector>

#include "core/Log.h"
#include "layer/ButtonLayer.h"
#include "layer/CellControl.h"
#include "layer/ImageSource.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"

namespace {

// A solid plane beyond this side would only exhaust the memory.
constexpr int kMaxSolidSide = 8192;
// The region images together (and their hit masks): regions scattered over a
// large map would otherwise each take a box as large as the map.
int64_t g_MaxRegionPixels = int64_t{64} * 1024 * 1024;

// Saturates before the narrowing cast, so an integer part of 3000000000 becomes 2147483647 instead
// of wrapping to a negative number.
int IntOf(int64_t fixedValue) {
    return static_cast<int>(std::clamp<int64_t>(fixed::IntPart(fixedValue), INT32_MIN, INT32_MAX));
}

// Starts inside out, so the first pixel sets all four edges through min and max. A lone pixel at
// (5, 7) gives left 5, top 7, right 6, bottom 8; a code without pixels keeps right below left and
// counts as unused.
struct ZRegionBox {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // right, bottom exclusive
    int lastX = 0, lastY = 0;  // the region's last pixel in row order
    bool Used() const { return right > left; }
};

// The plane an image spec describes: a solid plane, or the file's picture.
// False (logged) for a malformed option; a file that cannot be read leaves
// the plane empty and is reported by the caller.
bool MakePlane(const std::string& spec, ZImageSpec& parsed, CSurface32& plane) {
    if (!ParseImageSpec(spec, parsed)) {
        LogError(JP("画像の読み込みオプションに誤りがあります. (%s)").c_str(), spec.c_str());
        return false;
    }
    if (parsed.m_Solid) {
        const int w = parsed.m_SolidWidth, h = parsed.m_SolidHeight;
        // A size of zero or past the limit leaves the plane uncreated but still returns true, so
        // callers have to test IsCreated.
        if (w > 0 && h > 0 && w <= kMaxSolidSide && h <= kMaxSolidSide && plane.Create(w, h)) {
            plane.Fill(parsed.m_SolidColor);
            plane.SetHasAlpha(parsed.m_Alpha);
        }
        return true;
    }
    if (plane.Load(parsed.m_FileName) != 0) plane.Release();
    return true;
}

}  // namespace

int64_t ZZcmFile::SetMaxRegionPixels(int64_t pixels) {
    // After the swap the parameter holds the old bound, which is what goes back to the caller.
    std::swap(pixels, g_MaxRegionPixels);
    return pixels;
}

std::unique_ptr<ZLayerContent> MakeZcmFile() { return std::make_unique<ZZcmFile>(); }

void ZZcmFile::Load(const std::string& fileName) {
    if (!m_CellControl) return;
    // No CG keys here: the images are cut from the map's picture.
    LogLoading(fileName);
    if (!m_File.Load(fileName)) {
        LogFileNotFound(fileName);
        return;
    }
    LoadClickMapDefinition();
}

bool ZZcmFile::LoadClickMapDefinition() {
    ZCellControl& cells = *m_CellControl;
    std::string specs[2];
    m_File.SelectDefinition("$CMG");
    if (m_File.ReadDefStrings(specs, 2) != 0) {
        CErrorLog::Write(JP("ZCMファイルの %s 行が定義されていないか、誤りがあります.").c_str(), "$CMG");
        return false;
    }
    // The directory goes in front of the raw spec, before MakePlane parses it.
    for (std::string& spec : specs) spec = m_File.Directory() + spec;

    // These presets hold where the file gives no value: no offset, and keypad links on.
    int64_t group[5] = {0, 0, 0, 0, fixed::kOne};
    m_File.SelectDefinition("#CMO");
    if (m_File.ReadDefNumbers(group, 5) < 0) return false;
    const int offsetX = ClampCoord(IntOf(group[0])), offsetY = ClampCoord(IntOf(group[1]));
    const int hoverSound = IntOf(group[2]), pressSound = IntOf(group[3]);
    const bool keypadLinks = IntOf(group[4]) != 0;

    ZButtonOption options;
    int64_t cancel = 0;
    // The key's presence switches cancelling on; its value is just the sound number, 0 by default.
    if (m_File.GetDefNumber("#CMC", cancel, 0)) {
        options.m_CancelOn = true;
        options.m_CancelSound = IntOf(cancel);
    }

    ZImageSpec mapSpec;
    CSurface32 map;
    if (!MakePlane(specs[0], mapSpec, map)) return false;
    if (!map.IsCreated()) {
        LogError(JP("クリッカブルマップ画像が見つかりません. (%s)").c_str(), specs[0].c_str());
        return false;
    }
    const int mapWidth = map.Width(), mapHeight = map.Height();
    // This copy of the codes outlives the map plane. One byte is enough, as codes stay below 64.
    std::vector<uint8_t> codes(static_cast<size_t>(mapWidth) * static_cast<size_t>(mapHeight));
    std::array<ZRegionBox, kCodes> boxes{};
    for (int y = 0; y < mapHeight; ++y) {
        const uint32_t* row = map.Row(y);
        for (int x = 0; x < mapWidth; ++x) {
            // The top two bits of each colour channel make the code and alpha is ignored:
            // 0x00FF8040 gives 3 * 16 + 2 * 4 + 1 = 57.
            const int c = RegionCode(row[x]);
            codes[static_cast<size_t>(y) * static_cast<size_t>(mapWidth) + static_cast<size_t>(x)] = static_cast<uint8_t>(c);
            ZRegionBox& box = boxes[static_cast<size_t>(c)];
            box.left = std::min(box.left, x), box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
            // Overwritten by each pixel of the region, so the scan order leaves the last one here,
            // a point certain to lie inside the region.
            box.lastX = x, box.lastY = y;
        }
    }
    map.Release();
    auto codeAt = [&](int x, int y) {
        return codes[static_cast<size_t>(y) * static_cast<size_t>(mapWidth) + static_cast<size_t>(x)];
    };

    ZImageSpec pictureSpec;
    CSurface32 picture;
    // A picture that could not be made does not stop the loading: the hit masks come from the
    // codes alone.
    if (!MakePlane(specs[1], pictureSpec, picture)) return false;
    // Stays 0 without a key, or when the key pixel lies outside the picture. The alpha byte is
    // masked off in both other cases.
    uint32_t keyColor = 0;
    if (pictureSpec.m_KeyKind == 1 && picture.Contains(pictureSpec.m_KeyX, pictureSpec.m_KeyY))
        keyColor = picture.GetPixel(pictureSpec.m_KeyX, pictureSpec.m_KeyY) & 0x00FFFFFFu;
    else if (pictureSpec.m_KeyKind == 2)
        keyColor = pictureSpec.m_KeyColor & 0x00FFFFFFu;
    if (picture.IsCreated() && pictureSpec.m_DrawMode == 0 && pictureSpec.m_KeyKind == 0 && !picture.HasAlpha()) {
        // Drawn plainly, the cut-out must still cover only its own region.
        for (int y = 0; y < picture.Height(); ++y) {
            uint32_t* row = picture.Row(y);
            for (int x = 0; x < picture.Width(); ++x) row[x] |= 0xFF000000u;
        }
        // No key is set in this case, so keyColor is 0: copied pixels carry alpha 255, while the
        // fill around them has alpha 0.
        picture.SetHasAlpha(true);
    }
    const bool alpha = picture.HasAlpha();

    // Reserves a slot for each code, used or not, so an image is found by adding its code.
    const int firstCg = cells.AddCgs(kCodes, 0);
    if (firstCg < 0) return false;
    ZButtonDefList buttons;
    int64_t regionPixels = 0;
    for (int c = 1; c < kCodes; ++c) {
        const ZRegionBox& box = boxes[static_cast<size_t>(c)];
        if (!box.Used()) continue;
        const int w = box.right - box.left, h = box.bottom - box.top;
        // The box is counted, not the region's own pixels: two pixels at opposite corners of a
        // 1000 x 1000 map cost 1000000. Going past the bound ends the loop, so higher codes are
        // dropped even if small, and the buttons made so far are kept.
        regionPixels += int64_t{w} * h;
        if (regionPixels > g_MaxRegionPixels) {
            LogError(JP("クリッカブルマップの領域が大きすぎます. (%s)").c_str(), specs[0].c_str());
            break;
        }
        const int cg = firstCg + c;
        cells.MakeSolidCg(cg, w, h, keyColor, alpha);
        ZCell* image = cells.GetCg(cg);
        ZButtonDef def;
        def.Reset();
        def.m_Number = c;
        def.m_Type = ZButtonDef::kPush;
        // Added in 64 bits, so the sum cannot overflow before it is clamped.
        def.m_X = ClampCoord(int64_t{box.left} + offsetX);
        def.m_Y = ClampCoord(int64_t{box.top} + offsetY);
        def.m_Anime[2] = def.m_Anime[3] = c;
        def.m_Sounds[0] = hoverSound;
        def.m_Sounds[1] = pressSound;
        def.m_AreaKind = ZButtonDef::kAreaBox;
        def.m_AreaWidth = w;
        def.m_AreaHeight = h;
        // One byte per box pixel, row by row. Boxes of different regions may overlap, and the mask
        // keeps a button from claiming its neighbour's pixels.
        def.m_Mask.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (int r = 0; r < h; ++r) {
            for (int k = 0; k < w; ++k) {
                if (codeAt(box.left + k, box.top + r) != c) continue;
                def.m_Mask[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(k)] = 1;
                const int px = box.left + k, py = box.top + r;
                if (image && image->HasPixels() && image->m_Plane->Contains(k, r))
                    image->m_Plane->SetPixel(k, r, picture.Contains(px, py) ? picture.GetPixel(px, py) : keyColor);
            }
        }
        // The middle of the box may lie outside a ring or an L shape; the region's last pixel is
        // used then. Both points are relative to the box.
        if (codeAt(box.left + w / 2, box.top + h / 2) == c) {
            def.m_MouseX = w / 2, def.m_MouseY = h / 2;
        } else {
            def.m_MouseX = box.lastX - box.left, def.m_MouseY = box.lastY - box.top;
        }
        cells.SetCgDrawMode(cg, pictureSpec.m_DrawMode);
        cells.SetCgKeyColor(cg, keyColor);
        cells.SetCgKeyEnabled(cg, pictureSpec.m_KeyKind != 0);
        buttons.push_back(def);
    }
    if (keypadLinks) {
        // Up and left go to the previous region, down and right to the next.
        for (size_t i = 0; i < buttons.size(); ++i) {
            // The list is in ascending code order with unused codes left out. With regions 3, 9
            // and 20, button 9 gets 3 in slots 8 and 4, and 20 in slots 2 and 6. The ends keep -1
            // and do not wrap round.
            std::array<int, 10>& to = buttons[i].m_Neighbours;
            to.fill(-1);
            if (i > 0) to[8] = to[4] = buttons[i - 1].m_Number;
            if (i + 1 < buttons.size()) to[2] = to[6] = buttons[i + 1].m_Number;
        }
    }
    cells.SetButtonOption(options);
    cells.LoadButtonSounds(m_File);
    const int firstCell = cells.AddCells(kCodes, 0);
    if (firstCell < 0) return false;
    // Cells of the background and of codes without a button stay in the block, which keeps the
    // cell offset equal to the code.
    for (const ZButtonDef& def : buttons) cells.SetButton(firstCell + def.m_Number, &def);
    return true;
}

