#pragma once

#include <cstdint>
#include <string>

#include "platform/StatusCodes.h"

namespace norvik {

// Where a shortcut goes; a value without a name here means the desktop.
enum class ShortcutLocation : std::int32_t {
    UserPrograms = 2,      // the user's applications folder
    AllUsersPrograms = 3,  // the all-users applications folder
    Desktop = 4,           // the user's desktop folder
};

// The folder of a location: the XDG desktop folder, the user's or the all-users applications
// folder.
std::string ShortcutLocationFolder(ShortcutLocation location);

// Makes the shortcut name + ".desktop" in the location's folder, inside subFolder when given
// (made as needed). The applications folders are made when missing; a missing desktop folder
// fails. folderOrWorkDir becomes the working folder. S_OK when the entry was written; E_POINTER
// without target or name; E_FAIL otherwise.
HRESULT CreateShortcut(const wchar_t* target, const wchar_t* folderOrWorkDir, const wchar_t* name,
                       ShortcutLocation location, const wchar_t* subFolder,
                       const wchar_t* description, const wchar_t* iconPath,
                       const wchar_t* arguments);

// Writes the desktop entry folder/name.desktop: an application entry that starts target with the
// arguments (split on blanks) in workDir, or a link entry when target is a web address. Without
// iconPath, the icon is the target's own icon file beside it (its name with ".png" or ".svg" in
// place of ".exe") when it has one. An entry in the desktop folder is made executable and marked
// trusted for the desktop. The hot key and show command have no counterpart in a desktop entry.
// False when an argument is missing, a text cannot be written as a desktop entry, or the file
// cannot be written.
bool CreateLink(const wchar_t* target, const wchar_t* folder, const wchar_t* name,
                const wchar_t* workDir, std::uint16_t hotkey, const wchar_t* description,
                const wchar_t* iconPath, const wchar_t* arguments, int showCmd);

}  // namespace norvik
