#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/WindowHost.h"
#include "platform/window/WindowSystem.h"
#include "tests/support/HeadlessChildControls.h"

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
    // A click on the push button with the id among the child controls; false when there is none
    // or it is hidden or disabled.
    bool ClickPushButton(int id);
    // True when the window's dialog took the key.
    bool PressKey(HostKey key);
    void RequestClose();
    void RequestPaint();
    // Tells the window that the screen's compositing changed.
    void NotifyCompositionChanged();
    // Runs timer id once; false when it is not set.
    bool FireTimer(int id);
    // The timer's period, 0 when it is not set.
    unsigned TimerPeriod(int id) const;

    // What the window shows: 0x00RRGGBB at a client point (its top-left pixel on a doubled
    // window; 0 outside), or a copy of it all.
    std::uint32_t PixelAt(int x, int y) const;
    std::unique_ptr<PixelSurface> CopyPicture() const;

    bool IsCaptured() const { return captured_; }
    // How many drags began, and the screen point of the last one.
    int DragCount() const { return dragCount_; }
    int DragX() const { return dragX_; }
    int DragY() const { return dragY_; }
    std::wstring Title() const { return title_; }
    bool IsMinimized() const { return minimized_; }
    // The last list of accessible items the window gave, and a press of one by assistive
    // technology: false when there is no such item or it cannot be pressed now.
    std::vector<AccessibleItem> AccessibleItems() const;
    bool PressAccessible(int key);
    // The first child control of the kind, or null.
    HeadlessTextEntry* FindTextEntry() const;
    HeadlessTableView* FindTableView() const;
    HeadlessLineList* FindLineList() const;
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
    int ScaleFactor() const override { return scale_; }
    void MoveWindow(int x, int y, int width, int height) override;
    void ClientToScreen(int& x, int& y) const override;
    void Show(ShowMode mode) override;
    bool IsVisible() const override { return visible_; }
    void SetTitle(const std::wstring& title) override { title_ = title; }
    void SetIcon(const unsigned char* png, std::size_t size) override {
        hasIcon_ = png != nullptr && size > 0;
    }
    bool HasIcon() const { return hasIcon_; }
    void SetTimer(int id, unsigned periodMs) override;
    void KillTimer(int id) override;
    void SetCapture() override { captured_ = true; }
    void ReleaseCapture() override { captured_ = false; }
    void BeginMoveDrag(int screenX, int screenY) override;
    void EndModal(int result) override;
    bool Present(const PixelSurface& frame, const PixelRect& area) override;
    bool PaintOnWindow(const std::function<void(DrawContext&)>& painter) override;
    ITextEntry* CreateTextEntry(const PixelRect& rect, const TextFont* font) override;
    IChildControl* CreatePushButton(int id, const PixelRect& rect,
                                    const std::wstring& text) override;
    IChildControl* CreateGroupBox(const PixelRect& rect, const std::wstring& text) override;
    ITableView* CreateTableView(const PixelRect& rect) override;
    ILineList* CreateLineList(const PixelRect& rect) override;
    void FocusChild(IChildControl* child) override { focusedChild_ = child; }
    IChildControl* FocusedChild() const override { return focusedChild_; }
    void SetAccessibleItems(const std::vector<AccessibleItem>& items) override;

  private:
    template <typename Child>
    Child* FindChild() const;
    template <typename Child, typename... Arguments>
    Child* AddChild(Arguments&&... arguments);

    HeadlessWindowSystem& system_;
    const int serial_;
    IWindowHostEvents& events_;
    IWindowHost* parent_;
    std::wstring title_;
    const int scale_;
    mutable std::mutex lock_;  // guards the picture, the rectangle and the accessible items
    std::unique_ptr<PixelSurface> picture_;
    PixelRect rect_;
    std::map<int, unsigned> timers_;
    std::vector<std::unique_ptr<IChildControl>> children_;
    std::vector<HeadlessLabeledControl*> labeled_;
    IChildControl* focusedChild_ = nullptr;
    std::vector<AccessibleItem> accessibleItems_;
    std::atomic<bool> visible_{false};
    bool shownBefore_ = false;
    bool hasIcon_ = false;
    std::atomic<bool> minimized_{false};
    bool captured_ = false;
    int dragCount_ = 0;
    int dragX_ = 0;
    int dragY_ = 0;
    std::atomic<bool> ended_{false};
    std::atomic<int> result_{0};
};

}  // namespace norvik
