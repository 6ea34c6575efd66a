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

void CErrorLog::Write(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    WriteText(buf);
}

void CErrorLog::WriteText(const std::string& text) {
    Last() = text;
    std::string utf8 = vld::Cp932ToUtf8(text);
    std::fprintf(stderr, "[kit] %s\n", utf8.c_str());
}

const std::string& CErrorLog::LastMessage() { return Last(); }

void CErrorLog::Clear() { Last().clear(); }
