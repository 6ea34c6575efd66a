#include "core/WinMain.h"

#include "core/App.h"
#include "core/ResourceFile.h"
#include "core/System.h"
#include "platform/Shutdown.h"
#include "platform/SingleInstance.h"

int VelandraMain(int argc, char** argv) {
    CAppInitializer::Init(argc, argv);
    ZResourceFile::ResetBaseDirectory();
    // A second copy for the same program path shows nothing and ends.
    CSingleInstance instance(ZSystem::ProgramPath());
    if (!instance.AlreadyExists()) {
        ZApp app;
        app.Run();
    }
    // The windows, the sound device and SDL go now, in order, not in the
    // static destructors after main returns.
    vld::ShutdownPlatform();
    return 0;
}
