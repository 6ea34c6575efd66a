#include "core/WinMain.h"

#include <cstdio>

#include "core/App.h"
#include "core/ResourceFile.h"
#include "core/System.h"
#include "platform/Shutdown.h"
#include "platform/SingleInstance.h"

int VelandraMain(int argc, char** argv) {
    CAppInitializer::Init(argc, argv);
    ZResourceFile::ResetBaseDirectory();
    // A game named on the command line that cannot be opened ends the start
    // before any window: running the built-in game instead would hide the
    // mistake behind a game that waits for a click.
    const auto& args = CAppInitializer::GetArguments();
    if (!args.empty()) {
        const std::string problem = ZGamePaths::GameArgumentProblem(args[0]);
        if (!problem.empty()) {
            std::fprintf(stderr, "velandra: cannot open the game %s: %s\n", args[0].c_str(), problem.c_str());
            return kExitNoGame;
        }
    }
    // A second copy of the same game, however it was named, shows nothing and
    // ends: the copies would share their settings and saves.
    CSingleInstance instance(ZGamePaths::GameIdentity(ZSystem::ProgramPath()));
    if (!instance.AlreadyExists()) {
        ZApp app;
        app.Run();
    }
    // The windows, the sound device and SDL go now, in order, not in the
    // static destructors after main returns.
    vld::ShutdownPlatform();
    return 0;
}
