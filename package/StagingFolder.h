#pragma once

#include <string>

namespace norvik {

// Where an unpack puts the product's files before they replace what the program folder holds: a
// new folder (0700, ".<program folder's name>.staging-<16 random hex digits>") beside the program
// folder, on its file system so that every file moves in by rename; inside the program folder
// when that is a file system of its own. Removed with whatever is still in it when the object
// ends, read-only files and folders included.
class StagingFolder {
  public:
    // programFolder: an existing folder that only root controls (when run as root).
    explicit StagingFolder(const std::string& programFolder);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // False when no folder could be made.
    bool Ready() const { return !path_.empty(); }
    // The folder's whole path, without a trailing '/'.
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace norvik
