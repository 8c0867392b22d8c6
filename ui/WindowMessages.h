#pragma once

#include <cstdint>

namespace norvik {

// The messages a dialog procedure receives, with the values its callers expect of them.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_ERASEBKGND = 0x0014;
inline constexpr unsigned WM_INITDIALOG = 0x0110;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;

// Command ids of the OK (Enter) and Cancel (Escape, close request) commands.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// wParam bit of a mouse message: the left button is down.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

constexpr int LOWORD(WPARAM value) {
    return static_cast<int>(value & 0xFFFF);
}

// A mouse message's point: x in the low word, y in the high word, each a signed 16-bit value.
constexpr LPARAM MakePointParam(int x, int y) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                               static_cast<std::uint32_t>(x & 0xFFFF));
}
constexpr int PointX(LPARAM value) {
    return static_cast<std::int16_t>(value & 0xFFFF);
}
constexpr int PointY(LPARAM value) {
    return static_cast<std::int16_t>((value >> 16) & 0xFFFF);
}

}  // namespace norvik
