#pragma once

#include <cstdint>

namespace norvik {

// The messages a dialog procedure receives, with the values its callers expect of them.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_MOVE = 0x0003;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_ERASEBKGND = 0x0014;
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned WM_NCDESTROY = 0x0082;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_INITDIALOG = 0x0110;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_EXITSIZEMOVE = 0x0232;
inline constexpr unsigned WM_DWMCOMPOSITIONCHANGED = 0x031E;

// wParam of WM_SIZE.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Command ids of the OK (Enter) and Cancel (Escape, close request) commands.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// wParam of WM_KEYDOWN: the keys a dialog answers.
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
// lParam of WM_KEYDOWN: the key came with Shift held.
inline constexpr LPARAM kKeyWithShift = 1;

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

// WM_SIZE's lParam: the width in the low word, the height in the high word.
constexpr LPARAM MakeSizeParam(int width, int height) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(height & 0xFFFF) << 16) |
                               static_cast<std::uint32_t>(width & 0xFFFF));
}
constexpr int SizeWidth(LPARAM value) {
    return static_cast<int>(value & 0xFFFF);
}
constexpr int SizeHeight(LPARAM value) {
    return static_cast<int>((value >> 16) & 0xFFFF);
}

}  // namespace norvik
