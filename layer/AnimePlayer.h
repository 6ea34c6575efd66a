// ZAnimePlayer: the player of one cell's animation script. The cell control
// holds one per cell (null until the cell gets an animation) and steps it
// once per frame (ZCellControl::AnimeStep, layer/CellAnime.cpp).
//
// An animation is a numbered label of the content's definition file followed
// by animation command lines (@ADR, @CWT, ...). Each player has its own line,
// wait, values and variables; the file is shared by every cell of the control.
#pragma once
#include <cstdint>
#include <deque>

#include "script/Variables.h"

// One frame position: an image placed by one of its nine anchor points on a
// reference point (plus an offset the content sets).
struct ZAnchorPos {
    int m_Image = -1;  // -1: nothing shown
    int m_Left = 0, m_Top = 0;  // computed corner, layer coordinates
    int m_X = 0, m_Y = 0;  // reference point
    int m_OffsetX = 0, m_OffsetY = 0;
    // Reading order: 1 top-left, 2 top-centre, 3 top-right, 4 middle-left,
    // 5 centre, ... 9 bottom-right.
    int m_Anchor = 1;

    void Reset();
    // The corner from the reference point, the offset and the anchor.
    void Compute(int width, int height);
    // True when image or corner differ from `shown`; `shown` then takes this frame.
    bool CheckChanged(ZAnchorPos& shown) const;
};

class ZAnimePlayer {
public:
    // Ids queued behind a running animation beyond this drop the oldest (only
    // the newest is ever started).
    static constexpr std::size_t kMaxQueue = 256;

    // Both frames reset, current value unset, then Reset.
    ZAnimePlayer();

    // Line 0, wait 0, not paused, saved/end/pause values unset, id -1,
    // stopped, local variables cleared. Frames and current value stay.
    void Reset();

    ZAnchorPos m_Frame;  // what the animation shows now
    ZAnchorPos m_Shown;  // what the cell was last given
    int m_AnimeId = -1;
    int m_Line = 0;  // the next compiled line of the file to run
    int64_t m_Wait = 0;  // milliseconds until the next command runs
    int64_t m_Value = 0, m_SavedValue = 0, m_EndValue = 0, m_PauseValue = 0;  // fixed point
    std::deque<int> m_Queue;
    ZVariableStore m_Variables;  // only its local scope is used
    bool m_Stopped = true;
    bool m_Paused = false;
};
