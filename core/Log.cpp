/*
 * Turns messages into finished CP932 lines and passes each one to stderr, to the current test
 * capture and to the debug window. Every message function ends in DebugLine; they differ in the
 * prefix they add, in whether the warning gate can drop them, and in whether they try to open the
 * window first. The gate, the mirror switch and the capture pointer are shared by the whole file,
 * and StepDebugWindow sets the gate again from its caller's setting on each call.
 */
#include "core/Log.h"

#include <cstdarg>
#include <cstdio>

#include "core/Cp932.h"
#include "platform/DebugWindow.h"
#include "platform/ErrorLog.h"

namespace {
bool g_ShowWarning = false;
bool g_StderrMirror = true;
// The innermost live capture, null when there is none. Only this one receives lines, so an outer
// capture misses what is logged while an inner one lives.
ScopedLogCapture* g_Capture = nullptr;

constexpr std::size_t kMaxLineBytes = 511;

void OpenWindowFirst() { OpenDebugWindow(); }
}  // namespace

void SetLogShowWarning(bool on) { g_ShowWarning = on; }
void SetLogStderrMirror(bool on) { g_StderrMirror = on; }
bool IsLogShowWarning() { return g_ShowWarning; }

void OpenDebugWindow() {
    // Full screen is tested first, so there a window the user closed also stays held until a later
    // call.
    if (vld::DebugWindowHostIsFullScreen()) return;
    if (vld::DebugWindowIsClosed()) vld::DebugWindowRelease();
    vld::DebugWindowOpen();
}

bool IsDebugWindowClosed() { return vld::DebugWindowIsClosed(); }

void CloseDebugWindow() { vld::DebugWindowRelease(); }

void StepDebugWindow(int systemKey, bool& showWarning) {
    // The closed test must come before the key test: if key 12 arrives in the same step, warnings
    // are already off again and a new window opens at once.
    if (IsDebugWindowClosed()) {
        CloseDebugWindow();
        showWarning = false;
    }
    // In full screen no window opens, but the warnings are on all the same.
    if (!showWarning && systemKey == 12) {
        OpenDebugWindow();
        showWarning = true;
    }
    SetLogShowWarning(showWarning);
}

void DebugLine(const std::string& text) {
    std::string line = text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // The limit counts CP932 bytes and is applied after the LF is gone; the UTF-8 copy made from
    // the cut line may be longer than 511 bytes.
    line = cp932::Cut(line, kMaxLineBytes);
    const std::string utf8 = vld::Cp932ToUtf8(line);
    if (g_StderrMirror) std::fprintf(stderr, "%s\n", utf8.c_str());
    if (g_Capture) g_Capture->m_Lines.push_back(line);
    vld::DebugWindowAddLine(line, utf8);
}

void LogLoading(const std::string& fileName) {
    if (!g_ShowWarning) return;
    DebugLine(">> " + fileName + JP(" を読み込んでいます."));
}

void LogFileNotFound(const std::string& fileName) {
    OpenWindowFirst();
    DebugLine(JP("【エラー】 ファイル ") + fileName + JP(" が見つかりません."));
}

void LogWarning(const char* format, ...) {
    // Testing the gate before formatting spares a muted call the work of building its text.
    if (!g_ShowWarning) return;
    va_list ap;
    va_start(ap, format);
    std::string text = vld::VFormat(format, ap);
    va_end(ap);
    DebugLine(JP("【警告】 ") + text);
}

void LogTrace(int lineNumber, const std::string& text) {
    if (!g_ShowWarning) return;
    char num[32];
    // At least three digits: 7 gives "[007] ", 1234 gives "[1234] ".
    std::snprintf(num, sizeof num, "[%03d] ", lineNumber);
    DebugLine(num + text);
}

void LogTraceArrow(int lineNumber, const std::string& text) {
    char num[32];
    std::snprintf(num, sizeof num, "[%03d] ", lineNumber);
    DebugLine(JP("→ ") + num + text);
}

void LogErrorText(const std::string& text) {
    OpenWindowFirst();
    DebugLine(JP("【エラー】 ") + text);
}

void LogError(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = vld::VFormat(format, ap);
    va_end(ap);
    OpenWindowFirst();
    DebugLine(JP("【エラー】 ") + text);
}

void LogLine(const std::string& text) {
    if (!g_ShowWarning) return;
    DebugLine(text);
}

void LogPrintf(const char* format, ...) {
    if (!g_ShowWarning) return;
    va_list ap;
    va_start(ap, format);
    std::string text = vld::VFormat(format, ap);
    va_end(ap);
    DebugLine(text);
}

// Splits the magnitude into whole part and remainder and takes the sign from the value itself,
// since a whole part of 0 cannot carry one: -25000000 gives 0 and 25000000, so "-0.25".
std::string FixedToText(int64_t value) {
    constexpr uint64_t kOne = 100000000;
    // Magnitude in unsigned arithmetic, so the most negative value does not overflow.
    uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    uint64_t ip = mag / kOne;
    uint64_t fp = mag % kOne;
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(ip);
    if (fp != 0) {
        char frac[16];
        // Eight digits keep the leading zeros of the fraction: a remainder of 5000000 becomes
        // "05000000", then "05" once the trailing zeros are gone.
        std::snprintf(frac, sizeof frac, "%08llu", static_cast<unsigned long long>(fp));
        std::string f = frac;
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += "." + f;
    }
    return out;
}

// Captures nest like a stack: each puts back the one it found, so they must be destroyed in the
// reverse order of their creation.
ScopedLogCapture::ScopedLogCapture() : m_Previous(g_Capture) { g_Capture = this; }
ScopedLogCapture::~ScopedLogCapture() { g_Capture = m_Previous; }

bool ScopedLogCapture::Contains(const std::string& part) const {
    for (const auto& l : m_Lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}
