// Buttons of a cell control: the record a button cell owns (ZButtonDef), the
// definition list a content reads from its button keys, the per-control
// options and state, and the seam to the sound-effect set the button sounds
// play through.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class ZScriptFile;

class ZButtonDef {
public:
    enum Type : int { kPush = 0, kCheck = 1, kRadio = 2 };
    enum Area : int { kAreaBox = 0, kAreaImageSize = 1, kAreaImageShape = 2 };
    static constexpr int kStateCount = 7;  // 0 disabled, 1 normal, 2 hover, 3 pressed, 4..6 the same when on
    static constexpr int kSoundCount = 4;  // 0 hover, 1 press, 2 hover when on, 3 press when on

    ZButtonDef();
    void Reset();
    bool IsToggle() const { return m_Type == kCheck || m_Type == kRadio; }

    int m_Number = -1;
    int m_Type = kPush;
    int m_Group = 0;
    int m_X = 0, m_Y = 0;  // layer coordinates: the animation offset and the hit box corner
    std::array<int, kStateCount> m_Anime{};
    std::array<int, kSoundCount> m_Sounds{};
    int m_MouseX = 0, m_MouseY = 0;  // where the pointer goes when keys give the focus
    std::array<int, 10> m_Neighbours{};  // by keypad direction; 0 and 5 unused
    bool m_Enabled = true;
    bool m_On = false;
    bool m_Shown = true;
    bool m_Returns = true;  // a push button ends the choice
    bool m_Hover = false;
    bool m_Pressed = false;
    int m_AreaKind = kAreaBox;
    int m_AreaWidth = 0, m_AreaHeight = 0;
    int m_AreaImage = -1;
    std::vector<uint8_t> m_Mask;  // m_AreaWidth bytes a row; empty: the whole box hits
    int m_ClipMode = 0;  // 0 none, 1 clipped to the box, 2 sized to the box
};

// The button definitions a content reads before it gives them to cells.
class ZButtonDefList : public std::vector<ZButtonDef> {
public:
    // -2 for a negative number, the index of button n, or -1.
    static int FindButton(const ZButtonDefList& list, int n);
};

// Per control, read with the definitions.
struct ZButtonOption {
    ZButtonOption() { Reset(); }
    std::array<int, 10> m_StartButtons{};  // focus target of a direction key when nothing has the focus
    bool m_CancelOn = false;
    int m_CancelSound = -1;
    bool m_OutsideOn = false;
    int m_OutsideSound = -1;
    void Reset();
};

// Per control: what the content reads.
struct ZButtonState {
    int m_Hover = -1;    // the number of the button with the focus
    int m_Decided = -1;  // a button number, -2 cancel or -3 outside, for one update
    int m_Changed = -1;  // the check or radio button whose on flag changed this update
    int m_MouseX = 0, m_MouseY = 0;  // where the last cancel or outside click was
    void Reset();
};

// The sounds a control's buttons play: a sound-effect set read from the
// content's definition file (MakeEffectSetButtonSounds, the default maker).
// Tests install their own maker; with a null maker buttons are silent.
class ZButtonSoundSet {
public:
    virtual ~ZButtonSoundSet() = default;
    // Reads the set's keys from the definition file.
    virtual void LoadDefinition(ZScriptFile& file) = 0;
    virtual void Update() = 0;
    virtual void Play(int slot) = 0;
};
using ZButtonSoundMaker = std::unique_ptr<ZButtonSoundSet> (*)();
void SetButtonSoundMaker(ZButtonSoundMaker maker);
ZButtonSoundMaker ButtonSoundMaker();
std::unique_ptr<ZButtonSoundSet> MakeEffectSetButtonSounds();
