// Process environment: environment variables, the home folder, the program's
// own path as it was started, and the writability test of a file.
#pragma once
#include <string>

namespace vld {

// False when the variable is not set; an empty value counts as set.
bool GetEnvironment(const char* name, std::string& value);

// $HOME, else the password database's home folder; "" when unknown.
std::string HomeDirectory();

// The absolute path of the program as started: argv[0] made absolute against
// the current directory, or looked up in $PATH when it holds no '/'. The final
// symbolic link is not resolved ("." and ".." parts are folded lexically).
// "" when no such file is found.
std::string AbsoluteProgramPath(const std::string& argv0);

// The path made absolute against the current directory, "." and ".." folded
// lexically, no link resolved, no trailing '/' (except for "/").
std::string AbsolutePath(const std::string& path);

// The path with every symbolic link, "." and ".." resolved; "" when a part of
// it does not exist or cannot be searched.
std::string ResolvedPath(const std::string& path);

// Why this process cannot read what the path names: for a folder, list it and
// open what is in it; for any other file, open it for reading. The system's
// reason ("No such file or directory", "Permission denied"); "" when it can.
std::string ReadProblem(const std::string& path);

// The process arguments, kept by the program entry for the engine's start-up.
void SetProgramArguments(int argc, char** argv);
int ProgramArgumentCount();
const std::string& ProgramArgument(int i);  // "" when out of range

// Whether an existing file is read-only: no write permission bit is set, or
// this process may not write it. (Root passes every access test, so the
// permission bits decide as the read-only attribute does elsewhere.)
bool IsReadOnlyFile(const std::string& path);
// Whether this process may read the file.
bool IsReadableFile(const std::string& path);

// Hands a file path or an address to the desktop's opener (xdg-open), started
// with an argument vector (never through a shell) and not waited for. False
// when the opener could not be started.
bool OpenWithDesktop(const std::string& target);

}  // namespace vld
