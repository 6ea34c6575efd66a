// The line compiler: checks each label, command and message line of a line
// file against the command signatures, tokenizes every argument once, folds
// arguments that use no variables into one value, and evaluates the rest on
// the live variables when the line runs.
#pragma once
#include <string>
#include <vector>

#include "script/CommandTable.h"
#include "script/Expression.h"
#include "script/ScriptFile.h"

// Fills a compiled line from one source line. A command line the compiler
// rejects keeps its text, no arguments and the command script_line::kRejected.
void CompileLine(const std::string& text, int lineNo, ZScriptLine& outLine);

// The run-time evaluation of a compiled line's arguments.
void CompileArguments(const ZScriptLine& line, ZVariableAccess& store, std::vector<ZValue>& outValues);

// "【エラー】 " + message, then, with a line, its number and source as an arrow line.
void ReportLineError(const std::string& message, const ZScriptLine* line);

// Makes every line file loaded from now on use this compiler and its run-time
// evaluation (the line-file model starts with a plain fallback). Idempotent.
void InstallLineCompiler();
