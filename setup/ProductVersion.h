#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace norvik {

// Reads the product version text resource; false when there is none.
using VersionTextReader = std::function<bool(std::string& text)>;

// The product version text resource of the profile's word size (TXT 504 for the 64-bit product,
// else 503).
VersionTextReader ResourceVersionTextReader();

// The product version text, read once by whoever needs it first: the version-text thread that
// shows it, the statistics report that carries it or the install that names its file after it.
// A version text (longer than 5 characters, starting with "1") is also kept as the process-wide
// product version text.
class ProductVersion {
  public:
    explicit ProductVersion(VersionTextReader reader = ResourceVersionTextReader());
    // Waits for the version-text thread.
    ~ProductVersion();
    ProductVersion(const ProductVersion&) = delete;
    ProductVersion& operator=(const ProductVersion&) = delete;

    // The version-text thread: reads the text, then hands done whether the resource was there
    // and the text.
    void ReadOnThread(std::function<void(bool found, const std::string& text)> done);
    // Waits for the version-text thread.
    void Join();

    // Reads the text on the first call (later callers wait for it). Whether the resource was
    // there; text is empty when it holds no version text.
    bool Read(std::string& text);
    // The version text; empty when there is none.
    std::string Text();

  private:
    VersionTextReader reader_;
    std::once_flag once_;
    bool found_ = false;
    std::string text_;  // written once, under once_
    std::thread thread_;
};

}  // namespace norvik
