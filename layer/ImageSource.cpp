#include "layer/ImageSource.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/Cp932.h"
#include "core/Log.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "platform/Surface32.h"
#include "script/Definition.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"
#include "text/FontSet.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void LogBadOption(const std::string& spec) {
    LogError(JP("画像の読み込みオプションに誤りがあります.%s").c_str(), spec.c_str());
}

// Where the directory scan stops: the first '<', the first ':' that is not
// the second byte (a drive letter), or the end; second bytes of double-byte
// letters are stepped over. Returns the length of the directory part.
std::size_t DirectoryLength(std::string_view s) {
    // For C:\bg\:+day.png the colon at index 1 is passed, the separators move the result to 3 and
    // then 6, and the colon at index 6 ends the scan, so 6 is returned.
    std::size_t i = 0;
    std::size_t afterSeparator = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '<' || (c == ':' && i != 1)) break;
        const std::size_t n = cp932::CharLength(s, i);
        // The second byte of a CP932 letter can equal the backslash code, so only a one-byte
        // letter may count as a separator.
        if (n == 1 && (c == '\\' || c == '/')) afterSeparator = i + 1;
        i += n;
    }
    return afterSeparator;
}

// The solid-plane body after its '<': width ['*' height] ':' RRGGBB ':' alpha,
// each part optional from the right.
void ParseSolidBody(std::string_view body, ZImageSpec& out) {
    uint32_t width = static_cast<uint32_t>(out.m_SolidWidth);
    uint32_t height = static_cast<uint32_t>(out.m_SolidHeight);
    // The current sizes go in as starting values, so a part that is left out keeps the screen
    // size. For 320*240:FF0000:128 the index moves past 320, the star and 240, and the final
    // colour is 0x80FF0000.
    std::size_t i = ParseUInt(body, width);
    // Limiting the unsigned value first keeps a huge number from turning negative in the cast;
    // ApplyImageSpec refuses it later as too large.
    out.m_SolidWidth = static_cast<int>(std::min<uint32_t>(width, INT32_MAX));
    if (i < body.size() && body[i] == '*') {
        i += 1 + ParseUInt(body.substr(i + 1), height);
        out.m_SolidHeight = static_cast<int>(std::min<uint32_t>(height, INT32_MAX));
    }
    if (i >= body.size() || body[i] != ':') return;
    ++i;
    uint32_t color = 0;
    i += ParseHexColor(body.substr(i), color);
    out.m_SolidColor = color;
    if (i >= body.size() || body[i] != ':') return;
    ++i;
    // Starts above 255 so that a missing number fails the range test below and the plane stays
    // without alpha.
    uint32_t alpha = UINT32_MAX;
    ParseUInt(body.substr(i), alpha);
    if (alpha <= 255) {
        out.m_SolidColor = (out.m_SolidColor & 0x00FFFFFFu) | (alpha << 24);
        out.m_Alpha = true;
        // A plane that carries alpha drops a key set by an earlier "@" or "&" option, so
        // ApplyImageSpec switches the key off.
        out.m_KeyKind = 0;
    }
}

// Drops the fraction of a fixed-point number and limits the rest to the int range, so an oversized
// script value saturates instead of wrapping.
int ToInt(int64_t fixedValue) {
    const int64_t v = fixed::IntPart(fixedValue);
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Reads consecutive groups of n numbers of one key; false when a group was
// cut short (the reader has reported it).
template <typename Apply>
bool ReadGroups(ZScriptFile& file, std::string_view key, int n, Apply apply) {
    // Selecting the key sets what the following reads return. n may be at most 8, the length of
    // both arrays. Groups before a cut-short one have already been passed to apply and are not
    // undone.
    file.SelectDefinition(key);
    int64_t values[8];
    for (;;) {
        const int r = file.ReadDefNumbers(values, n);
        if (r == 1) return true;
        if (r < 0) return false;
        int v[8];
        for (int k = 0; k < n; ++k) v[k] = ToInt(values[k]);
        apply(v);
    }
}

void LogBadRecord(const ZScriptFile& file, std::string_view key, int first) {
    LogError(JP("%s の %s の画像番号か分割数が不正です.(%d)").c_str(), file.FileName().c_str(),
             std::string(key).c_str(), first);
}

void LogBadPlace(const ZScriptFile& file, std::string_view key, int first) {
    LogError(JP("%s の %s の座標か大きさが範囲外です.(%d)").c_str(), file.FileName().c_str(),
             std::string(key).c_str(), first);
}

// Rectangle sides, grid origins and piece sizes stay in the coordinate range
// (beyond it widths and alignments would overflow, and nothing that far is
// shown). A part of a picture (#DIV, #RNG) is at most as large as a picture
// can be: a button shaped by it keeps a mask byte for each of its pixels.
bool PlaceInRange(const ZCgRecord& r) {
    for (const int v : {r.m_Left, r.m_Top, r.m_Right, r.m_Bottom, r.m_X0, r.m_Y0, r.m_PieceWidth, r.m_PieceHeight})
        if (!IsCoord(v)) return false;
    const bool grid = r.m_Kind == 1;
    if (!grid && r.m_Kind != 3) return true;
    const int64_t width = grid ? r.m_PieceWidth : int64_t{r.m_Right} - r.m_Left;
    const int64_t height = grid ? r.m_PieceHeight : int64_t{r.m_Bottom} - r.m_Top;
    return width <= CSurface32::kMaxSide && height <= CSurface32::kMaxSide;
}

// The number of images a record makes (1, or columns x rows), in 64 bits.
int64_t RecordImages(const ZCgRecord& r) {
    // Zero marks a grid with no columns or rows, which the caller rejects before dividing by them.
    // The 64-bit product matters: 65536 x 65536 would wrap to 0 in 32 bits.
    if (r.m_Kind == 1 || r.m_Kind == 2)
        return r.m_Columns > 0 && r.m_Rows > 0 ? static_cast<int64_t>(r.m_Columns) * r.m_Rows : 0;
    return 1;
}

void LogBadCg(const char* operation, int cg) {
    LogError(JP("不適切なＣＧ番号が指定されています.(%s %d)").c_str(), operation, cg);
}

}  // namespace

// For bg/:@3,4:a.png the directory is bg/, the option sets key pixel (3, 4), the scan resumes
// after the closing colon, and the file name becomes bg/a.png.
bool ParseImageSpec(const std::string& whole, ZImageSpec& out) {
    out = ZImageSpec{};
    out.m_SolidWidth = g_System.ScreenWidth;
    out.m_SolidHeight = g_System.ScreenHeight;
    const std::string cut = cp932::Cut(whole, kMaxImageSpec);
    const std::string_view s = cut;

    const std::size_t dirLength = DirectoryLength(s);
    const std::string_view directory = s.substr(0, dirLength);
    std::size_t i = dirLength;
    // An option mark counts only directly after the directory. In day:+b the directory is empty
    // and the first letter is d, so the whole text is taken as the file name.
    if (i < s.size() && (s[i] == ':' || s[i] == '|')) {
        ++i;
        while (i < s.size() && IsBlank(s[i])) ++i;
        if (i >= s.size()) {
            i = s.size();  // a ':' or '|' that ends the picture text: empty body
        } else {
            const char option = s[i++];
            if (option == '+') {
                out.m_DrawMode = 1;
            } else if (option == '-') {
                out.m_DrawMode = 2;
            } else if (option == '@') {
                uint32_t x = 0, y = 0;
                i += ParseUInt(s.substr(i), x);
                // Without a comma y stays 0, so "@5" means pixel (5, 0).
                if (i < s.size() && s[i] == ',') i += 1 + ParseUInt(s.substr(i + 1), y);
                out.m_KeyKind = 1;
                out.m_KeyX = static_cast<int>(std::min<uint32_t>(x, INT32_MAX));
                out.m_KeyY = static_cast<int>(std::min<uint32_t>(y, INT32_MAX));
            } else if (option == '&') {
                uint32_t key = 0;
                // The digits come blue first but the key is stored red first: "&FF8000" gives
                // 0x000080FF.
                i += ParseHexColorBgr(s.substr(i), key);
                out.m_KeyKind = 2;
                out.m_KeyColor = key;
            } else {
                LogBadOption(whole);
                return false;
            }
            // One option only: the rest up to the next ':' is skipped.
            const std::size_t colon = s.find(':', i);
            if (colon == std::string_view::npos) {
                // Without its closing ':' the file name would be the option's tail.
                LogBadOption(whole);
                return false;
            }
            i = colon + 1;
        }
    }
    const std::string_view body = s.substr(i);
    if (!body.empty() && body[0] == '<') {
        out.m_Solid = true;
        ParseSolidBody(body.substr(1), out);
    } else {
        // An empty body still succeeds and leaves the directory alone as the file name. A solid
        // plane, in contrast, ignores the directory.
        out.m_FileName = std::string(directory) + std::string(body);
    }
    return true;
}

std::pair<int, int> ApplyImageSpec(int first, int end, const std::string& spec, ZCellControl& control) {
    ZImageSpec parsed;
    if (!ParseImageSpec(spec, parsed)) return {0, 0};
    // The default end must be resolved before the upper limit is applied below, or a negative end
    // would make both loops empty.
    if (end < 0) end = first + 1;
    // Only the images that exist; the control reports a number out of range once.
    if (first < 0 || first >= control.CgCount()) {
        LogBadCg("ApplyImageSpec", first);
        return {0, 0};
    }
    end = std::min(end, control.CgCount());
    std::pair<int, int> size{0, 0};
    if (parsed.m_Solid) {
        const int w = parsed.m_SolidWidth, h = parsed.m_SolidHeight;
        if (w <= 0 || h <= 0 || w > CSurface32::kMaxSide || h > CSurface32::kMaxSide) {
            LogError(JP("単色画像の大きさが不正です.(%d*%d) %s").c_str(), w, h, spec.c_str());
            return {0, 0};
        }
        for (int cg = first; cg < end; ++cg) control.MakeSolidCg(cg, w, h, parsed.m_SolidColor, parsed.m_Alpha);
        size = {w, h};
    } else {
        for (int cg = first; cg < end; ++cg) control.SetCgFile(cg, parsed.m_FileName);
        // The size is asked for after the file is set, and only from the first image, since the
        // whole range gets the same file.
        control.GetCgSize(first, &size.first, &size.second);
    }
    for (int cg = first; cg < end; ++cg) {
        if (parsed.m_DrawMode != 0) control.SetCgDrawMode(cg, parsed.m_DrawMode);
        // Runs after the pixels are set because an "@" key is taken from one of them. The key is
        // written in all three cases, so one left by an earlier spec on the same image is switched
        // off.
        if (parsed.m_KeyKind == 1) {
            control.SetCgKeyFromPixel(cg, parsed.m_KeyX, parsed.m_KeyY);
            control.SetCgKeyEnabled(cg, true);
        } else if (parsed.m_KeyKind == 2) {
            control.SetCgKeyColor(cg, parsed.m_KeyColor);
            control.SetCgKeyEnabled(cg, true);
        } else {
            control.SetCgKeyColor(cg, 0);
            control.SetCgKeyEnabled(cg, false);
        }
    }
    return size;
}

void LoadCgDefinition(ZScriptFile& file, ZCellControl& control, int extra) {
    // 1. The specs.
    std::vector<std::string> specs;
    file.SelectDefinition("$CGF");
    for (std::string value; file.NextDefString(value, std::string());) specs.push_back(file.Directory() + value);
    if (specs.empty()) return;

    // 2. The records, key by key; a group cut short ends the whole definition.
    std::vector<ZCgRecord> records;
    const int specCount = static_cast<int>(specs.size());
    auto keep = [&](std::string_view key, ZCgRecord r, bool usesSpec) {
        const int64_t images = RecordImages(r);
        if (r.m_First < 0 || images <= 0 || r.m_First + images > ZCellControl::kMaxCgs ||
            (usesSpec && (r.m_Spec < 0 || r.m_Spec >= specCount))) {
            LogBadRecord(file, key, r.m_First);
            return;
        }
        if (!PlaceInRange(r)) return LogBadPlace(file, key, r.m_First);
        records.push_back(r);
    };
    const bool complete =
        ReadGroups(file, "#DIV", 8,
                   [&](const int* v) {
                       ZCgRecord r;
                       r.m_Kind = 1, r.m_First = v[0], r.m_Spec = v[1], r.m_X0 = v[2], r.m_Y0 = v[3];
                       r.m_PieceWidth = v[4], r.m_PieceHeight = v[5], r.m_Columns = v[6], r.m_Rows = v[7];
                       keep("#DIV", r, true);
                   }) &&
        ReadGroups(file, "#UNT", 4,
                   [&](const int* v) {
                       ZCgRecord r;
                       r.m_Kind = 2, r.m_First = v[0], r.m_Spec = v[1], r.m_Columns = v[2], r.m_Rows = v[3];
                       keep("#UNT", r, true);
                   }) &&
        ReadGroups(file, "#RNG", 6,
                   [&](const int* v) {
                       ZCgRecord r;
                       r.m_Kind = 3, r.m_First = v[0], r.m_Spec = v[1];
                       r.m_Left = v[2], r.m_Top = v[3], r.m_Right = v[4], r.m_Bottom = v[5];
                       keep("#RNG", r, true);
                   }) &&
        ReadGroups(file, "#ALL", 2,
                   [&](const int* v) {
                       ZCgRecord r;
                       r.m_Kind = 4, r.m_First = v[0], r.m_Spec = v[1];
                       keep("#ALL", r, true);
                   }) &&
        ReadGroups(file, "#EFC", 8, [&](const int* v) {
            ZCgRecord r;
            r.m_Kind = 5, r.m_First = v[0], r.m_Right = v[1], r.m_Bottom = v[2], r.m_Spec = v[3];
            r.m_EffectValue = v[4];
            r.m_Color = (static_cast<uint32_t>(v[5] & 0xFF) << 16) | (static_cast<uint32_t>(v[6] & 0xFF) << 8) |
                        static_cast<uint32_t>(v[7] & 0xFF);
            keep("#EFC", r, false);
        });
    if (!complete) return;

    // 3. The images: one past the highest defined, then the extra ones.
    int64_t highest = -1;
    for (const ZCgRecord& r : records) highest = std::max(highest, r.m_First + RecordImages(r) - 1);
    const int64_t count = highest + 1 + std::max(extra, 0);
    if (count > ZCellControl::kMaxCgs) {
        LogError(JP("ＣＧの数が多すぎます.(%lld)").c_str(), static_cast<long long>(count));
        return;
    }
    if (count > 0) control.AddCgs(static_cast<int>(count), 0);

    // 4. The records in list order; a later one for the same image wins.
    for (const ZCgRecord& r : records) {
        switch (r.m_Kind) {
        case 1:
        case 2: {
            const int n = r.m_Columns * r.m_Rows;  // bounded by the check above
            const auto size = ApplyImageSpec(r.m_First, r.m_First + n, specs[static_cast<size_t>(r.m_Spec)], control);
            const int pw = r.m_Kind == 1 ? r.m_PieceWidth : size.first / r.m_Columns;
            const int ph = r.m_Kind == 1 ? r.m_PieceHeight : size.second / r.m_Rows;
            const int x0 = r.m_Kind == 1 ? r.m_X0 : 0, y0 = r.m_Kind == 1 ? r.m_Y0 : 0;
            for (int row = 0; row < r.m_Rows; ++row) {
                for (int col = 0; col < r.m_Columns; ++col) {
                    const int cg = r.m_First + row * r.m_Columns + col;
                    const int64_t left = x0 + static_cast<int64_t>(col) * pw;
                    const int64_t top = y0 + static_cast<int64_t>(row) * ph;
                    // Far pieces of a wide grid lie off the picture; their sides
                    // stay in the coordinate range like the record's own.
                    const VRect rect{ClampCoord(left), ClampCoord(top), ClampCoord(left + pw), ClampCoord(top + ph)};
                    control.SetCgOffset(cg, 0, 0);
                    control.SetCgSourceRect(cg, &rect);
                }
            }
            break;
        }
        case 3: {
            ApplyImageSpec(r.m_First, r.m_First + 1, specs[static_cast<size_t>(r.m_Spec)], control);
            const VRect rect{r.m_Left, r.m_Top, r.m_Right, r.m_Bottom};
            control.SetCgOffset(r.m_First, 0, 0);
            control.SetCgSourceRect(r.m_First, &rect);
            break;
        }
        case 4:
            ApplyImageSpec(r.m_First, r.m_First + 1, specs[static_cast<size_t>(r.m_Spec)], control);
            control.SetCgOffset(r.m_First, 0, 0);
            break;
        case 5: {
            control.MakeEmptyCg(r.m_First);
            control.SetCgOffset(r.m_First, 0, 0);
            const VRect rect{0, 0, r.m_Right, r.m_Bottom};
            control.SetCgSourceRect(r.m_First, &rect);
            control.SetCgDrawMode(r.m_First, r.m_Spec);
            control.SetCgFill(r.m_First, r.m_EffectValue, r.m_Color);
            break;
        }
        default:
            break;
        }
    }

    // 5. Offsets, applied as read; a group cut short stops what follows.
    const int images = control.CgCount();
    // A range of images from a file, cut to the images that exist.
    auto range = [images](int first, int n) {
        const int64_t end = std::min<int64_t>(static_cast<int64_t>(first) + std::max(n, 0), images);
        return std::pair<int, int>{first, static_cast<int>(std::max<int64_t>(end, first))};
    };
    if (!ReadGroups(file, "#POS", 3, [&](const int* v) { control.SetCgOffset(v[0], v[1], v[2]); })) return;
    if (!ReadGroups(file, "#SFT", 4, [&](const int* v) {
            const auto [from, to] = range(v[0], v[1]);
            if (from < 0) return LogBadCg("#SFT", from);
            for (int cg = from; cg < to; ++cg) control.SetCgOffset(cg, v[2], v[3]);
        }))
        return;
    ReadGroups(file, "#ALN", 6, [&](const int* v) {
        const auto [from, to] = range(v[0], v[1]);
        if (from < 0) return LogBadCg("#ALN", from);
        if (!IsCoord(v[4]) || !IsCoord(v[5])) return LogBadPlace(file, "#ALN", from);
        for (int cg = from; cg < to; ++cg) control.AlignCg(cg, v[2], v[3], v[4], v[5]);
    });
}

namespace {

// A bitmap font's images: a cell control of the font's own.
class ZCellFontImages final : public ZFontImages {
public:
    ZCellControl m_Cells;

    int32_t ImageCount() const override { return m_Cells.CgCount(); }
    bool GetCgSize(int32_t image, int32_t& width, int32_t& height) const override {
        const ZCell* cg = m_Cells.GetCg(image);
        // For an absent image or one without pixels, width and height are left untouched.
        if (!cg || !cg->HasPixels()) return false;
        width = cg->m_Width;
        height = cg->m_Height;
        return true;
    }
    void BltCg(int32_t image, CSurface32& target, int32_t x, int32_t y, int32_t width,
               int32_t height) const override {
        m_Cells.BltCg(image, target, x, y, width, height);
    }
};

std::unique_ptr<ZFontImages> LoadFontImages(ZScriptFile& definition) {
    auto images = std::make_unique<ZCellFontImages>();
    // LoadCgDefinition reports no result, so the object is returned even when it gave up early.
    LoadCgDefinition(definition, images->m_Cells, 0);
    return images;
}

}  // namespace

void InstallFontImagesLoader() { SetFontImagesLoader(&LoadFontImages); }
