/*
 * Moves the screen from an old picture to a new one, one frame per StepTransition call, with the
 * caller keeping the phase between calls. The mode selects the path: an effect from the table
 * filled by the constructor, a slide, wipe or tile flip computed here, or a grey rule plane that
 * sets the new picture's alpha. A rule mode needs its calls in order: SetUnivTransRule names the
 * slot, LoadUnivTransRule prepares the plane, StartPhase gives the first phase, and then the steps
 * follow.
 */
#include "layer/Transition.h"

#include <algorithm>

#include "core/Log.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"

namespace {

void ShowWhole(const CSurface32& picture, CSurface32& screen) { BltCopy(screen, 0, 0, picture); }

}  // namespace

ZScreenTransition::ZScreenTransition() { RegisterTransitions(m_Table); }

bool ZScreenTransition::IsValidTransMode(int mode) const {
    if (mode == 0) return true;
    if (mode >= 1 && mode < kTransTableSize && m_Table[static_cast<size_t>(mode)]) return true;
    if (mode >= 100 && mode <= 115) return true;
    if (mode >= kFirstRuleMode && mode < kFirstRuleMode + kRuleSlots &&
        !m_Rules[static_cast<size_t>(mode - kFirstRuleMode)].m_Name.empty())
        return true;
    LogError("%s", JP("定義されていない画面切替の方法が設定されました.").c_str());
    return false;
}

void ZScreenTransition::SetUnivTransRule(int mode, const std::string& name, int width) {
    if (mode < kFirstRuleMode || mode >= kFirstRuleMode + kRuleSlots) {
        CErrorLog::WriteText("Err. ZLayerBase::SetUnivTransRule()");
        return;
    }
    const int k = mode - kFirstRuleMode;
    ZTransRule& slot = m_Rules[static_cast<size_t>(k)];
    if (!slot.m_Name.empty()) {
        slot.m_Plane.reset();
        // A renamed slot must be read again at its next use.
        if (m_LoadedRule == k) m_LoadedRule = -1;
    }
    slot.m_Name = name;
    // Widths are 0 or more; beyond every grey level they soften no further,
    // and the cap keeps the phase's sums in range.
    slot.m_Width = std::clamp(width, 0, 1 << 20);
}

void ZScreenTransition::LoadUnivTransRule(int mode, int screenWidth, int screenHeight) {
    if (mode < kFirstRuleMode || mode >= kFirstRuleMode + kRuleSlots) return;
    const int k = mode - kFirstRuleMode;
    ZTransRule& slot = m_Rules[static_cast<size_t>(k)];
    if (slot.m_Name.empty() || k == m_LoadedRule) return;
    // One rule picture at a time.
    for (ZTransRule& other : m_Rules) other.m_Plane.reset();
    // Cleared before reading, so a picture that fails to load or stretch leaves no rule marked as
    // loaded and the next call tries again.
    m_LoadedRule = -1;

    auto plane = std::make_unique<CSurface32>();
    plane->Load(slot.m_Name);
    const int w = plane->Width(), h = plane->Height();
    if (w == 0 || h == 0) return;
    if (w != screenWidth || h != screenHeight) {
        // The rule always spans the whole screen.
        const CSurface32 picture = std::move(*plane);
        if (!plane->Create(screenWidth, screenHeight)) return;
        BltOptions opt;
        opt.width = screenWidth;
        opt.height = screenHeight;
        BltCopy(*plane, 0, 0, picture, opt);
    }
    uint32_t* px = plane->Pixels();
    for (size_t i = 0, n = static_cast<size_t>(plane->Width()) * plane->Height(); i < n; ++i) {
        const uint32_t v = px[i];
        // The weights add up to 16, so white stays 255, while 0xFF0000 gives 5 * 255 / 16 = 79;
        // the top byte is dropped.
        px[i] = (2 * (v & 0xFFu) + 9 * ((v >> 8) & 0xFFu) + 5 * ((v >> 16) & 0xFFu)) / 16;
    }
    slot.m_Plane = std::move(plane);
    m_LoadedRule = k;
}

// A rule of width 64 runs from -64 to 256, so phase + width starts at 0 and the phase itself still
// reaches 256 at the end.
int ZScreenTransition::StartPhase(int mode) const {
    if (mode >= kFirstRuleMode && mode < kFirstRuleMode + kRuleSlots)
        return -m_Rules[static_cast<size_t>(mode - kFirstRuleMode)].m_Width;
    return 0;
}

bool ZScreenTransition::StepTransition(int mode, int step, int& phase, bool skip, const CSurface32& oldPicture,
                                       CSurface32& newPicture, CSurface32& screen) const {
    // A step below 1 would hold the script for ever; one of 65536 ends every
    // transition at once (and keeps the sums in range).
    const int advance = std::clamp(step, 1, 65536);
    phase += skip ? 4 * advance : advance;
    // Sent off before the limit of 256 below, since these phases count up to the screen's size or
    // to 768.
    if (mode >= 100 && mode <= 115) return StepOwnTransition(mode - 100, phase, oldPicture, newPicture, screen);

    const bool ruleMode = mode >= kFirstRuleMode && mode < kFirstRuleMode + kRuleSlots &&
                          !m_Rules[static_cast<size_t>(mode - kFirstRuleMode)].m_Name.empty();
    const TransitionBlit effect = Effect(mode);
    if (!effect && !ruleMode) {
        // A mode no script could choose (a damaged saved game): a plain cut.
        ShowWhole(newPicture, screen);
        return true;
    }
    // Overshoot is cut so that the final test for equality holds: 250 plus a step of 16 becomes
    // 256, not 266.
    phase = std::min(phase, 256);
    ShowWhole(oldPicture, screen);
    if (effect) {
        effect(screen, newPicture, 0, 0, phase, 0, 255, nullptr);
    } else {
        const ZTransRule& rule = m_Rules[static_cast<size_t>(mode - kFirstRuleMode)];
        if (rule.m_Plane) {
            RuleAlpha(newPicture, *rule.m_Plane, phase, phase + rule.m_Width, 255, 0);
            BltAlpha(screen, 0, 0, newPicture);
        } else if (phase >= 256) {
            // The rule picture did not load: the old picture stays for the
            // transition's time, then the new one shows.
            ShowWhole(newPicture, screen);
        }
    }
    return phase == 256;
}

bool ZScreenTransition::StepOwnTransition(int s, int& phase, const CSurface32& oldPicture,
                                          const CSurface32& newPicture, CSurface32& screen) {
    const int W = screen.Width(), H = screen.Height();
    if (s < 0 || s > 15) return false;
    if (s <= 7) {
        const int limit = (s == 0 || s == 1 || s == 4 || s == 5) ? H : W;
        bool ended = false;
        // Reaching the limit exactly shows the whole new picture but does not end yet: from phase
        // 0 at height 480 and step 16, call 30 stops on 480 and call 31 returns true.
        if (phase > limit) {
            phase = limit;
            ended = true;
        }
        const int P = phase;
        struct Place {
            int ox, oy, nx, ny;
        };
        // With height 480 and phase 120, slide 0 puts the old picture at y -120 and the new one at
        // y 360, so their edges meet.
        const Place places[8] = {
            {0, -P, 0, H - P}, {0, P, 0, P - H}, {-P, 0, W - P, 0}, {P, 0, P - W, 0},
            {0, 0, 0, H - P},  {0, 0, 0, P - H}, {0, 0, W - P, 0},  {0, 0, P - W, 0},
        };
        const Place& at = places[s];
        // The wipes leave the old picture of earlier steps under the new one.
        if (s <= 3) BltCopy(screen, at.ox, at.oy, oldPicture);
        BltCopy(screen, at.nx, at.ny, newPicture);
        return ended;
    }
    const int size = s <= 11 ? 80 : 40;
    // A screen smaller than one tile still flips as one tile.
    const int columns = std::max(1, W / size), rows = std::max(1, H / size);
    const int corner = s % 4;
    screen.Fill(0);
    // The wave delays a tile by less than 256 and a flip lasts 512, so by 768 the last tile shows
    // the new picture too.
    const bool ended = phase >= 768;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Neighbours compute their shared edge from the same product, so no gap opens: width
            // 650 in 8 columns gives 0 to 81, then 81 to 162.
            const VRect tile{c * W / columns, r * H / rows, (c * W + W) / columns, (r * H + H) / rows};
            StepTile(corner, c, r, columns, rows, tile, phase, oldPicture, newPicture, screen);
        }
    }
    return ended;
}

void ZScreenTransition::StepTile(int corner, int c, int r, int columns, int rows, const VRect& tile, int phase,
                                 const CSurface32& oldPicture, const CSurface32& newPicture, CSurface32& screen) {
    int d;
    switch (corner) {
        case 0: d = c + r; break;
        case 1: d = (columns - 1 - c) + r; break;
        case 2: d = c + (rows - 1 - r); break;
        default: d = (columns - 1 - c) + (rows - 1 - r); break;
    }
    // On 8 x 6 tiles the farthest one has d = 12 and starts 12 * 256 / 13 = 236 phases after the
    // corner tile.
    const int local = phase - (d * 256) / std::max(1, columns + rows - 1);
    BltOptions part;
    part.source = &tile;
    if (local <= 0) {
        BltCopy(screen, tile.left, tile.top, oldPicture, part);
        return;
    }
    if (local >= 512) {
        BltCopy(screen, tile.left, tile.top, newPicture, part);
        return;
    }
    if (local == 256) return;  // edge-on: the black shows
    const int f = local < 256 ? local : 512 - local;
    const int L = tile.left, T = tile.top, R = tile.right, B = tile.bottom;
    const int w = R - L, h = B - T;
    if (w <= 0 || h <= 0) return;
    // An 80 x 80 tile gives 20 at f = 128 and would give 40 at f = 256, where the two moving
    // corners meet on the diagonal and the tile is a mere line.
    const int sq = ((f * h * w) / (w + h)) / 256;
    VPoint corners[4];
    // The corners go top-left, top-right, bottom-left, bottom-right. The pair on the wave's line
    // of travel moves inwards while the other pair stays put as the hinge.
    if (corner == 0 || corner == 3) {
        corners[0] = {L + sq, T + sq};
        corners[1] = {R - 1, T};
        corners[2] = {L, B - 1};
        corners[3] = {R - sq - 1, B - sq - 1};
    } else {
        corners[0] = {L, T};
        corners[1] = {R - sq - 1, T + sq};
        corners[2] = {L + sq, B - sq - 1};
        corners[3] = {R - 1, B - 1};
    }
    BltQuad(screen, local < 256 ? oldPicture : newPicture, &tile, corners);
}
