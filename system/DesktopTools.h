#pragma once

#include <string>
#include <vector>

namespace norvik {

// The desktop's own programs that the shortcuts and the icon refresh use when a machine has them
// (Debian's libglib2.0-bin, desktop-file-utils and xdg-utils), by absolute path.
struct DesktopTools {
    std::string gio = "/usr/bin/gio";
    std::string updateDesktopDatabase = "/usr/bin/update-desktop-database";
    std::string xdgDesktopMenu = "/usr/bin/xdg-desktop-menu";
};

// The tools in use: the machine's, unless UseDesktopTools replaced them.
DesktopTools GetDesktopTools();
// Replaces the tools for the rest of the process (tests point them at stand-ins).
void UseDesktopTools(const DesktopTools& tools);

// Runs a tool and waits for it (10 s at most), with the setup's own rights. A missing or failing
// tool is no failure of the caller: the result is only whether it ran to a zero exit code.
bool RunDesktopTool(const std::string& tool, const std::vector<std::string>& arguments);

}  // namespace norvik
