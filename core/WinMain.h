#pragma once

// The exit code when the game named by the first argument cannot be opened.
constexpr int kExitNoGame = 2;

// The program entry of the engine (single instance, application, main loop).
// Returns the process exit code: 0 in every case the player can see, or
// kExitNoGame before anything is shown.
int VelandraMain(int argc, char** argv);
