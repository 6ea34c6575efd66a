/*
 * Formats messages, keeps the latest in one static string and prints each to stderr. Write formats
 * and passes on to WriteText, which takes CP932 and converts for stderr; WriteForUser takes UTF-8
 * and converts for the stored copy instead.
 */
#include "platform/ErrorLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/Encoding.h"

namespace {
std::string& Last() {
    static std::string last;
    return last;
}
}  // namespace

namespace vld {
std::string VFormat(const char* format, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    // This pass only measures. It uses up its argument list, hence the copy.
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    // One byte more than the text, for the terminator vsnprintf writes; the resize cuts it off.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, ap);
    text.resize(static_cast<std::size_t>(n));
    return text;
}
}  // namespace vld

void CErrorLog::Write(const char* format, ...) {
    // Sized to the text: a fixed buffer would cut a long message inside a
    // double-byte letter.
    va_list ap;
    va_start(ap, format);
    std::string text = vld::VFormat(format, ap);
    va_end(ap);
    WriteText(text);
}

void CErrorLog::WriteText(const std::string& text) {
    Last() = text;
    std::string utf8 = vld::Cp932ToUtf8(text);
    std::fprintf(stderr, "[kit] %s\n", utf8.c_str());
}

void CErrorLog::WriteForUser(const std::string& utf8) {
    Last() = vld::Utf8ToCp932(utf8);
    std::fprintf(stderr, "%s\n", utf8.c_str());
}

const std::string& CErrorLog::LastMessage() { return Last(); }

void CErrorLog::Clear() { Last().clear(); }
