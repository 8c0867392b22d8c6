#pragma once

#include <string>

namespace norvik {

// Whether folder is "/", a home folder or a folder that holds one: the home of any account in the
// password database, HOME's and the desktop user's. Links are resolved on both sides; a folder
// that does not exist is none of these. No such folder may become a program folder: an
// uninstaller or a reinstall working there would work among people's files.
bool IsRootOrHomeOrAboveAHome(const std::string& folder);

}  // namespace norvik
