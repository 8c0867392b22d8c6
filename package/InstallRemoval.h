#pragma once

#include <string>
#include <vector>

#include "package/InstallList.h"

namespace norvik {

// What a removal did, as whole paths.
struct RemovalReport {
    std::vector<std::string> removed;
    std::vector<std::string> keptFolders;  // still holding what the install did not make
    std::vector<std::string> failed;       // could not go: "<path>: <reason>"

    void Add(const RemovalReport& other);
};

// Removes, inside programFolder, exactly the entries named and nothing else: files and links
// first (a link as itself, never its target), then folders, deepest first, when empty. Each entry
// is reached from the program folder without following any link; one whose kind changed since
// stays (failed), one already gone is passed over. A programFolder that is empty, "/", relative
// or a link removes nothing (every entry failed).
RemovalReport RemoveListedEntries(const std::string& programFolder,
                                  const std::vector<ListedEntry>& entries);

// Undoes the install a list describes: RemoveListedEntries of all its entries, then the list
// itself when no entry failed, then the folders the install made (the program folder and those
// above it), innermost first, each when empty.
RemovalReport RemoveListedInstall(const InstallList& list);

}  // namespace norvik
