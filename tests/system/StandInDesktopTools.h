#pragma once

#include <string>
#include <vector>

#include "system/DesktopTools.h"

namespace norvik::testing {

// Stand-ins for gio, update-desktop-database and xdg-desktop-menu that only note each call
// ("tool|uid|argument|…") in a file any user may write; in use while the object lives.
class StandInDesktopTools {
  public:
    // folder: a folder of the test's own; it is made traversable for the desktop user.
    explicit StandInDesktopTools(const std::string& folder);
    ~StandInDesktopTools();
    StandInDesktopTools(const StandInDesktopTools&) = delete;
    StandInDesktopTools& operator=(const StandInDesktopTools&) = delete;

    std::vector<std::string> Calls() const;

  private:
    DesktopTools previous_;
    std::string record_;
};

// Tools at paths where nothing is, for the rest of the object's life.
class MissingDesktopTools {
  public:
    MissingDesktopTools();
    ~MissingDesktopTools();
    MissingDesktopTools(const MissingDesktopTools&) = delete;
    MissingDesktopTools& operator=(const MissingDesktopTools&) = delete;

  private:
    DesktopTools previous_;
};

}  // namespace norvik::testing
