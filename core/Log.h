// Log functions: every message that the game's author must see goes through
// these to the debug window (and, mirrored, to stderr in UTF-8). All texts and
// formats are CP932 bytes; Japanese literals come from JP("...").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Encoding.h"

// Gate of the warning, loading and trace lines (the Debug.ShowWarning setting).
void SetLogShowWarning(bool on);
bool IsLogShowWarning();

// Hands one finished line to the debug window: one final LF removed, cut to
// 511 bytes on a letter boundary. Dropped (but still mirrored to stderr) when
// no debug window is open.
void DebugLine(const std::string& text);

void LogLoading(const std::string& fileName);
void LogFileNotFound(const std::string& fileName);
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogTrace(int lineNumber, const std::string& text);
void LogTraceArrow(int lineNumber, const std::string& text);
void LogErrorText(const std::string& text);
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const std::string& text);
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fixed-point number (value x 100000000) as decimal text: "1.5", "-0.25", "1000".
std::string FixedToText(int64_t value);

// Debug-window hooks, set by the code that owns the window (the debug window
// is a platform service); null means no window.
struct DebugWindowHooks {
    void (*open)() = nullptr;          // open when not in full screen and none is held
    void (*addLine)(const std::string& cp932) = nullptr;  // append and select
    bool (*isOpen)() = nullptr;        // a window object is held
};
void SetDebugWindowHooks(const DebugWindowHooks& hooks);

// For tests: collects every line that reaches DebugLine (gated lines only when
// they pass the gate), whether or not a window is open.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    const std::vector<std::string>& Lines() const { return m_Lines; }
    bool Contains(const std::string& part) const;
    void Clear() { m_Lines.clear(); }

private:
    friend void DebugLine(const std::string& text);
    std::vector<std::string> m_Lines;
    ScopedLogCapture* m_Previous;
};
