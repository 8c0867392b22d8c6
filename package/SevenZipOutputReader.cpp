/*
 * Splits a 7-Zip console's output into messages and turns them into hook calls. Consume buffers
 * text in pending_ until a newline, carriage return or backspace, so one message may span several
 * pieces; Finish flushes what is left after the last piece. Each message loses its leading spaces
 * and is then sorted: a leading percentage becomes progress, while a password prompt, a data or
 * CRC error or the closing error summary becomes an error code. Hooks are called only when both
 * the hook and context are non-null.
 */
#include "package/SevenZipOutputReader.h"

#include <cctype>

#include "package/I7zFileInfoCallback.h"

namespace norvik {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The console redraws its progress line with backspaces and carriage returns.
bool IsSeparator(char c) {
    return c == '\n' || c == '\r' || c == '\b';
}

// "NN%" at the start of a progress message, or -1.
int LeadingPercent(const std::string& message) {
    // At most three digits are read, so "1000%" gives -1: reading stops at index 3, where '0' is
    // not '%'. "42% 3 - a.txt" gives 42.
    std::size_t digits = 0;
    int value = 0;
    while (digits < message.size() && digits < 3 &&
           std::isdigit(static_cast<unsigned char>(message[digits]))) {
        value = value * 10 + (message[digits] - '0');
        ++digits;
    }
    // The digits < size test keeps message[digits] inside the string, so "42" with no '%' gives
    // -1.
    return digits > 0 && digits < message.size() && message[digits] == '%' ? value : -1;
}

}  // namespace

SevenZipOutputReader::SevenZipOutputReader(void* context, SevenZipErrorHook errorHook,
                                           SevenZipProgressHook progressHook)
    : context_(context), errorHook_(errorHook), progressHook_(progressHook) {}

void SevenZipOutputReader::Consume(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Separators that follow one another give empty messages, which HandleMessage drops.
        if (IsSeparator(bytes[i])) {
            HandleMessage(pending_);
            pending_.clear();
        } else {
            pending_ += bytes[i];
        }
    }
}

void SevenZipOutputReader::Finish() {
    HandleMessage(pending_);
    pending_.clear();
}

void SevenZipOutputReader::HandleMessage(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    // Covers both empty and all-space messages.
    if (start == std::string::npos) {
        return;
    }
    const std::string message = text.substr(start);
    const int percent = LeadingPercent(message);
    // Since lastPercent_ starts at 0 and the test needs percent > 0, 0% is never reported, and a
    // redrawn line with the same percentage is reported once.
    if (percent > 0 && percent != lastPercent_) {
        lastPercent_ = percent;
        if (progressHook_ != nullptr && context_ != nullptr) {
            progressHook_(context_, percent, 0);
        }
    } else if (StartsWith(message, "Enter password")) {
        ReportError(k7zPasswordNeeded);
    } else if (StartsWith(message, "ERROR: Data Error") ||
               StartsWith(message, "ERROR: CRC Failed")) {
        sawItemError_ = true;
        ReportError(k7zItemDataError);
    } else if ((StartsWith(message, "Archives with Errors") ||
                StartsWith(message, "Sub items Errors")) &&
               !sawArchiveErrors_) {
        sawArchiveErrors_ = true;
        ReportError(k7zArchivesWithErrors);
    }
}

void SevenZipOutputReader::ReportError(std::int32_t code) {
    if (errorHook_ != nullptr && context_ != nullptr) {
        errorHook_(context_, code);
    }
}

}  // namespace norvik
