#pragma once

#include <string>

namespace norvik {

// Native (UTF-8) paths of the places the setup works in, without a trailing '/'.
// User places follow HOME and the XDG variables; when a root-run setup has a desktop user and
// HOME is root's own, they are that user's places instead, and a Documents or Desktop folder of
// the user's user-dirs.dirs that lies outside the home (as written or where it leads) gives way
// to the default one in the home.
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
