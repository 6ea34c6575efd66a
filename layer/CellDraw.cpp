// Drawing of the cells into the screen plane, one dirty rectangle at a time,
// and the draw order by priority.
#include <algorithm>

#include "core/System.h"
#include "layer/CellControl.h"
#include "layer/DirtyTiles.h"
#include "platform/Blit.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"

namespace {

uint32_t ScaleColor(uint32_t color, uint32_t factor) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= (((color >> shift) & 0xFF) * factor / 255) << shift;
    return out;
}

}  // namespace

CSurface32& ZCell::_under_Work(int width, int height) {
    if (m_Work.Width() == width && m_Work.Height() == height)
        m_Work.Fill(0);
    else
        m_Work.Create(width, height);
    return m_Work;
}

void ZCell::Draw(const ZCellInfo& info, int layerX, int layerY, const VRect& dirty, CSurface32& screen) {
    const int x = ClampCoord(int64_t{info.m_X} + m_OffsetX + layerX);
    const int y = ClampCoord(int64_t{info.m_Y} + m_OffsetY + layerY);
    if (m_PlaneLess)
        _under_DrawEffect(info, x, y, dirty, screen);
    else if (HasPixels())
        _under_DrawPlane(info, x, y, dirty, screen);
    // An image that was never given a plane draws nothing.
}

void ZCell::_under_DrawPlane(const ZCellInfo& info, int x, int y, const VRect& dirty, CSurface32& screen) {
    const VRect clip = info.m_ClipOn ? info.m_Clip.Intersect(dirty) : dirty;
    // A size of 0 or less draws nothing (the blitter would take it as "unstretched").
    if (clip.IsEmpty() || (info.m_SizeOn && (info.m_Width <= 0 || info.m_Height <= 0))) return;
    const CSurface32& plane = *m_Plane;
    BltOptions opt;
    opt.source = SourceRect();
    if (info.m_SizeOn) opt.width = ClampCoord(info.m_Width), opt.height = ClampCoord(info.m_Height);
    opt.clip = &clip;
    const bool factor = info.m_AnyFactor;
    if (plane.HasAlpha()) {
        if (factor)
            BltAlphaFactors(screen, x, y, plane, info.m_InvColor, info.m_Color, opt);
        else
            BltAlpha(screen, x, y, plane, opt);
        return;
    }
    if (info.m_Mode == 0) {
        if (m_ColorKey)
            factor ? BltKeyBlend(screen, x, y, plane, info.m_InvColor, info.m_Color, opt)
                   : BltKeyCopy(screen, x, y, plane, opt);
        else
            factor ? BltBlend(screen, x, y, plane, info.m_InvColor, info.m_Color, opt) : BltCopy(screen, x, y, plane, opt);
        return;
    }
    if (info.m_Mode != 1 && info.m_Mode != 2) {
        CErrorLog::WriteText(JP("ZCell::Draw　不明な描画モード"));
        return;
    }
    const bool add = info.m_Mode == 1;
    if (!factor) {
        Blt(screen, x, y, plane, add ? (m_ColorKey ? BltOp::KeyAdd : BltOp::Add) : (m_ColorKey ? BltOp::KeySub : BltOp::Sub),
            opt);
        return;
    }
    // With a factor: the image times the factor into the work plane, then
    // that added or subtracted. Unstretched, only the part under the clip is
    // prepared; a stretched image maps from its whole rectangle.
    const VRect image = opt.source ? *opt.source : plane.Rect();
    VRect part = image;
    int at_x = x, at_y = y;
    if (!info.m_SizeOn) {
        const VRect onScreen = VRect{x, y, x + image.Width(), y + image.Height()}.Intersect(clip);
        if (onScreen.IsEmpty()) return;
        part = onScreen.Offset(image.left - x, image.top - y);
        at_x = onScreen.left, at_y = onScreen.top;
    }
    CSurface32& work = _under_Work(part.Width(), part.Height());
    if (!work.IsCreated()) return;
    BltOptions into;
    into.source = &part;
    m_ColorKey ? BltKeyBlend(work, 0, 0, plane, 0, info.m_Color, into) : BltBlend(work, 0, 0, plane, 0, info.m_Color, into);
    BltOptions out;
    if (info.m_SizeOn) out.width = opt.width, out.height = opt.height;
    out.clip = &clip;
    Blt(screen, at_x, at_y, work, add ? BltOp::Add : BltOp::Sub, out);
}

void ZCell::_under_DrawEffect(const ZCellInfo& info, int x, int y, const VRect& dirty, CSurface32& screen) {
    const VRect source = m_HasSourceRect ? m_SourceRect : VRect{0, 0, m_Width, m_Height};
    VRect full{ClampCoord(int64_t{x} + source.left), ClampCoord(int64_t{y} + source.top),
               ClampCoord(int64_t{x} + source.right), ClampCoord(int64_t{y} + source.bottom)};
    if (info.m_SizeOn)
        full.right = ClampCoord(int64_t{full.left} + info.m_Width), full.bottom = ClampCoord(int64_t{full.top} + info.m_Height);
    VRect rect = info.m_ClipOn ? full.Intersect(info.m_Clip) : full;
    rect = rect.Intersect(dirty);
    if (rect.IsEmpty()) return;
    uint32_t color = info.m_FillColor;
    const bool factor = info.m_AnyFactor;
    if (factor && (info.m_Mode == 1 || info.m_Mode == 2)) color = ScaleColor(color, info.m_Color & 0xFF);
    switch (info.m_Mode) {
        case 0:
            if (!factor) {
                FillRect(screen, color, rect);
            } else {
                // A constant colour blended over the part being drawn; unkeyed,
                // so a black fill darkens instead of vanishing.
                CSurface32& work = _under_Work(rect.Width(), rect.Height());
                if (!work.IsCreated()) return;
                work.Fill(color);
                BltBlend(screen, rect.left, rect.top, work, info.m_InvColor, info.m_Color);
            }
            break;
        case 1: AddColorRect(screen, color, rect); break;
        case 2: SubColorRect(screen, color, rect); break;
        case 3: InvertRect(screen, rect); break;
        // The blocks are counted from the corner of the whole rectangle, so
        // they stay put whichever dirty part is drawn.
        case 4: MosaicRect(screen, info.m_EffectValue, full, &rect); break;
        default: CErrorLog::WriteText(JP("ZCell::Draw　不明な効果モード")); break;
    }
}

void DrawCells(ZCellControl& control, CSurface32& screen, ZDirtyTiles& tiles) {
    if (!control.m_Visible || !screen.IsCreated()) return;
    tiles.Rewind();
    VRect dirty;
    const int count = control.CellCount();
    auto drawOne = [&](int cell) {
        if (cell < 0 || cell >= count) return;
        ZCell* image = control.m_CellCgs[static_cast<size_t>(cell)];
        const ZCellInfo& info = *control.m_CellInfos[static_cast<size_t>(cell)];
        if (image && info.m_Visible) image->Draw(info, control.m_OffsetX, control.m_OffsetY, dirty, screen);
    };
    while (tiles.NextRect(dirty)) {
        if (control.m_DrawOrderOn) {
            for (const auto& entry : control.m_DrawOrder) drawOne(entry.second);
        } else {
            for (int i = 0; i < count; ++i) drawOne(i);
        }
    }
}

void DrawCells(ZCellControl& control) {
    if (g_System.ScreenPlane && g_DirtyTiles) DrawCells(control, *g_System.ScreenPlane, *g_DirtyTiles);
}

void ZCellControl::SetDrawOrder(bool on) {
    m_DrawOrderOn = on;
    SortDrawOrder();
    RedrawAll();
}

void ZCellControl::SortDrawOrder() {
    if (!m_DrawOrderOn) return;
    m_DrawOrder.resize(static_cast<size_t>(CellCount()));
    for (int i = 0; i < CellCount(); ++i) m_DrawOrder[static_cast<size_t>(i)] = {m_CellInfos[static_cast<size_t>(i)]->m_Priority, i};
    // Insertion sort, each entry moved left past every earlier one of greater
    // or equal priority: of equal priorities the higher cell is drawn first.
    for (size_t i = 1; i < m_DrawOrder.size(); ++i) {
        const auto entry = m_DrawOrder[i];
        size_t j = i;
        while (j > 0 && m_DrawOrder[j - 1].first >= entry.first) {
            m_DrawOrder[j] = m_DrawOrder[j - 1];
            --j;
        }
        m_DrawOrder[j] = entry;
    }
}

void ZCellControl::SetCellZ(int cell, int priority) {
    if (!CheckCell(cell)) return;
    _under_MarkCell(cell);
    m_CellInfos[static_cast<size_t>(cell)]->m_Priority = priority;
    if (!m_DrawOrderOn) return;
    auto& order = m_DrawOrder;
    const auto found = std::find_if(order.begin(), order.end(), [cell](const auto& e) { return e.second == cell; });
    if (found == order.end()) return;
    size_t at = static_cast<size_t>(found - order.begin());
    const int old = order[at].first;
    if (priority > old) {
        // After every following entry of lower or equal priority.
        while (at + 1 < order.size() && order[at + 1].first <= priority) {
            order[at] = order[at + 1];
            ++at;
        }
    } else if (priority < old) {
        // Before every preceding entry of greater or equal priority.
        while (at > 0 && order[at - 1].first >= priority) {
            order[at] = order[at - 1];
            --at;
        }
    }
    order[at] = {priority, cell};
}
