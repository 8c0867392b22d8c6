#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window/PixelRect.h"

namespace norvik {

// What a control drawn into a window's picture is to a screen reader.
enum class AccessibleRole { PushButton, CheckBox, Link, Label, ProgressBar };

// One control a window draws itself, as assistive technology is to see it: its kind, the text it
// shows, where it is and what state it is in.
struct AccessibleItem {
    // Tells the item from the window's others; a pressable item's key is its command id.
    int key = 0;
    AccessibleRole role = AccessibleRole::Label;
    std::wstring name;
    PixelRect rect;  // client pixels
    bool sensitive = true;
    bool checked = false;
    bool focusable = false;  // on the keyboard's way through the window
    bool focused = false;
    bool pressable = false;  // has a default action, which reports the key as a command
    bool live = false;       // a change of its name or value is announced
    int value = 0;           // a progress bar's percentage, 0 to 100

    bool operator==(const AccessibleItem& other) const {
        return key == other.key && role == other.role && name == other.name &&
               rect.left == other.rect.left && rect.top == other.rect.top &&
               rect.right == other.rect.right && rect.bottom == other.rect.bottom &&
               sensitive == other.sensitive && checked == other.checked &&
               focusable == other.focusable && focused == other.focused &&
               pressable == other.pressable && live == other.live && value == other.value;
    }
};

// Puts items in reading order: top to bottom, and left to right along a line.
inline void SortInReadingOrder(std::vector<AccessibleItem>& items) {
    std::stable_sort(
        items.begin(), items.end(), [](const AccessibleItem& a, const AccessibleItem& b) {
            return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
        });
}

}  // namespace norvik
