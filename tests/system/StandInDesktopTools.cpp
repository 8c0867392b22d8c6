/*
 * Swaps the desktop tool paths for shell scripts that append one line per call to a shared record
 * file, and restores the previous tool set on destruction. MissingDesktopTools instead points
 * every tool at a path where nothing exists. Calls reads the record back one line per call.
 */
#include "tests/system/StandInDesktopTools.h"

#include <sys/stat.h>

#include <fstream>

#include "tests/support/TemporaryFolder.h"

namespace norvik::testing {
namespace {

std::string WriteStandIn(const std::string& folder, const std::string& name,
                         const std::string& record) {
    const std::string path = folder + "/" + name;
    // Each line holds the tool name, the caller's user id and each argument, separated by '|'.
    // Appending keeps calls from several processes in the order they ran.
    WriteTextFile(path, "#!/bin/sh\n{ printf '%s|%s' " + name +
                            " \"$(id -u)\"; for a in \"$@\"; do printf '|%s' \"$a\"; done; "
                            "echo; } >> '" +
                            record + "'\n");
    chmod(path.c_str(), 0755);
    return path;
}

}  // namespace

StandInDesktopTools::StandInDesktopTools(const std::string& folder)
    : previous_(GetDesktopTools()), record_(folder + "/tools/calls") {
    const std::string tools = folder + "/tools";
    MakeFolders(tools);
    // These permissions let a process running as another user, such as the desktop user, reach the
    // tools and write the record.
    chmod(folder.c_str(), 0755);
    chmod(tools.c_str(), 0777);
    DesktopTools standIns;
    standIns.gio = WriteStandIn(tools, "gio", record_);
    standIns.updateDesktopDatabase = WriteStandIn(tools, "update-desktop-database", record_);
    standIns.xdgDesktopMenu = WriteStandIn(tools, "xdg-desktop-menu", record_);
    UseDesktopTools(standIns);
}

StandInDesktopTools::~StandInDesktopTools() {
    UseDesktopTools(previous_);
}

std::vector<std::string> StandInDesktopTools::Calls() const {
    std::vector<std::string> calls;
    std::ifstream file(record_);
    // If no tool has run yet there is no record file, and the list comes back empty.
    for (std::string line; std::getline(file, line);) {
        calls.push_back(line);
    }
    return calls;
}

MissingDesktopTools::MissingDesktopTools() : previous_(GetDesktopTools()) {
    UseDesktopTools({"/nonexistent/gio", "/nonexistent/update-desktop-database",
                     "/nonexistent/xdg-desktop-menu"});
}

MissingDesktopTools::~MissingDesktopTools() {
    UseDesktopTools(previous_);
}

}  // namespace norvik::testing
