/*
 * Hands each message to every registered capture and prints it to stderr if its level is high
 * enough, with one mutex guarding the capture list and the print level.
 */
#include "engine/services/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace clamber {

namespace {
std::mutex g_mutex;
// Not owned: a capture adds itself when constructed and takes itself out when destroyed.
std::vector<LogCapture*> g_captures;
LogLevel g_printLevel = LogLevel::Info;
const char* label(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "";
}
}  // namespace

void log(LogLevel level, std::string_view text) {
    std::lock_guard lock(g_mutex);
    // Captures ignore the print level: with it at Error, an Info line is still recorded.
    for (LogCapture* c : g_captures) c->lines_.push_back({level, std::string(text)});
    // The precision bounds the read, since a string_view need not end in a null.
    if (level >= g_printLevel)
        std::fprintf(stderr, "[%s] %.*s\n", label(level), static_cast<int>(text.size()), text.data());
}

void setLogPrintLevel(LogLevel minimum) {
    std::lock_guard lock(g_mutex);
    g_printLevel = minimum;
}

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    g_captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(g_mutex);
    g_captures.erase(std::remove(g_captures.begin(), g_captures.end(), this), g_captures.end());
}

bool LogCapture::contains(LogLevel level, std::string_view part) const {
    // An empty part matches any line of that level.
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(part) != std::string::npos;
    });
}

size_t LogCapture::count(LogLevel level) const {
    return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(),
                                             [&](const LogLine& l) { return l.level == level; }));
}

}  // namespace clamber
