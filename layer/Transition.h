// Screen and dialog transitions: what the layer manager runs in its
// transition state between the old and the new picture it captured.
//
// Modes: 0 none; 1 to 72 the numbered effects (layer/TransEffects.h) over
// the old picture, phase 0 to 256; 100 to 103 slides (up, down, left,
// right) and 104 to 107 wipes (new picture in from below, above, the right,
// the left), phase in pixels up to the screen's height or width; 108 to 115
// tile flips of 80 x 80 (108..111) or 40 x 40 (112..115) tiles in a wave from
// the top-left, top-right, bottom-left or bottom-right corner, phase 0 to
// 768; 200 to 299 rule images of the game definition, phase from minus the
// rule width to 256. Every transition ends exactly on the new picture.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "layer/TransEffects.h"
#include "platform/Blit.h"
#include "platform/Surface32.h"

// A rule transition of the game definition: the picture's name, the
// softness of its edge in grey levels and, while it is the one loaded, its
// grey plane of the screen's size (grey level in the low byte).
struct ZTransRule {
    std::unique_ptr<CSurface32> m_Plane;
    int m_Width = 0;
    std::string m_Name;
};

class ZScreenTransition {
public:
    static constexpr int kRuleSlots = 100;
    static constexpr int kFirstRuleMode = 200;

    ZScreenTransition();

    // Whether a script may choose the mode; logs the author's error when not.
    bool IsValidTransMode(int mode) const;
    // Names rule slot mode - 200 (dropping its plane); a mode outside 200 to
    // 299 goes to the error log and changes nothing.
    void SetUnivTransRule(int mode, const std::string& name, int width);
    // Makes the mode's rule plane the one loaded (reading, stretching to
    // the screen's size and turning it grey); nothing for other modes.
    void LoadUnivTransRule(int mode, int screenWidth, int screenHeight);
    // The phase a transition of the mode starts at.
    int StartPhase(int mode) const;

    // One frame of the transition: the phase advances by the step (four
    // times it while the skip key is held) and the screen shows the state
    // of the new phase. True when the transition has ended. The new picture
    // plane's alpha bytes are the rule modes' scratch.
    bool StepTransition(int mode, int step, int& phase, bool skip, const CSurface32& oldPicture,
                        CSurface32& newPicture, CSurface32& screen) const;
    // The modes 100 to 115, s = mode - 100.
    static bool StepOwnTransition(int s, int& phase, const CSurface32& oldPicture, const CSurface32& newPicture,
                                  CSurface32& screen);
    // One tile of a tile flip: column c and row r of columns x rows, its
    // rectangle on the screen and the flip's phase.
    static void StepTile(int corner, int c, int r, int columns, int rows, const VRect& tile, int phase,
                         const CSurface32& oldPicture, const CSurface32& newPicture, CSurface32& screen);

    const ZTransRule& Rule(int slot) const { return m_Rules[static_cast<size_t>(slot)]; }
    const std::array<ZTransRule, kRuleSlots>& Rules() const { return m_Rules; }
    int LoadedRule() const { return m_LoadedRule; }
    TransitionBlit Effect(int mode) const {
        return mode >= 0 && mode < kTransTableSize ? m_Table[static_cast<size_t>(mode)] : nullptr;
    }

private:
    ZTransitionTable m_Table{};
    std::array<ZTransRule, kRuleSlots> m_Rules;
    int m_LoadedRule = -1;
};
