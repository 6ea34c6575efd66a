// The menu bar model, the command messages it hands the application, the
// full-screen hover bar as the screen reports it, and the dialog runner.
#include "platform/MenuBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/Dialog.h"
#include "platform/Encoding.h"
#include "platform/Headless.h"
#include "platform/Screen.h"

namespace {

// A single mark is dropped, even at the end, and a doubled one stands for a literal '&'. Pairs are
// taken from the left: "&&&x" gives '&' for the first two, then loses the third. Input goes in as
// CP932 and the label comes out as UTF-8.
TEST(MenuBarTest, LabelsLoseTheirMnemonicMarks) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ﾌｧｲﾙ(&F)", "ﾌｧｲﾙ(F)"}, {"&&Co", "&Co"}, {"A&", "A"}, {"&&&x", "&x"}, {"表示", "表示"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vld::MenuLabelUtf8(vld::Utf8ToCp932(in)), out) << in;
}

vld::MenuBar SampleBar() {
    vld::MenuBar bar;
    vld::MenuBarEntry file;
    file.textCp932 = "File";
    file.dropDown = true;
    file.items.resize(3);
    file.items[0].id = 50011;
    file.items[1].separator = true;
    file.items[2].id = 50015;
    vld::MenuBarEntry quit;
    quit.textCp932 = "Quit";
    quit.command.id = 50015;  // the same number on the bar too
    bar.SetEntries({file, quit});
    return bar;
}

// Marking an item returns whether the id was found, and 50015 must change both in the drop-down
// and on the bar. Of the four choices, greyed 50015 and unknown 50012 are dropped, while 50011 is
// kept twice. Taking the choices empties the list.
TEST(MenuBarTest, MarksReachEveryItemOfAnIdAndGreyItemsCannotBeChosen) {
    vld::MenuBar bar = SampleBar();
    EXPECT_TRUE(bar.EnableItem(50015, false));
    EXPECT_FALSE(bar.Entries()[0].items[2].enabled);
    EXPECT_FALSE(bar.Entries()[1].command.enabled);
    EXPECT_TRUE(bar.CheckItem(50011, true));
    EXPECT_TRUE(bar.FindItem(50011)->checked);
    EXPECT_FALSE(bar.CheckItem(50000, true));  // separators have no id
    EXPECT_FALSE(bar.EnableItem(50099, true));
    bar.Choose(50015);
    bar.Choose(50011);
    bar.Choose(50012);
    bar.Choose(50011);
    EXPECT_EQ(bar.TakeChosen(), (std::vector<int>{50011, 50011}));
    EXPECT_TRUE(bar.TakeChosen().empty());
}

struct Recorder : CAppHookBase {
    std::vector<int> commands;
    void OnMessage(const CAppMessage& m) override {
        if (m.kind == CAppMessage::Command) commands.push_back(m.command);
    }
};

struct PlainApp : CAppWindowBase {};

// Choosing only queues: the hook sees nothing until the pump, which then delivers both commands in
// order and once.
TEST(MenuBarTest, ChosenItemsReachTheHooksAsCommandsAtTheNextPump) {
    vld::SetBackend(std::make_unique<vld::HeadlessBackend>());
    vld::MainMenuBar() = SampleBar();
    Recorder hook;
    CAppManager::Hook(&hook);
    PlainApp app;
    vld::MainMenuBar().Choose(50015);
    vld::MainMenuBar().Choose(50011);
    EXPECT_TRUE(hook.commands.empty());
    EXPECT_TRUE(app.PumpMessages());
    EXPECT_EQ(hook.commands, (std::vector<int>{50015, 50011}));
    EXPECT_TRUE(app.PumpMessages());
    EXPECT_EQ(hook.commands.size(), 2u);
    // The hook is a local and the menu bar and backend are shared by the whole process, so all
    // three are put back before the test ends.
    CAppManager::Unhook(&hook);
    vld::MainMenuBar() = vld::MenuBar();
    vld::SetBackend(nullptr);
}

TEST(MenuBarTest, HoverBarStopsDrawingOnlyInFullScreen) {
    auto owned = std::make_unique<vld::HeadlessBackend>();
    // The window is made while the test still owns the backend, since SetBackend takes it over.
    owned->CreateMainWindow(vld::MainWindowSpec());
    vld::SetBackend(std::move(owned));
    CDIBDraw screen;
    screen.SetDisplay(false, 64, 48, 0);
    vld::MainMenuBar().SetHoverShown(true);
    EXPECT_FALSE(screen.UpdateMenuBarState());
    screen.SetDisplay(true, 64, 48, 0);
    EXPECT_TRUE(screen.UpdateMenuBarState());
    // The state from the previous update is remembered, so hiding the bar still reports true once
    // before turning false.
    vld::MainMenuBar().SetHoverShown(false);
    EXPECT_TRUE(screen.UpdateMenuBarState());  // the pass on which it went away
    EXPECT_FALSE(screen.UpdateMenuBarState());
    vld::SetBackend(nullptr);
}

struct CountingProc : vld::DialogProc {
    int inits = 0;
    void OnInit(vld::DialogTemplate&) override { ++inits; }
    int OnCommand(vld::DialogTemplate&, int) override { return -1; }
};

// With no runner set, a dialog is initialised once and returns as closed.
TEST(MenuBarTest, DialogsWithoutARunnerOpenAndCloseAndMessageBoxesEndOnOk) {
    vld::DialogTemplate dlg;
    CountingProc proc;
    EXPECT_EQ(vld::RunModalDialog(dlg, proc), vld::DialogProc::kClosed);
    EXPECT_EQ(proc.inits, 1);

    std::vector<std::string> seen;
    int okResult = -1;
    // Stands in for the user: pressing 2 gives -1, no result, and the OK button, 1, ends the box
    // with 1. The two-line text must arrive as a single control.
    vld::SetDialogRunner([&](vld::DialogTemplate& d, vld::DialogProc& p) {
        p.OnInit(d);
        seen.push_back(vld::Cp932ToUtf8(d.captionCp932));
        for (const vld::DialogControl& c : d.controls) seen.push_back(vld::Cp932ToUtf8(c.textCp932));
        EXPECT_EQ(p.OnCommand(d, 2), -1);
        okResult = p.OnCommand(d, 1);
        return okResult;
    });
    vld::ShowMessageOk(vld::Utf8ToCp932("一行目\n二行目"), vld::Utf8ToCp932("警告"));
    // The runner captures this test's locals by reference, so it must not outlive them.
    vld::SetDialogRunner(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"警告", "一行目\n二行目", "OK"}));
    EXPECT_EQ(okResult, 1);
}

}  // namespace
