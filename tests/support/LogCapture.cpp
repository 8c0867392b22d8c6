/*
 * Routes install-log messages into a process-wide list while a LogCapture lives: construction
 * clears the list and installs the callback, destruction removes the callback, and reads copy the
 * list under its mutex.
 */
#include "tests/support/LogCapture.h"

#include <algorithm>
#include <mutex>

#include "system/InstallLog.h"

namespace norvik::testing {
namespace {

std::mutex& LinesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

// Always returns 0; each call appends under the mutex, so messages from several threads end up in
// a single order.
int Receive(const char* message) {
    std::lock_guard<std::mutex> lock(LinesMutex());
    Lines().emplace_back(message);
    return 0;
}

}  // namespace

LogCapture::LogCapture() {
    {
        std::lock_guard<std::mutex> lock(LinesMutex());
        Lines().clear();
    }
    GetLog().SetLogCallback(&Receive);
}

LogCapture::~LogCapture() {
    GetLog().SetLogCallback(nullptr);
}

std::vector<std::string> LogCapture::Messages() const {
    std::lock_guard<std::mutex> lock(LinesMutex());
    return Lines();
}

int LogCapture::Count(const std::string& message) const {
    const std::vector<std::string> messages = Messages();
    return static_cast<int>(std::count(messages.begin(), messages.end(), message));
}

}  // namespace norvik::testing
