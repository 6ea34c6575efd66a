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

// The stderr copy of every line (on by default). Fuzz targets that log
// millions of lines switch it off.
void SetLogStderrMirror(bool on);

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

// The debug window (one at most). Open does nothing in full screen or while a
// window object is held, except that a window the user closed is released
// first, so an error after a close shows again.
void OpenDebugWindow();
// A window object is held whose window the user has closed.
bool IsDebugWindowClosed();
void CloseDebugWindow();

// The frame step's debug-window rule. A window the user closed is released
// (whatever the warning state, so the next error or Shift+F12 opens a new one)
// and switches warnings off; with warnings off, system key 12 (Shift+F12)
// opens the window and switches them on. showWarning is the Debug.ShowWarning
// setting; the log's gate follows it.
void StepDebugWindow(int systemKey, bool& showWarning);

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
