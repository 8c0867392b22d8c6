#pragma once

#include <memory>
#include <string>

#include "platform/window/LayeredWindow.h"

namespace norvik {

// What a headless layered window was last told, kept by the window system for tests to read
// (also after the window is gone).
struct LayeredWindowRecord {
    std::wstring className;
    AlphaPicture picture;
    int x = 0;
    int y = 0;
    bool shown = false;
    bool destroyed = false;
};

// A layered window of the headless system: writes everything into its record.
class HeadlessLayeredWindow final : public ILayeredWindow {
  public:
    explicit HeadlessLayeredWindow(std::shared_ptr<LayeredWindowRecord> record)
        : record_(std::move(record)) {}
    ~HeadlessLayeredWindow() override { record_->destroyed = true; }
    HeadlessLayeredWindow(const HeadlessLayeredWindow&) = delete;
    HeadlessLayeredWindow& operator=(const HeadlessLayeredWindow&) = delete;

    void Update(const AlphaPicture& picture, int x, int y) override {
        record_->picture = picture;
        record_->x = x;
        record_->y = y;
    }
    void Move(int x, int y) override {
        record_->x = x;
        record_->y = y;
    }
    void SetShown(bool shown) override { record_->shown = shown; }

  private:
    std::shared_ptr<LayeredWindowRecord> record_;
};

}  // namespace norvik
