// ZZbtFile: the button layer (.zbt). Each #BFC entry becomes one cell of the
// layer's cell control, in list order: a button (looks, sounds and input from
// the button keys) or a picture that plays one of the file's own animations.
// Scripts switch button input on and wait while the layer is busy; the
// chosen button's number is left in the system's LastSelect.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "layer/ButtonDef.h"
#include "layer/LayerContent.h"

// What every layer that waits on its buttons shares: input on and off, the
// wait for a choice and the button operations of the script.
class ZButtonContent : public ZFileContent {
public:
    // Busy while button input is on and nothing was chosen; a choice goes to
    // LastSelect and switches input off.
    bool IsBusy() override;
    void StartSelect() override;
    void StopSelect() override;
    void EnableButton(int button, int enabled) override;
    void ShowButton(int button, int shown) override;
    void SetButtonReturn(int button, int returns) override;
    int GetFocusButton() override;
};

class ZZbtFile final : public ZButtonContent {
public:
    struct ZDrawRecord {
        bool m_IsPicture = false;
        int m_ButtonIndex = -1;  // into the button list read at load time; -1 for a picture
        int m_AnimeId = -1;
        int m_X = 0, m_Y = 0;    // where a picture's animation plays
    };

    void Load(const std::string& fileName) override;
    void SetButtonOn(int button, int on) override;
    void SetButtonPos(int button, int x, int y) override;
    bool IsButtonOn(int button) override;
    int GetGroupOnButton(int group) override;
    int GetGroupChangedButton(int group) override;
    int GetSelectedButton() override;
    int GetChangedButton() override;
    // Starts an animation on a picture cell (not on a button).
    void PlayDrawAnime(int cell, int id) override;

    // Reads #BFC, #BMS, #BMG and #BBP (both lists emptied first). 0, or 1 when
    // an error ended the reading (what was read stays).
    static int LoadButtonDefinition(ZScriptFile& file, ZButtonDefList& buttons, std::vector<ZDrawRecord>& draws);

    const std::vector<ZDrawRecord>& DrawList() const { return m_DrawList; }

private:
    std::vector<ZDrawRecord> m_DrawList;
};

std::unique_ptr<ZLayerContent> MakeZbtFile();

// The wait of a layer on its buttons: true while button input is on and
// nothing was chosen. A choice goes to the system's LastSelect and switches
// input off; with input off nothing can be chosen, so nothing is waited for.
bool IsWaitingForButtons(ZCellControl* cells);
