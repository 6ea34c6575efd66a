// The script commands of the menu functions (@MNF), the mouse cursor (@MC*)
// and the two debugging aids (@EBP, @EOP).
#pragma once

class ZScriptRunner;

void RegisterSystemCommands(ZScriptRunner& runner);
