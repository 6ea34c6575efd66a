// The kit's error log: internal errors of engine classes and of the platform
// layer. It keeps the last message only and shows nothing to the player; each
// message is also mirrored to stderr (UTF-8) so headless runs can read it.
#pragma once
#include <cstdarg>
#include <string>

class CErrorLog {
public:
    // Text is CP932 bytes (or plain ASCII). printf-style.
    static void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void WriteText(const std::string& text);
    // A line the user must read as much as the developer (a file of theirs
    // that could not be written). The text is UTF-8 (paths as the OS spells
    // them, the system's reasons); stderr gets it as it is, without the kit's
    // mark, and the log keeps it as CP932.
    static void WriteForUser(const std::string& utf8);
    static const std::string& LastMessage();
    static void Clear();
};

namespace vld {
// printf-style formatting into a string sized to the text.
std::string VFormat(const char* format, va_list ap);
}  // namespace vld
