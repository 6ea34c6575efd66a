// The script commands of data tables: select a table file's row, read its
// values into variables, read its character map into a number array.
#pragma once

class ZScriptRunner;

void RegisterDataTableCommands(ZScriptRunner& runner);
