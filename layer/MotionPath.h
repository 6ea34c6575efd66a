// Motion path: a camera move over one picture. Segments move a rectangle of
// the picture from a start to an end position over a time, in a jump,
// linearly or with a steady acceleration; while the layer manager plays the
// path, each frame shows the path's current rectangle stretched over the
// whole screen. Saved as the block PAN and one PIF block per segment.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Surface32.h"

class ZSerialize;

// The rectangle of the source copied over the whole destination, stretched
// (edges far outside any picture are brought nearer first).
void StretchOverWhole(CSurface32& dst, const CSurface32& src, const VRect& from);

struct ZPathSegment {
    enum Kind : int { kJump = 0, kLinear = 1, kAccelerated = 2 };

    // The rectangle t milliseconds after the segment's start (t past the end
    // gives the end rectangle). False, with the rectangle unchanged, for a
    // mode that gives none.
    bool RectAt(int t, VRect& out);

    int32_t Mode = -1;
    int32_t EndTime = 0;
    VRect StartPos;
    VRect EndPos;
    int32_t StartSpeed = 0;
    // The accelerated move, worked out on its first use: per edge (left, top,
    // right, bottom) the initial velocity and the acceleration.
    bool m_Valid = false;
    double m_Velocity[4] = {};
    double m_Accel[4] = {};
};

class ZMotionPath {
public:
    // Segments a script may append (the times add up in one int).
    static constexpr int kMaxSegments = 4096;

    // @LPG: the picture; a picture that does not load leaves no name.
    void SetPicture(const std::string& name);
    // @LPA: appends a segment of the given mode and time.
    void AddSegment(int mode, int time, const VRect& startRect, const VRect& endRect, int startSpeed);
    // The rectangle t milliseconds after the path's start; false when t is
    // past the end (the rectangle is then the last segment's end). hasRect
    // (when given) tells whether the segment at t gives a rectangle at all.
    bool RectAt(int t, VRect& out, bool* hasRect = nullptr);
    void Clear();
    // Whether @LUD plays the path: a picture and at least one segment.
    bool IsActive() const { return !m_Segments.empty() && !m_InterCG.empty(); }

    // One frame of the path t milliseconds in: the current rectangle of the
    // picture stretched over the whole screen. False (nothing drawn) when the
    // path is over; a segment without a rectangle leaves the screen as it is.
    bool DrawFrame(int t, CSurface32& screen);

    void Save(ZSerialize& s);
    void Load(ZSerialize& s);

    const std::string& PictureName() const { return m_InterCG; }
    const std::vector<int32_t>& OffsetTimes() const { return m_OffsetTime; }
    const std::vector<ZPathSegment>& Segments() const { return m_Segments; }

private:
    void _under_LoadPicture();

    std::string m_InterCG;
    std::vector<ZPathSegment> m_Segments;
    std::vector<int32_t> m_OffsetTime;  // running sums of the segment times
    CSurface32 m_Picture;
};
