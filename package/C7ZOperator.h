#pragma once

#include <cstdint>
#include <string>

#include "package/I7zFileInfoCallback.h"
#include "package/SetupProgressCallback.h"

namespace norvik {

// What the unpack step talks to: runs one extraction and passes its events on to the caller's
// callback as kind 100 (percent) and kind 101 (error code).
class C7ZOperator : public I7zFileInfoCallback {
  public:
    // Keeps a copy of the callback; an empty one is never called.
    void SetCallback(SetupProgressCallback callback) { callback_ = std::move(callback); }

    // Extracts size bytes of a 7z archive into outputFolder (see C7ZExtractor::ExtractBuffer).
    // True on success; errorText is set only on failure.
    bool Extract(const unsigned char* data, std::int32_t size, const char* outputFolder,
                 const char* password, std::string& errorText, bool removeTempFolder);
    // The same for the size bytes at offset of an open file (C7ZExtractor::ExtractFileRegion).
    bool ExtractFileRegion(int fd, std::int64_t offset, std::int32_t size, const char* outputFolder,
                           const char* password, std::string& errorText, bool removeTempFolder);

    void OnProgress(std::int32_t value, std::int32_t high) override;
    void OnError(std::int32_t code) override;

    // The last code OnError received; 0 when none.
    std::int32_t LastError() const { return lastError_; }

  private:
    std::int32_t lastError_ = 0;
    SetupProgressCallback callback_;
};

}  // namespace norvik
