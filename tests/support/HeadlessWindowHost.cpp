/*
 * Runs one window of the headless system: test calls inject input that goes straight to the
 * window's event sink, and the window's own calls only change state kept here. The picture, the
 * rectangle and the accessible items share one mutex so a test thread can read them; timers, child
 * controls and the other flags are plain members used from the UI thread. The system supplies the
 * serial at construction, is told of the first show, and drops the window from its list on
 * destruction.
 */
#include "tests/support/HeadlessWindowHost.h"

#include "tests/support/HeadlessWindowSystem.h"

namespace norvik {

// scale_ is declared before picture_, so it is already set when the picture is made from it;
// reordering the members would break this.
HeadlessWindowHost::HeadlessWindowHost(HeadlessWindowSystem& system,
                                       const HostWindowRequest& request, IWindowHostEvents& events)
    : system_(system),
      serial_(system.NextSerial()),
      events_(events),
      parent_(request.parent),
      title_(request.title),
      scale_(system.ScaleFactor()),
      picture_(MakeWindowPicture(request.width, request.height, nullptr, scale_)),
      rect_{0, 0, request.width, request.height} {}

// Unregisters from the system, so tasks posted for this window find it gone when they look it up
// by serial.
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

// Searches push buttons and group boxes in creation order; the first one with the id that is
// visible and enabled sends OnCommand(id).
bool HeadlessWindowHost::ClickPushButton(int id) {
    for (HeadlessLabeledControl* control : labeled_) {
        if (control->Id() == id && control->IsVisible() && control->IsEnabled()) {
            events_.OnCommand(id);
            return true;
        }
    }
    return false;
}

bool HeadlessWindowHost::PressKey(HostKey key) {
    return events_.OnKey(key);
}

std::vector<AccessibleItem> HeadlessWindowHost::AccessibleItems() const {
    std::lock_guard<std::mutex> lock(lock_);
    return accessibleItems_;
}

// Loops over a copy taken under the lock, so the command handler can call SetAccessibleItems
// without deadlocking on lock_.
bool HeadlessWindowHost::PressAccessible(int key) {
    for (const AccessibleItem& item : AccessibleItems()) {
        if (item.key == key && item.pressable && item.sensitive) {
            events_.OnCommand(key);
            return true;
        }
    }
    return false;
}

void HeadlessWindowHost::SetAccessibleItems(const std::vector<AccessibleItem>& items) {
    std::lock_guard<std::mutex> lock(lock_);
    accessibleItems_ = items;
}

void HeadlessWindowHost::RequestClose() {
    events_.OnCloseRequest();
}

void HeadlessWindowHost::RequestPaint() {
    events_.OnPaintRequest();
}

void HeadlessWindowHost::NotifyCompositionChanged() {
    events_.OnCompositionChanged();
}

// Only checks that the timer is set; the period is recorded but never waited on.
bool HeadlessWindowHost::FireTimer(int id) {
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

// Client points are scaled to picture pixels: at scale 2, point (10, 5) reads pixel (20, 10), the
// top-left pixel of its 2×2 block.
std::uint32_t HeadlessWindowHost::PixelAt(int x, int y) const {
    std::lock_guard<std::mutex> lock(lock_);
    return picture_->Pixel(x * scale_, y * scale_);
}

// The copy has the same size and scale and is filled under the lock, so Present or MoveWindow
// never leave it half-updated.
std::unique_ptr<PixelSurface> HeadlessWindowHost::CopyPicture() const {
    std::lock_guard<std::mutex> lock(lock_);
    auto copy = std::make_unique<PixelSurface>(picture_->Width(), picture_->Height(), scale_);
    copy->CopyAreaFrom(*picture_, {0, 0, picture_->Width(), picture_->Height()});
    return copy;
}

PixelRect HeadlessWindowHost::GetWindowRect() const {
    std::lock_guard<std::mutex> lock(lock_);
    return rect_;
}

// The window rectangle doubles as the client area; no frame is subtracted.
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

// Reports the move and the new size at once, as a window system does for a window it moves.
void HeadlessWindowHost::MoveWindow(int x, int y, int width, int height) {
    // Events are sent only after the lock is released, so handlers can read the rectangle or paint
    // without deadlocking.
    PixelRect old;
    {
        std::lock_guard<std::mutex> lock(lock_);
        old = rect_;
        // rect_ stores right and bottom edges: x 10 with width 100 gives right 110.
        rect_ = {x, y, x + width, y + height};
        if (picture_->Width() != width || picture_->Height() != height) {
            picture_ = MakeWindowPicture(width, height, picture_.get(), scale_);
        }
    }
    // A move with the same size sends only OnWindowMoved, and a resize in place sends only
    // OnWindowSized.
    if (old.left != x || old.top != y) {
        events_.OnWindowMoved(x, y);
    }
    if (old.Width() != width || old.Height() != height) {
        events_.OnWindowSized(SizeKind::Restored, width, height);
    }
}

void HeadlessWindowHost::ClientToScreen(int& x, int& y) const {
    const PixelRect rect = GetWindowRect();
    x += rect.left;
    y += rect.top;
}

// Show and Restore also clear the minimized flag, Hide leaves it, and Minimize leaves visibility;
// events fire only for what changed, so showing an already shown window sends none.
void HeadlessWindowHost::Show(ShowMode mode) {
    const bool wasVisible = visible_;
    const bool wasMinimized = minimized_;
    switch (mode) {
        case ShowMode::Show:
        case ShowMode::Restore:
            visible_ = true;
            minimized_ = false;
            // Only the first show tells the system, which posts one paint request followed by the
            // shown hook.
            if (!shownBefore_) {
                shownBefore_ = true;
                system_.WindowShown(*this);
            }
            break;
        case ShowMode::Hide:
            visible_ = false;
            break;
        case ShowMode::Minimize:
            minimized_ = true;
            break;
    }
    if (visible_ != wasVisible) {
        events_.OnWindowShown(visible_);
    }
    if (minimized_ != wasMinimized) {
        events_.OnWindowSized(minimized_ ? SizeKind::Minimized : SizeKind::Restored, ClientWidth(),
                              ClientHeight());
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

// Stores the result before setting ended_, so a loop that sees ended_ reads the right result, then
// wakes RunModal if it is waiting.
void HeadlessWindowHost::EndModal(int result) {
    result_ = result;
    ended_ = true;
    system_.Wake();
}

bool HeadlessWindowHost::Present(const PixelSurface& frame, const PixelRect& area) {
    std::lock_guard<std::mutex> lock(lock_);
    picture_->CopyAreaFrom(frame, area);
    return true;
}

// The painter runs while lock_ is held, so it must not call methods of this host that take the
// lock.
bool HeadlessWindowHost::PaintOnWindow(const std::function<void(DrawContext&)>& painter) {
    std::lock_guard<std::mutex> lock(lock_);
    DrawContext context(*picture_);
    painter(context);
    return true;
}

ITextEntry* HeadlessWindowHost::CreateTextEntry(const PixelRect& rect, const TextFont*) {
    return AddChild<HeadlessTextEntry>(rect);
}

IChildControl* HeadlessWindowHost::CreatePushButton(int id, const PixelRect& rect,
                                                    const std::wstring& text) {
    // Buttons also go into labeled_ so ClickPushButton can find them by id; children_ owns them.
    HeadlessLabeledControl* button = AddChild<HeadlessLabeledControl>(id, rect, text);
    labeled_.push_back(button);
    return button;
}

IChildControl* HeadlessWindowHost::CreateGroupBox(const PixelRect& rect, const std::wstring& text) {
    HeadlessLabeledControl* box = AddChild<HeadlessLabeledControl>(-1, rect, text);
    labeled_.push_back(box);
    return box;
}

ITableView* HeadlessWindowHost::CreateTableView(const PixelRect& rect) {
    return AddChild<HeadlessTableView>(rect);
}

ILineList* HeadlessWindowHost::CreateLineList(const PixelRect& rect) {
    return AddChild<HeadlessLineList>(rect);
}

HeadlessTextEntry* HeadlessWindowHost::FindTextEntry() const {
    return FindChild<HeadlessTextEntry>();
}

HeadlessTableView* HeadlessWindowHost::FindTableView() const {
    return FindChild<HeadlessTableView>();
}

HeadlessLineList* HeadlessWindowHost::FindLineList() const {
    return FindChild<HeadlessLineList>();
}

// Returns the first child of that kind in creation order; with two table views, only the first is
// ever found.
template <typename Child>
Child* HeadlessWindowHost::FindChild() const {
    for (const auto& child : children_) {
        if (auto* found = dynamic_cast<Child*>(child.get())) {
            return found;
        }
    }
    return nullptr;
}

// children_ owns each control for the window's life, so the returned raw pointer stays valid until
// the host is destroyed.
template <typename Child, typename... Arguments>
Child* HeadlessWindowHost::AddChild(Arguments&&... arguments) {
    auto child = std::make_unique<Child>(std::forward<Arguments>(arguments)...);
    Child* made = child.get();
    children_.push_back(std::move(child));
    return made;
}

}  // namespace norvik
