#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvik {

using SevenZipErrorHook = void (*)(void* context, std::int32_t code);
using SevenZipProgressHook = void (*)(void* context, std::int32_t value, std::int32_t high);

// Turns the console output of a 7-Zip extraction run (with -bsp1) into engine events: the
// completed percentage when it changes, a password prompt, item data errors and, once, the
// closing count of archives with errors.
class SevenZipOutputReader {
  public:
    SevenZipOutputReader(void* context, SevenZipErrorHook errorHook,
                         SevenZipProgressHook progressHook);

    // Takes the next piece of output; messages may be split anywhere between pieces.
    void Consume(const char* bytes, std::size_t count);
    // Handles the text after the last separator.
    void Finish();
    // Whether a damaged item or an archive with errors was reported.
    bool SawArchiveErrors() const { return sawItemError_ || sawArchiveErrors_; }

  private:
    void HandleMessage(const std::string& message);
    void ReportError(std::int32_t code);

    void* context_;
    SevenZipErrorHook errorHook_;
    SevenZipProgressHook progressHook_;
    std::string pending_;
    std::int32_t lastPercent_ = 0;
    bool sawItemError_ = false;
    bool sawArchiveErrors_ = false;
};

}  // namespace norvik
