/*
 * Support for UI tests run without a screen: a headless window system, a dialog that routes mouse
 * messages to its hosted controls and logs the commands and timers it receives, and pixel probes.
 * TextInk draws black text on a white FilledPicture and measures the result with InkBounds, while
 * LineHeight only measures.
 */
#include "UiTestSupport.h"

#include <algorithm>
#include <chrono>

#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"

namespace norvik::testing {

HeadlessWindowSystem& InstallHeadlessWindows(int dpi) {
    auto system = std::make_unique<HeadlessWindowSystem>();
    system->SetDpi(dpi);
    // A window a test forgot to close ends quickly instead of holding the test up.
    system->SetIdleLimit(std::chrono::milliseconds(3000));
    // Take the reference before the move: moving the unique_ptr hands over ownership but leaves
    // the object at the same address, so the reference stays good while the installed system
    // lives.
    HeadlessWindowSystem& installed = *system;
    InstallWindowSystem(std::move(system));
    return installed;
}

TestDialog::TestDialog(int designWidth, int designHeight, int closeMask) {
    fixedSize_ = 1;
    designWidth_ = designWidth;
    designHeight_ = designHeight;
    closeMask_ = closeMask;
}

int TestDialog::OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE:
            controls_.RouteMouseMove(wParam, PointX(lParam), PointY(lParam));
            return 0;
        case WM_LBUTTONDOWN: {
            const int taken = controls_.RoutePress(PointX(lParam), PointY(lParam));
            if (taken != 0) {
                controls_.SetMouseDown(true);
            }
            return taken;
        }
        case WM_LBUTTONUP:
            return controls_.RouteRelease(PointX(lParam), PointY(lParam));
        case WM_TIMER:
            // wParam carries the timer id, and each WM_TIMER appends it, so tests see how often
            // and in what order timers fired.
            timers_.push_back(static_cast<int>(wParam));
            return 0;
        default:
            return 0;
    }
}

int TestDialog::OnCommand(WPARAM wParam, LPARAM) {
    // Only the low word, the command or control id, is kept, so the notification code in the high
    // word is dropped; every command reports handled.
    commands_.push_back(LOWORD(wParam));
    return 1;
}

void TestDialog::OnPaint() {
    int width = 0;
    int height = 0;
    GetClientSize(width, height);
    if (width <= 0 || height <= 0) {
        return;
    }
    PixelSurface frame(width, height);
    {
        DrawContext dc(frame);
        FillSolid(dc, {0, 0, width, height}, RGB(255, 255, 255));
        controls_.DrawAll(dc);
    }
    CopyToWindow(frame, {0, 0, width, height});
}

PixelRect InkBounds(const PixelSurface& picture, std::uint32_t background) {
    // Start inverted so the first ink pixel sets all four edges. Right and bottom are exclusive,
    // so one ink pixel at (3, 5) gives {3, 5, 4, 6}. With no ink the inverted start remains, and
    // the IsEmpty test turns it into a default rect.
    PixelRect bounds{picture.Width(), picture.Height(), 0, 0};
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.Pixel(x, y) != background) {
                bounds.left = std::min(bounds.left, x);
                bounds.top = std::min(bounds.top, y);
                bounds.right = std::max(bounds.right, x + 1);
                bounds.bottom = std::max(bounds.bottom, y + 1);
            }
        }
    }
    return bounds.IsEmpty() ? PixelRect{} : bounds;
}

// Counts x in [left, right), so left >= right gives 0; the caller keeps the range inside the
// picture.
int CountInRow(const PixelSurface& picture, int y, int left, int right, std::uint32_t pixel) {
    int count = 0;
    for (int x = left; x < right; ++x) {
        count += picture.Pixel(x, y) == pixel ? 1 : 0;
    }
    return count;
}

std::unique_ptr<PixelSurface> FilledPicture(int width, int height, std::uint32_t pixel) {
    auto picture = std::make_unique<PixelSurface>(width, height);
    const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, pixel);
    picture->SetPixels(pixels.data(), pixels.size());
    return picture;
}

int LineHeight(const TextFont& font) {
    auto probe = FilledPicture(10, 10, kWhite);
    DrawContext dc(*probe);
    PixelRect rect{0, 0, 100, 10};
    // DT_CALCRECT asks DrawText to measure rather than draw, so the small probe and the zero
    // colour do not affect the result.
    return dc.DrawText(L"Alpha", rect, DT_SINGLELINE | DT_CALCRECT, &font, 0);
}

PixelRect TextInk(int width, int height, const std::wstring& text, const PixelRect& area,
                  unsigned format, const TextFont& font) {
    auto picture = FilledPicture(width, height, kWhite);
    {
        DrawContext dc(*picture);
        PixelRect rect = area;
        dc.DrawText(text, rect, format, &font, RGB(0, 0, 0));
    }
    return InkBounds(*picture, kWhite);
}

}  // namespace norvik::testing
