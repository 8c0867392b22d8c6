#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace norvik {

// Receives every logged message (without its time prefix), on the thread that logged it.
using LogCallback = int (*)(const char* message);

// The install log: one plain-text file that every run appends to, each message stamped with the
// run time since Open. Every message is on disk when Write returns, so a crash report carries
// every line written before the crash.
class ILog {
  public:
    virtual ~ILog() = default;

    // Remembers the path and the start time, appends the run separator and "Init Log OK.", and
    // hands "Init Log OK." to the callback. Returns 1 whether or not the file could be written.
    int Open(const std::wstring& path);
    // Null clears the callback.
    void SetLogCallback(LogCallback callback);
    // Appends prefix, message and a line break, then hands the message to the callback.
    void Write(const char* message);

  private:
    // Appends the text to the log file; the caller holds writeMutex_.
    void AppendLocked(const std::string& text) const;

    std::wstring path_;
    std::uint32_t startTick_ = 0;
    std::atomic<LogCallback> callback_{nullptr};
    std::mutex writeMutex_;  // keeps lines of different threads whole
};

// The process-wide log, made on first use.
ILog& GetLog();

// "%02d:%02d:%02d : " of the whole seconds between two millisecond ticks; hours are not wrapped.
std::string ElapsedPrefix(std::uint32_t startTick, std::uint32_t nowTick);

// The program's one log call: printf rules, narrow text; messages are cut at 12,999 bytes.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace norvik
