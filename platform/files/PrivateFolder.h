#pragma once

#include <string>

namespace norvik {

// Makes a new folder (0700) with a random name of 16 hexadecimal digits in parent and returns
// its path with a trailing '/'. A name that is taken (a planted folder or link) is never used;
// after 100 taken names it gives up. Run as root, parent must be a folder only root controls.
// Empty with error set when no folder was made.
std::string MakePrivateFolder(const std::string& parent, int& error);

}  // namespace norvik
