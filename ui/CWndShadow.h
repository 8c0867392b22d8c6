#pragma once

#include <cstdint>
#include <memory>

#include "platform/window/LayeredWindow.h"
#include "platform/window/WindowHost.h"
#include "ui/ShadowPicture.h"
#include "ui/WindowMessages.h"

namespace norvik {

// The window class of every shadow window.
inline constexpr wchar_t kShadowClassName[] = L"TarskShadowWnd";

// Checks once per process that the window system can show layered windows; false on every
// later call and when it cannot (then no shadow is ever made). UI thread.
bool RegisterShadowClass();

// A soft drop shadow for a borderless window: a layered, click-through window around it that
// follows the window's moves, sizes, hiding and showing. It is shown only while the screen
// composites windows; without compositing there is no shadow window. UI thread only.
class CWndShadow {
  public:
    CWndShadow() = default;
    virtual ~CWndShadow();
    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    // Attaches the shadow to window on the first call; later calls do nothing. A window carries
    // at most one shadow.
    void AttachShadow(IWindowHost* window);
    // Lets the shadow follow one message of the window it is attached to.
    void ParentMessage(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam);
    // Shows the shadow when the window is visible and neither minimised nor maximised.
    void ShowShadow(IWindowHost* window);
    // Redraws the shadow for the window's present rectangle.
    void UpdateShadow(IWindowHost* window);

  private:
    static constexpr std::uint8_t kEnabled = 1;
    static constexpr std::uint8_t kVisible = 2;
    static constexpr std::uint8_t kParentVisible = 4;
    static constexpr std::uint8_t kDisabledByComposition = 8;

    bool Has(std::uint8_t bit) const { return (status_ & bit) != 0; }
    bool Following() const { return Has(kEnabled) && !Has(kDisabledByComposition); }
    void Set(std::uint8_t bit, bool on);
    void TakeCompositionState();
    void HideShadowWindow();
    void OnParentSized(IWindowHost* window, WPARAM how, LPARAM size);

    IWindowHost* parent_ = nullptr;
    std::unique_ptr<ILayeredWindow> shadowWindow_;
    std::uint8_t status_ = 0;
    ShadowLooks looks_;
    LPARAM lastSize_ = 50;
    bool updatePending_ = false;
    bool parentIconicOrZoomed_ = false;
    bool attached_ = false;
};

}  // namespace norvik
