/*
 * Opens the named X display, copies the top-left area of its root window into a PixelSurface row
 * by row, and closes the display whether or not the read worked.
 */
#include "tests/support/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace norvik::testing {

std::unique_ptr<PixelSurface> CaptureScreen(const std::string& displayName, int width, int height) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        return nullptr;
    }
    // A null image leaves picture null, so the caller gets null while the display is still closed
    // below.
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::unique_ptr<PixelSurface> picture;
    if (image != nullptr) {
        std::vector<std::uint32_t> pixels;
        // Multiplying in size_t keeps the count from overflowing int; 640 × 480 reserves 307200
        // entries.
        pixels.reserve(static_cast<std::size_t>(width) * height);
        // A 24-bit TrueColor screen keeps red, green and blue where 0x00RRGGBB has them.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Masking drops any bits above the low 24.
                pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0x00FFFFFF);
            }
        }
        picture = std::make_unique<PixelSurface>(width, height);
        picture->SetPixels(pixels.data(), pixels.size());
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return picture;
}

}  // namespace norvik::testing
