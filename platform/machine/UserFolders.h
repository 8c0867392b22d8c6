#pragma once

#include <string>

namespace norvik {

// Native (UTF-8) paths of the places the setup works in, without a trailing '/'.
// User places follow HOME and the XDG variables of the process, which is the desktop user's own
// (the window side of a split gets them from the user's account, never from root's environment).
std::string HomeFolder();
std::string ConfigHomeFolder();  // roaming application data
std::string DataHomeFolder();
std::string DocumentsFolder();
std::string DesktopFolder();
std::string TempFolder();
std::string UserApplicationsFolder();  // the user's Start-menu programs

// Machine-wide places sit under the system root: NORVIK_SYSTEM_ROOT, '/' when unset.
std::string SystemRoot();
std::string UnderSystemRoot(const std::string& absolutePath);
std::string ProgramFilesFolder();
std::string AllUsersApplicationsFolder();

}  // namespace norvik
