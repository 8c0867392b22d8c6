#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"
#include "tests/support/HeadlessWindowHost.h"
#include "tests/support/HeadlessWindowSystem.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CommonDlg.h"
#include "ui/HostedControls.h"

namespace norvik::testing {

// The white of pictures tests draw into, and the skinned message box's title and bottom bands.
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;
inline constexpr std::uint32_t kTitleBand = 0x004A47B5;
inline constexpr std::uint32_t kBottomBand = 0x00F7FBFD;

// Installs a headless window system as the process's one (each test is its own process).
HeadlessWindowSystem& InstallHeadlessWindows(int dpi = 96);

// A dialog for tests: a design size, a close mask, hosted controls routed as the setup window
// routes them, and a record of every command that reached OnCommand.
class TestDialog : public CommonDlg {
  public:
    TestDialog(int designWidth, int designHeight, int closeMask);

    int OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;

    HostedControls& Controls() { return controls_; }
    const std::vector<int>& Commands() const { return commands_; }
    const std::vector<int>& Timers() const { return timers_; }

  private:
    HostedControls controls_;
    std::vector<int> commands_;
    std::vector<int> timers_;
};

// The smallest rectangle holding every pixel that differs from background; empty when none.
PixelRect InkBounds(const PixelSurface& picture, std::uint32_t background);
// The number of pixels of the colour in row y between x = left and right (exclusive).
int CountInRow(const PixelSurface& picture, int y, int left, int right, std::uint32_t pixel);
// A picture of the size filled with one pixel value.
std::unique_ptr<PixelSurface> FilledPicture(int width, int height, std::uint32_t pixel);
// The height of one line of text ("Alpha") in the font.
int LineHeight(const TextFont& font);
// InkBounds of the text drawn in black in area with the DT_ format, on a white picture of
// width × height.
PixelRect TextInk(int width, int height, const std::wstring& text, const PixelRect& area,
                  unsigned format, const TextFont& font);

}  // namespace norvik::testing
