/*
 * Loads the version text resource for the profile's word size at most once, behind std::call_once,
 * so the version thread, report building and the install share one read, whichever asks first.
 * ReadOnThread runs that read on its own thread, and the destructor joins it.
 */
#include "setup/ProductVersion.h"

#include "system/ProcessValues.h"
#include "system/ProductInfo.h"
#include "system/ResourceStore.h"

namespace norvik {
namespace {

constexpr int kVersionTextX86 = 503;
constexpr int kVersionTextX64 = 504;

bool IsVersionText(const std::string& text) {
    return text.size() > 5 && text[0] == '1';
}

}  // namespace

VersionTextReader ResourceVersionTextReader() {
    return [](std::string& text) {
        const ProductInfoHolder profile = GetProductInfo();
        // Without a profile the product counts as 32-bit, so resource 503 is read.
        const bool x64 = profile && profile->Is64BitProduct();
        return LoadTextResource(x64 ? kVersionTextX64 : kVersionTextX86, "TXT", text);
    };
}

ProductVersion::ProductVersion(VersionTextReader reader) : reader_(std::move(reader)) {}

ProductVersion::~ProductVersion() {
    Join();
}

void ProductVersion::ReadOnThread(std::function<void(bool found, const std::string& text)> done) {
    thread_ = std::thread([this, done = std::move(done)] {
        std::string text;
        const bool found = Read(text);
        done(found, text);
    });
}

void ProductVersion::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool ProductVersion::Read(std::string& text) {
    std::call_once(once_, [this] {
        std::string read;
        found_ = reader_ && reader_(read);
        // A resource that exists but fails the version test leaves found_ true and text_ empty.
        if (found_ && IsVersionText(read)) {
            text_ = read;
            ProductVersionText().Set(read);
        }
    });
    text = text_;
    return found_;
}

std::string ProductVersion::Text() {
    std::string text;
    Read(text);
    return text;
}

}  // namespace norvik
