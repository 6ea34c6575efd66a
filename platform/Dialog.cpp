/*
 * Modal dialogs go through one process-wide, replaceable runner function. A caller fills a
 * template, pairs it with a procedure and passes both to RunModalDialog, which hands them to the
 * installed runner and returns its result. ShowMessageOk is built on that same path.
 */
#include "platform/Dialog.h"

#include <algorithm>

namespace vld {
namespace {

DialogRunner& Runner() {
    static DialogRunner runner;
    return runner;
}

// The message box's text, one label of its lines; the button ends it.
class MessageOkProc : public DialogProc {
public:
    void OnInit(DialogTemplate&) override {}
    int OnCommand(DialogTemplate&, int id) override { return id == kOkButton ? 1 : -1; }
};

}  // namespace

DialogControl* DialogTemplate::Find(int id) {
    for (DialogControl& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

// The reference points into the controls vector, so a later Add can leave it dangling.
DialogControl& DialogTemplate::Add(DialogControl::Kind kind, int id, const std::string& textCp932,
                                   int x, int y, int w, int h) {
    DialogControl c;
    c.kind = kind;
    c.id = id;
    c.textCp932 = textCp932;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    controls.push_back(std::move(c));
    return controls.back();
}

DialogRunner SetDialogRunner(DialogRunner runner) {
    DialogRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

int RunModalDialog(DialogTemplate& dlg, DialogProc& proc) {
    // A copy, so a runner that replaces itself while running stays alive.
    DialogRunner runner = Runner();
    if (!runner) {
        proc.OnInit(dlg);
        return DialogProc::kClosed;
    }
    return runner(dlg, proc);
}

void ShowMessageOk(const std::string& textCp932, const std::string& captionCp932) {
    DialogTemplate dlg;
    dlg.captionCp932 = captionCp932;
    // Each newline adds a line: "a\nb" counts 2, giving a label 20 units high, a dialog 60 high
    // and the button at y 38.
    int lines = 1 + static_cast<int>(std::count(textCp932.begin(), textCp932.end(), '\n'));
    int height = 10 * lines;
    dlg.width = 180;
    dlg.height = height + 40;
    dlg.Add(DialogControl::Label, -1, textCp932, 10, 10, 160, height);
    dlg.Add(DialogControl::Button, DialogProc::kOkButton, "OK", 65, height + 18, 50, 14);
    MessageOkProc proc;
    RunModalDialog(dlg, proc);
}

}  // namespace vld
