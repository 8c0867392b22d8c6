/*
 * Appends timestamped lines to one log file, reopening it in append mode for each line under
 * writeMutex_, and passes each message to an optional callback after the lock is released.
 */
#include "system/InstallLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/MonotonicTick.h"
#include "system/JFile.h"

namespace norvik {
namespace {

constexpr std::size_t kMessageBufferSize = 13000;
constexpr char kSeparator[] = "\n\n----------------------------------------\n";
constexpr char kInitMessage[] = "Init Log OK.";

}  // namespace

std::string ElapsedPrefix(std::uint32_t startTick, std::uint32_t nowTick) {
    // Unsigned subtraction stays right across a tick wrap: start 4294967000 and now 704 give 1000
    // ms; 3725000 ms prints "01:02:05 : ".
    const std::uint32_t seconds = (nowTick - startTick) / 1000u;
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "%02u:%02u:%02u : ", seconds / 3600u,
                  (seconds % 3600u) / 60u, seconds % 60u);
    return prefix;
}

int ILog::Open(const std::wstring& path) {
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        path_ = path;
        startTick_ = CurrentTick();
        AppendLocked(std::string(kSeparator) + ElapsedPrefix(startTick_, startTick_) +
                     kInitMessage + "\n");
    }
    // The callback runs outside the lock, so a callback that logs again does not deadlock on
    // writeMutex_.
    if (LogCallback callback = callback_.load()) {
        callback(kInitMessage);
    }
    return 1;
}

void ILog::AppendLocked(const std::string& text) const {
    JFile file;
    // WRITE|READ|TEXT maps to mode "at"; closing after each append hands every line to the system
    // before Write returns.
    if (!path_.empty() && file.Open(path_, JFILE_WRITE | JFILE_READ | JFILE_TEXT)) {
        file.Seek(0, SEEK_END);
        file.Write(text.data(), static_cast<int>(text.size()));
        file.Close();
    }
}

void ILog::SetLogCallback(LogCallback callback) {
    callback_.store(callback);
}

void ILog::Write(const char* message) {
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        // Before Open the path is empty and nothing is written, though the callback still gets the
        // message.
        if (!path_.empty()) {
            AppendLocked(ElapsedPrefix(startTick_, CurrentTick()) + message + "\n");
        }
    }
    if (LogCallback callback = callback_.load()) {
        callback(message);
    }
}

ILog& GetLog() {
    // Never destroyed: threads may still log while the process ends.
    static ILog* log = new ILog;
    return *log;
}

void LogLine(const char* format, ...) {
    char message[kMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts longer messages at 12,999 bytes and ends them with a zero.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    GetLog().Write(message);
}

}  // namespace norvik
