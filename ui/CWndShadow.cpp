/*
 * Keeps one layered shadow window per host window, recording in a process-wide map which host has
 * which shadow. AttachShadow registers the pair and shows the shadow. ParentMessage then moves,
 * redraws, hides or shows it as the host moves, sizes, shows, hides and is destroyed. status_
 * holds bit flags, and Following gates those reactions on being enabled with compositing on.
 * RegisterShadowClass must run first: supported stays false until then, and AttachShadow then
 * attaches nothing.
 */
#include "ui/CWndShadow.h"

#include <map>

#include "platform/window/WindowSystem.h"

namespace norvik {
namespace {

struct ShadowClass {
    bool registered = false;
    bool supported = false;
};

ShadowClass& Class() {
    static ShadowClass shadowClass;
    return shadowClass;
}

// Each shadowed window and its shadow; UI thread only.
std::map<IWindowHost*, CWndShadow*>& Shadows() {
    static std::map<IWindowHost*, CWndShadow*> shadows;
    return shadows;
}

}  // namespace

bool RegisterShadowClass() {
    ShadowClass& shadowClass = Class();
    if (shadowClass.registered) {
        return false;
    }
    shadowClass.registered = true;
    // Support here only means a window system exists; compositing is checked per shadow in
    // TakeCompositionState.
    shadowClass.supported = GetWindowSystem() != nullptr;
    return shadowClass.supported;
}

CWndShadow::~CWndShadow() {
    if (parent_ != nullptr) {
        // parent_ is still set only if the host never sent WM_NCDESTROY, and the map must not keep
        // pointing at this destroyed shadow.
        Shadows().erase(parent_);
    }
}

void CWndShadow::Set(std::uint8_t bit, bool on) {
    status_ = on ? (status_ | bit) : (status_ & ~bit);
}

void CWndShadow::AttachShadow(IWindowHost* window) {
    if (attached_ || window == nullptr) {
        return;
    }
    // Set before the checks, so an attach that fails because shadows are unsupported or the window
    // already has one also makes later calls do nothing.
    attached_ = true;
    if (!Class().supported || Shadows().count(window) != 0) {
        return;
    }
    Shadows()[window] = this;
    parent_ = window;
    // Starts enabled and visible; the composition state and the host's own visibility are applied
    // next.
    status_ = kEnabled | kVisible;
    TakeCompositionState();
    ShowShadow(window);
}

// The shadow needs a compositor to blend it; without one it stays hidden (and unmade).
void CWndShadow::TakeCompositionState() {
    IWindowSystem* system = GetWindowSystem();
    Set(kDisabledByComposition, system == nullptr || !system->IsComposited());
}

void CWndShadow::ShowShadow(IWindowHost* window) {
    if (Following() && window->IsVisible()) {
        Set(kParentVisible, true);
        if (!parentIconicOrZoomed_) {
            Set(kVisible, true);
        }
    }
    if (!Has(kVisible) || Has(kDisabledByComposition)) {
        HideShadowWindow();
        return;
    }
    if (!shadowWindow_) {
        IWindowSystem* system = GetWindowSystem();
        shadowWindow_ =
            system != nullptr ? system->CreateLayeredWindow(*window, kShadowClassName) : nullptr;
        // When creation fails nothing is shown, and a later ShowShadow tries to create the window
        // again.
        if (!shadowWindow_) {
            return;
        }
    }
    UpdateShadow(window);
    shadowWindow_->SetShown(true);
}

void CWndShadow::HideShadowWindow() {
    if (shadowWindow_) {
        shadowWindow_->SetShown(false);
    }
}

void CWndShadow::UpdateShadow(IWindowHost* window) {
    if (!shadowWindow_) {
        return;
    }
    const PixelRect rect = window->GetWindowRect();
    const AlphaPicture picture = RenderShadow(looks_, rect.Width(), rect.Height());
    // An empty picture leaves the previous one on screen.
    if (picture.pixels.empty()) {
        return;
    }
    // The picture goes to the window's corner moved by the offset and back by size: a window at
    // (100, 50) with size 10 and offsets (0, 4) puts it at (90, 44).
    shadowWindow_->Update(picture, rect.left + looks_.xOffset - looks_.size,
                          rect.top + looks_.yOffset - looks_.size);
}

void CWndShadow::ParentMessage(IWindowHost* window, unsigned message, WPARAM wParam,
                               LPARAM lParam) {
    // Messages of any window other than the attached one are ignored.
    if (window == nullptr || window != parent_) {
        return;
    }
    switch (message) {
        case WM_DESTROY:
            // Destroys the shadow window while the host still exists; a later showing creates a
            // new one.
            shadowWindow_.reset();
            break;
        case WM_MOVE:
            // A move keeps the size, so the picture is only repositioned, not rendered again.
            if (Has(kVisible) && shadowWindow_) {
                const PixelRect rect = window->GetWindowRect();
                shadowWindow_->Move(rect.left + looks_.xOffset - looks_.size,
                                    rect.top + looks_.yOffset - looks_.size);
            }
            break;
        case WM_SIZE:
            OnParentSized(window, wParam, lParam);
            break;
        case WM_PAINT:
            // Redraws deferred by a growing size or a showing happen here, after the host has
            // painted itself.
            if (updatePending_) {
                UpdateShadow(window);
                updatePending_ = false;
            }
            break;
        case WM_SHOWWINDOW:
            if (Following()) {
                if (wParam != 0) {
                    updatePending_ = true;
                    ShowShadow(window);
                } else {
                    HideShadowWindow();
                    Set(kVisible, false);
                    Set(kParentVisible, false);
                }
            }
            break;
        case WM_NCDESTROY:
            // Clearing parent_ keeps the destructor from erasing a map entry that could by then
            // belong to another window at the same address.
            Shadows().erase(window);
            parent_ = nullptr;
            break;
        case WM_EXITSIZEMOVE:
            if (Has(kVisible)) {
                UpdateShadow(window);
            }
            break;
        case WM_DWMCOMPOSITIONCHANGED:
            TakeCompositionState();
            ShowShadow(window);
            break;
        default:
            break;
    }
}

// A larger window is shadowed at its next paint, once it has drawn its larger self; a smaller
// one at once, so the shadow never covers what the window has not drawn yet.
void CWndShadow::OnParentSized(IWindowHost* window, WPARAM how, LPARAM size) {
    if (Following()) {
        // A minimised or maximised host has no shadow until a later size message reports a
        // restored size.
        parentIconicOrZoomed_ = how == SIZE_MINIMIZED || how == SIZE_MAXIMIZED;
        if (parentIconicOrZoomed_) {
            HideShadowWindow();
            Set(kVisible, false);
        } else if (window->IsVisible()) {
            Set(kParentVisible, true);
            if (!Has(kVisible)) {
                Set(kVisible, true);
                ShowShadow(window);
                updatePending_ = true;
            } else if (SizeWidth(size) > SizeWidth(lastSize_) ||
                       SizeHeight(size) > SizeHeight(lastSize_)) {
                updatePending_ = true;
            } else {
                UpdateShadow(window);
            }
        }
    }
    // Recorded even when not following, so the next grow-or-shrink comparison uses the latest
    // size.
    lastSize_ = size;
}

}  // namespace norvik
