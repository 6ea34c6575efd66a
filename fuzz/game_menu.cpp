// A menu file on random bytes: its $MNS texts and #MNF numbers read into the
// menu model, the menu bar built from it, and every number greyed and checked.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/GameMenu.h"
#include "fuzz/FuzzSetup.h"
#include "platform/DebugWindow.h"
#include "platform/MenuBar.h"
#include "script/ScriptFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNoDebugWindow();
    ZScriptFile file;
    FuzzLoadDefinition(file, "fuzz\\Game.ZMN", data, size);
    ZGameMenu menu;
    menu.Read(file);
    menu.Build();
    for (int n = -1; n <= 100; ++n) {
        menu.EnableItem(n, n % 2 == 0);
        menu.CheckItem(n, n % 3 == 0);
        vld::MainMenuBar().Choose(kMenuIdBase + n);
    }
    vld::MainMenuBar().TakeChosen();
    for (const vld::MenuBarEntry& e : vld::MainMenuBar().Entries()) (void)vld::MenuLabelUtf8(e.textCp932);
    return 0;
}
