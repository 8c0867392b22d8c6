#pragma once

#include <memory>

#include "platform/window/WindowHost.h"
#include "ui/CommonDlg.h"

namespace norvik {

// A dialog template: its id, its size in dialog units of the font "MS Shell Dlg" 8, and whether
// it has a caption (a frame of the window manager's).
struct DialogTemplate {
    int id;
    int widthUnits;
    int heightUnits;
    bool captioned = false;
};

inline constexpr DialogTemplate kSetupDialogTemplate{130, 414, 230};
inline constexpr DialogTemplate kMessageBoxTemplate{173, 311, 177};
inline constexpr DialogTemplate kInfoViewTemplate{189, 803, 410, true};

// Dialog units of the template font in pixels at dpi (a unit is a quarter of the font's average
// character width across, an eighth of its height down).
int DialogUnitsToPixels(int units, bool across, int dpi);

// Makes the dialog's window from the template over parent, sends it WM_CREATE and
// WM_INITDIALOG, shows it and runs it modally until EndDialog; returns that result, or −1 when
// no window can be made. Called from another thread, the dialog runs on the UI thread while the
// caller waits (the UI thread must be running a loop).
int DialogBoxModal(CommonDlg& dialog, IWindowHost* parent, const DialogTemplate& dialogTemplate);

// A modeless dialog's window and the routing of its events; destroying it destroys the window
// (the dialog gets WM_DESTROY and WM_NCDESTROY first).
class ModelessDialog {
  public:
    virtual ~ModelessDialog() = default;
    virtual IWindowHost* Window() const = 0;
};

// Makes the dialog's window from the template without an owner's modal loop, sends it WM_CREATE
// and WM_INITDIALOG and returns it hidden (the caller places and shows it); null when no window
// can be made. UI thread.
std::unique_ptr<ModelessDialog> CreateDialogModeless(CommonDlg& dialog, IWindowHost* parent,
                                                     const DialogTemplate& dialogTemplate);

}  // namespace norvik
