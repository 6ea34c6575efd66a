// Modal dialogs owned by the main window. A dialog is a template of controls
// with identifiers (as a dialog resource has) and a procedure that reacts to
// them; the runner shows it and runs a nested loop until the procedure ends
// it, so the game's frames stop meanwhile. The SDL backend installs a runner
// drawn with Dear ImGui over the frozen game picture; tests install their own
// runner that plays the user's part. Texts are CP932.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace vld {

struct DialogControl {
    enum Kind { Label, Button, TrackBar, CheckBox, DropDown, ListBox, Preview, TextBox };
    Kind kind = Label;
    int id = 0;
    std::string textCp932;
    // Place and size in dialog units (about 1.5 pixels).
    int x = 0, y = 0, w = 0, h = 0;
    // Track bar: range, a tick every tickEvery (0: none), the position.
    bool vertical = false;
    int rangeMin = 0, rangeMax = 0, tickEvery = 0, position = 0;
    // Check box.
    bool checked = false;
    // Drop-down and list box: the entries and the selected one (-1: none).
    std::vector<std::string> itemsCp932;
    int selected = -1;
    // Preview: textCp932 drawn black on white in this face, this many
    // pixels high, centred on one line.
    std::string faceCp932;
    int facePixels = 0;

    bool operator==(const DialogControl&) const = default;
};

struct DialogTemplate {
    std::string captionCp932;
    int width = 0, height = 0;  // dialog units
    std::vector<DialogControl> controls;

    DialogControl* Find(int id);
    DialogControl& Add(DialogControl::Kind kind, int id, const std::string& textCp932, int x, int y,
                       int w, int h);

    bool operator==(const DialogTemplate&) const = default;
};

class DialogProc {
public:
    virtual ~DialogProc() = default;
    virtual void OnInit(DialogTemplate& dlg) = 0;
    // The user moved a track bar, clicked a check box, changed a selection or
    // pressed a button (the control's value is already in the template).
    // Returns the dialog's result to end it, or -1 to keep it open.
    virtual int OnCommand(DialogTemplate& dlg, int id) = 0;
    // Every TimerMs() milliseconds while open (0: no timer).
    virtual int TimerMs() const { return 0; }
    virtual void OnTimer(DialogTemplate&) {}
    // The close box (and Escape) ends every dialog without changes.
    static constexpr int kClosed = 2;
    // The OK button's identifier: Return presses it where a dialog has one,
    // as a desktop dialog's default button.
    static constexpr int kOkButton = 1;
};

using DialogRunner = std::function<int(DialogTemplate&, DialogProc&)>;

// Installs the runner (null: none). Returns the one it replaces.
DialogRunner SetDialogRunner(DialogRunner runner);

// Runs the dialog to its end and returns its result. Without a runner the
// dialog is opened (OnInit) and ends as if closed at once.
int RunModalDialog(DialogTemplate& dlg, DialogProc& proc);

// A message box with an OK button (a dialog with a text and the OK button):
// Return answers OK, Escape closes it.
void ShowMessageOk(const std::string& textCp932, const std::string& captionCp932);

}  // namespace vld
