#pragma once

#include <string>
#include <vector>

#include "package/InstallList.h"
#include "package/InstallRemoval.h"

namespace norvik {

// Every file, link and folder under folder (never following a link), each folder before what it
// holds, names in byte order.
std::vector<ListedEntry> ListFolderTree(const std::string& folder);

// How the staged files replaced an earlier install.
struct ReplacementOutcome {
    bool replaced = false;
    std::string problem;  // why nothing was replaced, when not replaced
    ListState earlierList = ListState::Missing;
    RemovalReport earlier;  // what went of the earlier install's own files
};

// Moves what an unpack staged into the program folder, each file by rename, and writes the list
// of what the install made (the staged entries, less folders that were there already and not the
// earlier install's; madeFolders, with those the earlier install made) beside them. What the
// earlier install's list names may be replaced, and what it names that the new install lacks goes
// afterwards; anything else already in the folder stays where it is. A name the new install needs
// that something not of the earlier install holds stops it before anything moves (problem names
// it). programFolder: resolved, only root controls it; staging: the staging folder beside it.
ReplacementOutcome ReplaceEarlierInstall(const std::string& staging,
                                         const std::string& programFolder,
                                         const std::vector<std::string>& madeFolders);

}  // namespace norvik
