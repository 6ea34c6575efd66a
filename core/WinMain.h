#pragma once

// The program entry of the engine (single instance, application, main loop).
// Returns the process exit code (0 in every case the player can see).
int VelandraMain(int argc, char** argv);
