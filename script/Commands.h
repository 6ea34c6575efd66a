// The command groups of the script runner. Each group stores its handlers in
// the runner's table; ZScriptRunner::RegisterCommandHandlers calls them all.
#pragma once

class ZScriptRunner;

// Jumps, waits, subroutines, local variables, random numbers, system state and
// the "Game." values of the settings file.
void RegisterControlCommands(ZScriptRunner& runner);
