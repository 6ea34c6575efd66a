// The player's entry: hands the process arguments to the engine's WinMain.
#include "core/WinMain.h"

int main(int argc, char** argv) { return VelandraMain(argc, argv); }
