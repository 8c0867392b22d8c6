/*
 * Implements an in-memory window for the headless system. Injected input is forwarded straight to
 * the events object, timers are only recorded until a test fires them, and drawing lands in a
 * pixel picture that tests read back. One mutex guards the picture and the rectangle, so readers
 * on other threads get a whole copy; the other fields are plain. The window takes a serial from
 * the system when built and reports its first showing and its destruction to the system. EndModal
 * sets the atomic end flag and wakes the system, so a modal wait can return.
 */
#include "platform/HeadlessWindowHost.h"

#include "platform/HeadlessWindowSystem.h"

namespace norvik {

HeadlessWindowHost::HeadlessWindowHost(HeadlessWindowSystem& system,
                                       const HostWindowRequest& request, IWindowHostEvents& events)
    : system_(system),
      serial_(system.NextSerial()),
      events_(events),
      parent_(request.parent),
      title_(request.title),
      picture_(MakeWindowPicture(request.width, request.height)),
      rect_{0, 0, request.width, request.height} {}

HeadlessWindowHost::~HeadlessWindowHost() {
    system_.WindowGone(*this);
}

void HeadlessWindowHost::MouseMove(int x, int y, bool leftButtonDown) {
    events_.OnMouseMove(x, y, leftButtonDown);
}

void HeadlessWindowHost::LeftButtonDown(int x, int y) {
    events_.OnLeftButtonDown(x, y);
}

void HeadlessWindowHost::LeftButtonUp(int x, int y) {
    events_.OnLeftButtonUp(x, y);
}

void HeadlessWindowHost::Click(int x, int y) {
    LeftButtonDown(x, y);
    LeftButtonUp(x, y);
}

void HeadlessWindowHost::PressKey(HostKey key) {
    events_.OnKey(key);
}

void HeadlessWindowHost::RequestClose() {
    events_.OnCloseRequest();
}

void HeadlessWindowHost::RequestPaint() {
    events_.OnPaintRequest();
}

bool HeadlessWindowHost::FireTimer(int id) {
    // A timer that was never set, or was killed, fires nothing. The period is not consulted, so a
    // test may fire any set timer at any time.
    if (timers_.count(id) == 0) {
        return false;
    }
    events_.OnTimer(id);
    return true;
}

unsigned HeadlessWindowHost::TimerPeriod(int id) const {
    auto found = timers_.find(id);
    return found == timers_.end() ? 0 : found->second;
}

std::uint32_t HeadlessWindowHost::PixelAt(int x, int y) const {
    std::lock_guard<std::mutex> lock(lock_);
    return picture_->Pixel(x, y);
}

std::unique_ptr<PixelSurface> HeadlessWindowHost::CopyPicture() const {
    std::lock_guard<std::mutex> lock(lock_);
    auto copy = std::make_unique<PixelSurface>(picture_->Width(), picture_->Height());
    copy->CopyAreaFrom(*picture_, {0, 0, picture_->Width(), picture_->Height()});
    return copy;
}

PixelRect HeadlessWindowHost::GetWindowRect() const {
    std::lock_guard<std::mutex> lock(lock_);
    return rect_;
}

int HeadlessWindowHost::ClientWidth() const {
    return GetWindowRect().Width();
}

int HeadlessWindowHost::ClientHeight() const {
    return GetWindowRect().Height();
}

int HeadlessWindowHost::ScreenWidth() const {
    return system_.ScreenWidth();
}

int HeadlessWindowHost::ScreenHeight() const {
    return system_.ScreenHeight();
}

int HeadlessWindowHost::GetDpi() const {
    return system_.Dpi();
}

void HeadlessWindowHost::MoveWindow(int x, int y, int width, int height) {
    std::lock_guard<std::mutex> lock(lock_);
    // The rectangle stores edges, not sizes: a move to 10,20 at 300x200 stores {10, 20, 310, 220}.
    rect_ = {x, y, x + width, y + height};
    // The picture is remade only when the size changes; a plain move keeps it as it is.
    if (picture_->Width() == width && picture_->Height() == height) {
        return;
    }
    picture_ = MakeWindowPicture(width, height, picture_.get());
}

void HeadlessWindowHost::ClientToScreen(int& x, int& y) const {
    const PixelRect rect = GetWindowRect();
    x += rect.left;
    y += rect.top;
}

void HeadlessWindowHost::Show(ShowMode mode) {
    switch (mode) {
        case ShowMode::Show:
        case ShowMode::Restore:
            visible_ = true;
            minimized_ = false;
            // Only the first Show or Restore is reported to the system. Later ones change only the
            // flags.
            if (!shownBefore_) {
                shownBefore_ = true;
                system_.WindowShown(*this);
            }
            break;
        case ShowMode::Hide:
            visible_ = false;
            break;
        case ShowMode::Minimize:
            // Minimize leaves visible_ as it was, so a minimized window can still report itself
            // visible.
            minimized_ = true;
            break;
    }
}

void HeadlessWindowHost::SetTimer(int id, unsigned periodMs) {
    timers_[id] = periodMs;
}

void HeadlessWindowHost::KillTimer(int id) {
    timers_.erase(id);
}

void HeadlessWindowHost::BeginMoveDrag(int screenX, int screenY) {
    ++dragCount_;
    dragX_ = screenX;
    dragY_ = screenY;
}

void HeadlessWindowHost::EndModal(int result) {
    result_ = result;
    // result_ is stored before ended_, and both are atomic, so a thread that sees Ended() true
    // also reads the result set here.
    ended_ = true;
    system_.Wake();
}

bool HeadlessWindowHost::Present(const PixelSurface& frame, const PixelRect& area) {
    std::lock_guard<std::mutex> lock(lock_);
    picture_->CopyAreaFrom(frame, area);
    return true;
}

bool HeadlessWindowHost::PaintOnWindow(const std::function<void(DrawContext&)>& painter) {
    std::lock_guard<std::mutex> lock(lock_);
    // The painter draws straight into the picture while the lock is held. It must not call methods
    // such as PixelAt that take the same non-recursive mutex, or the call blocks forever.
    DrawContext context(*picture_);
    painter(context);
    return true;
}

}  // namespace norvik
