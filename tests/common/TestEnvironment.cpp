// Every test binary runs on SDL's dummy drivers unless told otherwise, and
// keeps the player's files for the user (the mixer lines in the configuration
// folder, the locks in the runtime folder) in folders of the build's own,
// however it is started: a test never reads or writes the user's, nor leaves
// lock files in the shared /tmp. A test that needs other folders or drivers
// sets them itself.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const bool g_TestFolders = [] {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(VLD_BINARY_DIR);
    const fs::path config = base / "test-config", runtime = base / "test-runtime";
    std::error_code ec;
    fs::create_directories(config, ec);
    fs::create_directories(runtime, ec);
    // A runtime folder is the user's alone, or the player refuses it.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace, ec);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return true;
}();

}  // namespace
