#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WindowHost.h"
#include "platform/WindowSystem.h"

namespace norvik {

class HeadlessWindowSystem;

// A window of the headless system: its picture lives in memory, input comes from the test.
// Injected input is delivered at once on the calling thread, which must be the UI thread.
class HeadlessWindowHost final : public IWindowHost {
  public:
    HeadlessWindowHost(HeadlessWindowSystem& system, const HostWindowRequest& request,
                       IWindowHostEvents& events);
    ~HeadlessWindowHost() override;
    HeadlessWindowHost(const HeadlessWindowHost&) = delete;
    HeadlessWindowHost& operator=(const HeadlessWindowHost&) = delete;

    // Input, in client coordinates.
    void MouseMove(int x, int y, bool leftButtonDown = false);
    void LeftButtonDown(int x, int y);
    void LeftButtonUp(int x, int y);
    // A press and a release at the same point.
    void Click(int x, int y);
    void PressKey(HostKey key);
    void RequestClose();
    void RequestPaint();
    // Runs timer id once; false when it is not set.
    bool FireTimer(int id);
    // The timer's period, 0 when it is not set.
    unsigned TimerPeriod(int id) const;

    // What the window shows: 0x00RRGGBB at a client point (0 outside), or a copy of it all.
    std::uint32_t PixelAt(int x, int y) const;
    std::unique_ptr<PixelSurface> CopyPicture() const;

    bool IsCaptured() const { return captured_; }
    // How many drags began, and the screen point of the last one.
    int DragCount() const { return dragCount_; }
    int DragX() const { return dragX_; }
    int DragY() const { return dragY_; }
    std::wstring Title() const { return title_; }
    bool IsMinimized() const { return minimized_; }
    IWindowHost* Parent() const { return parent_; }
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    // Tells this window from a later one made at the same address.
    int Serial() const { return serial_; }

    PixelRect GetWindowRect() const override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int GetDpi() const override;
    void MoveWindow(int x, int y, int width, int height) override;
    void ClientToScreen(int& x, int& y) const override;
    void Show(ShowMode mode) override;
    bool IsVisible() const override { return visible_; }
    void SetTitle(const std::wstring& title) override { title_ = title; }
    void SetTimer(int id, unsigned periodMs) override;
    void KillTimer(int id) override;
    void SetCapture() override { captured_ = true; }
    void ReleaseCapture() override { captured_ = false; }
    void BeginMoveDrag(int screenX, int screenY) override;
    void EndModal(int result) override;
    bool Present(const PixelSurface& frame, const PixelRect& area) override;
    bool PaintOnWindow(const std::function<void(DrawContext&)>& painter) override;

  private:
    HeadlessWindowSystem& system_;
    const int serial_;
    IWindowHostEvents& events_;
    IWindowHost* parent_;
    std::wstring title_;
    mutable std::mutex lock_;  // guards the picture and the rectangle
    std::unique_ptr<PixelSurface> picture_;
    PixelRect rect_;
    std::map<int, unsigned> timers_;
    bool visible_ = false;
    bool shownBefore_ = false;
    bool minimized_ = false;
    bool captured_ = false;
    int dragCount_ = 0;
    int dragX_ = 0;
    int dragY_ = 0;
    std::atomic<bool> ended_{false};
    std::atomic<int> result_{0};
};

}  // namespace norvik
