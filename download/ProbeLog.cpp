/*
 * Formats probe log lines and routes each by a thread-local pointer: while a collector lives on
 * the calling thread the line is appended to its vector, otherwise it goes to the install log.
 */
#include "download/ProbeLog.h"

#include <cstdarg>
#include <cstdio>

#include "system/InstallLog.h"

namespace norvik {
namespace {

// As long as the log's own message buffer.
constexpr std::size_t kMessageBufferSize = 13000;

thread_local std::vector<std::string>* collected = nullptr;

}  // namespace

void ProbeLogLine(const char* format, ...) {
    char message[kMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut off at the buffer's end.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (collected != nullptr) {
        collected->push_back(message);
    } else {
        LogLine("%s", message);
    }
}

// The pointer found on entry is restored by the destructor, so collectors nest on one thread.
ProbeLogCollector::ProbeLogCollector(std::vector<std::string>& lines) : outer_(collected) {
    collected = &lines;
}

ProbeLogCollector::~ProbeLogCollector() {
    collected = outer_;
}

}  // namespace norvik
