/*
 * Runs one extraction per call on a fresh C7ZExtractor that reports back to this object. It turns
 * the engine's progress and error events into calls of the caller's callback, and logs each event
 * to stderr.
 */
#include "package/C7ZOperator.h"

#include <cstdio>

#include "package/C7ZExtractor.h"

namespace norvik {

bool C7ZOperator::Extract(const unsigned char* data, std::int32_t size, const char* outputFolder,
                          const char* password, std::string& errorText, bool removeTempFolder) {
    // The extractor lives only for this call and holds this operator as its sink, so OnError and
    // OnProgress run during the call.
    C7ZExtractor extractor;
    extractor.SetSink(this);
    return extractor.ExtractBuffer(data, size, outputFolder, password, errorText,
                                   removeTempFolder) != 0;
}

bool C7ZOperator::ExtractFileRegion(int fd, std::int64_t offset, std::int32_t size,
                                    const char* outputFolder, const char* password,
                                    std::string& errorText, bool removeTempFolder) {
    C7ZExtractor extractor;
    extractor.SetSink(this);
    return extractor.ExtractFileRegion(fd, offset, size, outputFolder, password, errorText,
                                       removeTempFolder) != 0;
}

void C7ZOperator::OnProgress(std::int32_t value, std::int32_t /*high*/) {
    char message[260];
    std::snprintf(message, sizeof message, "now pos is %d \n", value);
    std::fputs(message, stderr);
    if (callback_) {
        // high is dropped: the callback gets the percentage as its second argument and 0 as its
        // third.
        callback_(kProgressExtractPercent, value, 0);
    }
}

void C7ZOperator::OnError(std::int32_t code) {
    char message[260];
    std::snprintf(message, sizeof message, "\n!!! Error is %d \n", code);
    std::fputs(message, stderr);
    // A later error overwrites an earlier one, and a successful extraction does not reset
    // lastError_.
    lastError_ = code;
    if (callback_) {
        callback_(kProgressExtractError, code, 0);
    }
}

}  // namespace norvik
