// ZZdgFile: the choice dialog, layer content of kind 5 (.zdg). It shows a
// question drawn all at once (no typing, no waits, no history) and makes the
// page's choices into buttons 100, 101, ...; the number of the button that
// was clicked (a choice or a function button of the dialog, -2 for a cancel)
// is left in the system's LastSelect. Its definition keys are those of the
// message window.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer/LayerContent.h"
#include "text/StaticText.h"
#include "text/TextControl.h"
#include "text/TextWindow.h"

class ZZdgFile final : public ZFileContent {
public:
    ZZdgFile() = default;
    ~ZZdgFile() override;

    void Load(const std::string& fileName) override;
    // Busy while button input is on and no button decided; a decision goes
    // to LastSelect, clears the text and switches input off.
    bool IsBusy() override;
    void StartSelect() override;
    void StopSelect() override;
    // Draws the whole text and prepares the choice buttons.
    void SetText(const std::string& text, bool alreadyRead) override;

    // A push button for every role from 10 to 199, each number once, in
    // draw-number order.
    static void BuildButtons(std::vector<ZWindowButton>& buttons, const std::vector<int32_t>& roles);
    // Takes the next display event and acts on it; true: one step is over.
    bool ShowNextEvent();

    const ZTextWindowState& State() const { return m_State; }
    const TextControl& Text() const { return m_Text; }
    const std::vector<int32_t>& Roles() const { return m_Roles; }
    const ZStaticStringList& StaticStrings() const { return m_StaticStrings; }

private:
    void _under_SelectStart();
    void _under_LineEnd(const ZTextEvent& event);

    ZStaticStringList m_StaticStrings;  // drawn into the cells of roles 200 and up
    TextControl m_Text;
    ZTextWindowState m_State;
    std::vector<int32_t> m_Roles;
    std::vector<ZWindowButton> m_Buttons;
};

std::unique_ptr<ZLayerContent> MakeZdgFile();
