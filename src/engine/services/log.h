// The game's log: info, warning and error lines to stderr, and to any
// capture that a test installs.
//
//   logError("Current Blackboard Have No Variable");
//   LogCapture cap;  ...  EXPECT_TRUE(cap.contains(LogLevel::Error, "No Variable"));
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace clamber {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

void log(LogLevel level, std::string_view text);
inline void logInfo(std::string_view t) { log(LogLevel::Info, t); }
inline void logWarning(std::string_view t) { log(LogLevel::Warning, t); }
inline void logError(std::string_view t) { log(LogLevel::Error, t); }
// Lines below this level are not printed (they still reach captures).
void setLogPrintLevel(LogLevel minimum);

// Records every line logged while it exists (nested captures all record).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(LogLevel level, std::string_view part) const;
    size_t count(LogLevel level) const;
    void clear() { lines_.clear(); }

private:
    friend void log(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};

}  // namespace clamber
