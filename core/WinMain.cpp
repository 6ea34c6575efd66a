#include "core/WinMain.h"

// Placeholder until the application frame lands: the window, the main loop and
// the start-up order live in ZApp / ZMainFrame.
int VelandraMain(int argc, char** argv) { return 0; }
