// The menu model from menu files, the menu bar built from it, its marks, and
// the commands of the menu numbers, alone and in the running application.
#include "core/GameMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/OptionDialogs.h"
#include "core/ProxyFiles.h"
#include "core/System.h"
#include "platform/Dialog.h"
#include "platform/Encoding.h"
#include "platform/Headless.h"
#include "platform/MenuBar.h"
#include "text/FontSet.h"
#include "tests/core/HeadlessPlayer.h"

namespace {

namespace fs = std::filesystem;

// A built-in menu file made of the given UTF-8 lines.
std::string MenuFile(const std::string& name, const std::vector<std::string>& lines) {
    // The proxy files sit in one shared instance, so a menu can be loaded by name without a file
    // on disk. Lines are appended, so a name used twice would collect both sets; each caller
    // therefore picks a name of its own. The texts are converted because the menu code works on
    // CP932.
    ZProxyFiles& files = ZProxyFiles::Instance();
    int index = files.FindOrAddProxyFile(name);
    for (const std::string& line : lines) files.AppendProxyLine(index, vld::Utf8ToCp932(line));
    return name;
}

// One visible line of a menu. Number is -1 for the title of a drop-down and 0 for a separator; an
// item that was given no number also shows 0. Two leading spaces mark an item inside a drop-down,
// and "(bar)" a command that sits on the bar itself.
struct Shown {
    std::string item;
    int number;
};

// Walks the bar from left to right and puts each drop-down's items right after its title. The bar
// works with command ids, which are the menu number plus kMenuIdBase, so the base is taken off
// again: id 50015 becomes 15.
std::vector<Shown> Flatten(const vld::MenuBar& bar) {
    std::vector<Shown> out;
    for (const vld::MenuBarEntry& e : bar.Entries()) {
        if (!e.dropDown) {
            out.push_back({vld::Cp932ToUtf8(e.textCp932) + " (bar)", e.command.id - kMenuIdBase});
            continue;
        }
        out.push_back({vld::Cp932ToUtf8(e.textCp932), -1});
        for (const vld::MenuCommandItem& item : e.items)
            out.push_back({item.separator ? "-" : "  " + vld::Cp932ToUtf8(item.textCp932),
                           item.separator ? 0 : item.id - kMenuIdBase});
    }
    return out;
}

void ExpectShown(const vld::MenuBar& bar, const std::vector<Shown>& want) {
    std::vector<Shown> got = Flatten(bar);
    // ASSERT leaves this function at once, so the loop cannot index past the end of a list that is
    // too short. The calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].item, want[i].item) << i;
        EXPECT_EQ(got[i].number, want[i].number) << i;
    }
}

TEST(GameMenuTest, DefaultMenuHasFourDropDowns) {
    ZGameMenu menu;
    // An empty name loads the built-in menu, so no file is needed.
    ASSERT_TRUE(menu.Load(""));
    vld::MenuBar bar;
    menu.Build(bar);
    ExpectShown(bar, {{"ﾌｧｲﾙ(&F)", -1},
                      {"  終了(&Q)", 15},
                      {"画面表示(&V)", -1},
                      {"  ｳｨﾝﾄﾞｳ(&W)", 22},
                      {"  ﾌﾙｽｸﾘｰﾝ(&F)", 23},
                      {"ｻｳﾝﾄﾞ(&S)", -1},
                      {"  ﾎﾞﾘｭｰﾑ(&V)...", 41},
                      {"  CD再生ﾄﾞﾗｲﾌﾞ(&D)", 42},
                      {"  音楽の再生にCDを使う(&U)", 43},
                      {"ﾍﾙﾌﾟ(&H)", -1},
                      {"  ﾍﾙﾌﾟ(&H)", 51},
                      {"-", 0},
                      {"  ﾊﾞｰｼﾞｮﾝ情報(&U)", 53},
                      {"  ｼｽﾃﾑのﾊﾞｰｼﾞｮﾝ(&S)", 54}});
    // Titles and separators define nothing: the numbers accepted here are exactly those of the
    // commands listed above.
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ(menu.IsDefined(n), n == 15 || n == 22 || n == 23 || n == 41 || n == 42 || n == 43 ||
                                         n == 51 || n == 53 || n == 54)
            << n;
}

TEST(GameMenuTest, MenuFilesOfEveryShape) {
    // $MNS and #MNF are matched by position. A text without a leading dot starts an entry on the
    // bar, a text with one joins the drop-down before it, and a lone dot is a separator. An entry
    // with no dot texts after it becomes a command on the bar, as the first case shows with number
    // 15.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<Shown> shown;
        // Only numbers from 1 to 99 count as defined. In the last case 100 and -5 still appear on
        // their items but are not defined, and 31.9 is cut to 31.
        std::vector<int> defined;
    };
    // In the third case ".迷子" has no entry to belong to and is not shown, yet its number 12 still
    // counts as defined. The four texts use up 12, 0, 0 and 15, so 33 and 34 are left over and
    // ignored. In the second case the third text finds no number and gets 0.
    const std::vector<Case> cases = {
        {"a command on the bar itself",
         {"$MNS = \"終了(&Q)\", \"表示(&V)\", \".ﾌﾙｽｸﾘｰﾝ\"", "#MNF = 15, 0, 23"},
         {{"終了(&Q) (bar)", 15}, {"表示(&V)", -1}, {"  ﾌﾙｽｸﾘｰﾝ", 23}},
         {15, 23}},
        {"fewer numbers than texts",
         {"$MNS = \"ﾌｧｲﾙ\", \".ﾛｰﾄﾞ\", \".ｾｰﾌﾞ\"", "#MNF = 0, 11"},
         {{"ﾌｧｲﾙ", -1}, {"  ﾛｰﾄﾞ", 11}, {"  ｾｰﾌﾞ", 0}},
         {11}},
        {"more numbers than texts, dot texts before the first entry",
         {"$MNS = \".迷子\", \"ﾌｧｲﾙ\", \".\", \".終了\"", "#MNF = 12, 0, 0, 15, 33, 34"},
         {{"ﾌｧｲﾙ", -1}, {"-", 0}, {"  終了", 15}},
         {12, 15}},
        {"numbers outside 1 to 99 and fractions",
         {"$MNS = \"A\", \".B\", \".C\", \".D\"", "#MNF = 0, 100, -5, 31.9"},
         {{"A", -1}, {"  B", 100}, {"  C", -5}, {"  D", 31}},
         {31}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ZGameMenu menu;
        ASSERT_TRUE(menu.Load(MenuFile(":menutest" + std::to_string(i) + ".zmn", c.lines)));
        vld::MenuBar bar;
        menu.Build(bar);
        ExpectShown(bar, c.shown);
        std::vector<int> defined;
        for (int n = 0; n < 100; ++n)
            if (menu.IsDefined(n)) defined.push_back(n);
        EXPECT_EQ(defined, c.defined);
    }
}

TEST(GameMenuTest, MissingFileLeavesAnEmptyModel) {
    ZGameMenu menu;
    // The default menu goes in first, so the failing load has something to clear: 15 was defined
    // by it and must be gone afterwards.
    ASSERT_TRUE(menu.Load(""));
    EXPECT_FALSE(menu.Load(":no-such-menu.zmn"));
    EXPECT_TRUE(menu.Items().empty());
    EXPECT_FALSE(menu.IsDefined(15));
    vld::MenuBar bar;
    menu.Build(bar);
    EXPECT_FALSE(bar.HasEntries());
}

TEST(GameMenuTest, MarksReachOnlyDefinedNumbers) {
    ZGameMenu menu;
    menu.Load(MenuFile(":marktest.zmn", {"$MNS = \"A\", \".B\", \".C\"", "#MNF = 0, 51, 120"}));
    // Build without an argument fills this shared bar, and EnableItem and CheckItem change the
    // marks on it, so a local bar would not show them.
    vld::MenuBar& bar = vld::MainMenuBar();
    menu.Build();
    menu.EnableItem(51, false);
    menu.CheckItem(51, true);
    menu.EnableItem(120, false);  // works as a command, never defined
    menu.CheckItem(120, true);
    EXPECT_FALSE(bar.FindItem(50051)->enabled);
    EXPECT_TRUE(bar.FindItem(50051)->checked);
    // 120 is on the bar but outside 1 to 99, so both calls for it are ignored: it stays enabled
    // and unchecked.
    EXPECT_TRUE(bar.FindItem(50120)->enabled);
    EXPECT_FALSE(bar.FindItem(50120)->checked);
    // A greyed item cannot be chosen.
    bar.Choose(50051);
    bar.Choose(50120);
    // The choice of 50051 is dropped because that item is grey. 50120 was never greyed, so its
    // choice is the only one waiting.
    EXPECT_EQ(bar.TakeChosen(), std::vector<int>{50120});
    // The main bar outlives the test, so it is emptied to keep these items out of later ones.
    bar.SetEntries({});
}

// The commands on the system object, with the dialogs and message boxes
// answered by a runner that records their captions.
class MenuCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<vld::HeadlessBackend>();
        // Ownership moves to SetBackend on the next line, so the plain pointer is taken first. It
        // is good only until TearDown replaces the backend.
        hb = owned.get();
        vld::SetBackend(std::move(owned));
        // The menu is part of g_System.Paths, so the fresh system has to come before the menu is
        // loaded; the other way round the assignment would throw the menu away.
        g_System = ZSystem();
        g_System.Paths.m_Menu.Load("");
        g_System.Paths.m_Menu.Build();
        // Stands in for the user. OnInit runs first, so the captions and texts are recorded as the
        // dialog filled them in, and the dialog is then closed without OK.
        vld::SetDialogRunner([this](vld::DialogTemplate& dlg, vld::DialogProc& proc) {
            proc.OnInit(dlg);
            captions.push_back(vld::Cp932ToUtf8(dlg.captionCp932));
            for (const vld::DialogControl& c : dlg.controls)
                if (c.kind == vld::DialogControl::Label || c.kind == vld::DialogControl::TextBox)
                    texts.push_back(vld::Cp932ToUtf8(c.textCp932));
            return vld::DialogProc::kClosed;
        });
    }
    void TearDown() override {
        // The runner holds a pointer to this fixture, so it must be gone before the fixture is.
        vld::SetDialogRunner(nullptr);
        vld::MainMenuBar().SetEntries({});
        g_System = ZSystem();
        vld::SetBackend(nullptr);
    }
    vld::HeadlessBackend* hb = nullptr;
    std::vector<std::string> captions, texts;
};

TEST_F(MenuCommandTest, RequestsAndFlags) {
    struct Case {
        int number;
        std::function<bool()> happened;
    };
    // The loop assigns a new configuration into the same object, so this reference and the checks
    // that use it stay valid.
    ZGameConfig& c = g_System.Config;
    // Commands 11 to 14 and 24 only leave their own number as the pending request. 21 and 23 both
    // ask for full screen. 0 and 99 leave the request and the screen mode alone.
    const std::vector<Case> cases = {
        {11, [&] { return c.PendingRequest == 11; }},
        {12, [&] { return c.PendingRequest == 12; }},
        {13, [&] { return c.PendingRequest == 13; }},
        {14, [&] { return c.PendingRequest == 14; }},
        {24, [&] { return c.PendingRequest == 24; }},
        {21, [&] { return c.FullScreenWanted; }},
        {23, [&] { return c.FullScreenWanted; }},
        {22, [&] { return !c.FullScreenWanted && c.PendingRequest == 0; }},
        {34, [&] { return c.FastForward; }},
        {35, [&] { return c.HistoryBackRequest; }},
        {36, [&] { return c.Option36Request; }},
        {33, [&] { return c.SkipRead; }},
        {0, [&] { return c.PendingRequest == 0 && !c.FullScreenWanted; }},
        {99, [&] { return c.PendingRequest == 0 && !c.FullScreenWanted; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        // Without this reset a flag set by an earlier command could make a later check succeed.
        g_System.Config = ZGameConfig();
        RunMenuCommand(k.number);
        EXPECT_TRUE(k.happened());
    }
    // The captions are gathered over the whole loop, so a dialog opened by any of these numbers
    // would show here.
    EXPECT_TRUE(captions.empty());
}

TEST_F(MenuCommandTest, SkipReadMarkFollowsWhenTheMenuDefinesIt) {
    // The default menu has no item 33, so a menu that defines it is needed before there is a mark
    // to look at.
    MenuFile(":skipmenu.zmn", {"$MNS = \"文字\", \".既読\"", "#MNF = 0, 33"});
    g_System.Paths.m_Menu.Load(":skipmenu.zmn");
    g_System.Paths.m_Menu.Build();
    RunMenuCommand(33);
    // Command 33 is a switch: the first call turns skip-read and its mark on, the second turns
    // both off.
    EXPECT_TRUE(vld::MainMenuBar().FindItem(50033)->checked);
    RunMenuCommand(33);
    EXPECT_FALSE(vld::MainMenuBar().FindItem(50033)->checked);
    EXPECT_FALSE(g_System.Config.SkipRead);
}

TEST_F(MenuCommandTest, DialogsAndMessageBoxes) {
    const std::vector<std::pair<int, std::string>> cases = {
        {31, "文字の表示速度"}, {32, "フォント設定"}, {41, "ﾎﾞﾘｭｰﾑ"},
        {42, "CDの再生ドライブ"}, {53, "バージョン情報"}, {54, "システムバージョン"},
    };
    for (const auto& [number, caption] : cases) {
        // The runner appends, so the list is cleared for each command. The comparison then also
        // shows that one command opens exactly one dialog.
        captions.clear();
        RunMenuCommand(number);
        EXPECT_EQ(captions, std::vector<std::string>{caption}) << number;
    }
    // The texts are not cleared between commands, so the last one belongs to command 54. Nine
    // bytes are the eight letters of the name and the line break.
    EXPECT_EQ(texts.back().substr(0, 9), "Velandra\n");
}

TEST_F(MenuCommandTest, AFontChosenWithOkReachesTheFontSetAtOnce) {
    // Replaces the fixture's runner with one that acts in the order of real input: select the
    // second font, report the change of the list, then press OK.
    vld::SetDialogRunner([](vld::DialogTemplate& dlg, vld::DialogProc& proc) {
        proc.OnInit(dlg);
        vld::DialogControl* list = dlg.Find(kIdFontList);
        // Index 1 needs at least two fonts. With fewer the dialog is closed unchanged, the text
        // font stays the default, and the test is skipped below.
        if (!list || list->itemsCp932.size() < 2) return vld::DialogProc::kClosed;
        list->selected = 1;
        proc.OnCommand(dlg, kIdFontList);
        return proc.OnCommand(dlg, kIdDialogOk);
    });
    RunMenuCommand(32);
    if (g_System.Config.m_TextFontIsDefault != 0) GTEST_SKIP() << "no installed font families";
    EXPECT_EQ(FontSet().TextFont(), g_System.Config.m_TextFont);
    // The font set is not part of g_System, so the reset in TearDown would not undo this choice.
    FontSet().SetTextFont(g_System.Config.m_DefaultFont);
}

TEST_F(MenuCommandTest, CdUseTwiceRestoresTheSettingAndWarnsTwice) {
    // The checks below expect off first and then on, which holds only if the setting starts as on.
    ASSERT_TRUE(g_System.Config.CDUseChosen);
    RunMenuCommand(43);
    EXPECT_FALSE(g_System.Config.CDUseChosen);
    EXPECT_FALSE(vld::MainMenuBar().FindItem(50043)->checked);
    RunMenuCommand(43);
    EXPECT_TRUE(g_System.Config.CDUseChosen);
    EXPECT_TRUE(vld::MainMenuBar().FindItem(50043)->checked);
    // The warning comes with each switch, even the second, which returns to the value already in
    // effect.
    EXPECT_EQ(captions, (std::vector<std::string>{"警告", "警告"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"このオプションは再起動後に有効です.",
                                               "このオプションは再起動後に有効です."}));
    // The value that takes effect stays until the next start.
    EXPECT_TRUE(g_System.Config.CDUseActive);
}

// The application with its menu: marks at start and after switches, the
// command messages from chosen items, and quitting from the menu.
class MenuAppTest : public HeadlessPlayerTest {
protected:
    void SetUp() override {
        EnterTempFolder("vld-menu", "game");
        InitCommandLine(m_Dir / "game");
        InstallBackend();
        // Each pump of the backend looks up its own number in the script, so a test can place an
        // action on a chosen pass of the main loop. The map is read at the time of the pump, so
        // entries added after SetUp count too.
        hb->onPump = [this](int pump) {
            auto it = script.find(pump);
            if (it != script.end()) it->second();
        };
    }
    void TearDown() override {
        vld::MainMenuBar().SetEntries({});
        g_System = ZSystem();
        vld::SetBackend(nullptr);
        LeaveTempFolder();
    }
    void Write(const fs::path& name, const std::string& utf8) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the player starts.
        std::ofstream(m_Dir / "game" / name, std::ios::binary) << vld::Utf8ToCp932(utf8);
    }
    void Run(int guardPump) {
        // Escape on this pump ends a run that the script has not ended by then. It takes the place
        // of any action already set for the same pump, so a test's own actions belong on earlier
        // ones.
        script[guardPump] = [this] { hb->Input().FeedKey(vld::scancode::Escape, true); };
        RunPlayer();
    }
    // The number has to be on the bar, since the item that FindItem returns is used directly.
    bool Checked(int number) { return vld::MainMenuBar().FindItem(kMenuIdBase + number)->checked; }

    std::map<int, std::function<void()>> script;
};

TEST_F(MenuAppTest, ScreenModeAndCdMarksFollowTheState) {
    Write("Game.VLD", "");
    // The settings lie beside the game folder and turn CD use off, so item 43 must start without a
    // mark.
    Write("../game.INI", "System.CDUse=0\r\n");
    std::vector<std::string> seen;
    auto look = [&] {
        // Marks and the state of the help item go into one string, so an unexpected one shows too:
        // plain "22" means windowed, no CD mark and help greyed out.
        seen.push_back(std::string(Checked(22) ? "22" : "") + (Checked(23) ? "23" : "") +
                       (Checked(43) ? " 43" : "") + (vld::MainMenuBar().FindItem(50051)->enabled ? " help" : ""));
    };
    // A choice made on one pump is looked at two pumps later, which gives the main loop time to
    // carry out the command and move the mark.
    script[2] = [&] {
        look();
        vld::MainMenuBar().Choose(kMenuIdBase + 23);
    };
    script[4] = [&] {
        look();
        vld::MainMenuBar().Choose(kMenuIdBase + 22);
    };
    script[6] = look;
    Run(7);
    EXPECT_EQ(seen, (std::vector<std::string>{"22", "23", "22"}));
}

TEST_F(MenuAppTest, QuitOnTheBarAsksOnceAndEndsOnYes) {
    Write("Game.VLD", "");
    // The menu has a single text without dot items, so quitting is a command on the bar itself and
    // not inside a drop-down.
    Write("Game.ZMN", "$MNS = \"終了(&Q)\"\r\n#MNF = 15\r\n");
    script[2] = [&] {
        vld::MainMenuBar().Choose(kMenuIdBase + 15);  // answered No: the game goes on
    };
    script[3] = [&] {
        // Queues the Yes for the question that the next choice brings up. Pump 2 queued nothing,
        // and there the question counts as No.
        hb->QueueAnswer(true);
        vld::MainMenuBar().Choose(kMenuIdBase + 15);
    };
    Run(50);
    // The run ends on the pump that answered Yes, far before the Escape on pump 50, so it was the
    // menu that ended it.
    EXPECT_EQ(hb->Pumps(), 3);
    // Two choices give two questions, so neither choice asks twice. ASSERT is needed because the
    // second question is read by index next.
    ASSERT_EQ(hb->Questions().size(), 2u);
    EXPECT_EQ(hb->Questions()[1].textUtf8, "ゲームを終了しますか？");
    EXPECT_EQ(hb->Questions()[1].captionUtf8, "終了確認");
}

}  // namespace
