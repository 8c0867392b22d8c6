#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace norvik {

// The list of what an install made, beside the uninstaller in the program folder.
inline constexpr char kInstallListName[] = "uninstall.list";

enum class ListedKind : char { Folder = 'd', File = 'f', Link = 'l' };

// The kind a file mode stands for: a folder, a link, or a file (anything else).
ListedKind KindOfMode(mode_t mode);

// One file, link or folder an install made, named inside its program folder.
struct ListedEntry {
    ListedKind kind = ListedKind::File;
    std::string path;  // '/' between names; never empty, absolute, "." or ".."

    bool operator==(const ListedEntry& other) const {
        return kind == other.kind && path == other.path;
    }
};

// What an install made: every entry it put into its program folder, and which folders (the
// program folder and those above it) it made itself.
struct InstallList {
    std::string programFolder;             // absolute, resolved, never "/"
    std::vector<std::string> madeFolders;  // the program folder or folders above it
    std::vector<ListedEntry> entries;      // each folder before what it holds
};

enum class ListState {
    Sound,         // read whole, and only root (not run as root: the process's user) can change it
    Missing,       // there is no list
    Damaged,       // cut short, changed, or not a list at all
    OpenToOthers,  // the list or its folder could be changed by someone else
    OtherFolder,   // a list of an install in another folder
};

// The list as text: a header line, the program folder, the made folders, one line per entry, and
// a last line with the number of entries and the MD5 of everything before it. '%' and control
// characters in names are written as %XX.
std::string FormatInstallList(const InstallList& list);
// Reads what FormatInstallList wrote; false when anything does not hold (header, a line, a name,
// the count or the digest), so that a list cut short or changed is never taken for a shorter one.
bool ParseInstallList(const std::string& text, InstallList& list);

// Reads the list in programFolder, which must be the folder the list names. Only a Sound list
// fills list.
ListState ReadInstallList(const std::string& programFolder, InstallList& list);
// Writes the list into folder, whole or not at all (a new file, 0644, renamed into place); false
// when it could not.
bool WriteInstallList(const InstallList& list, const std::string& folder);
// A sentence on why a list that is not Sound cannot be used.
const char* DescribeListState(ListState state);

}  // namespace norvik
