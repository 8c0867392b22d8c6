#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/DesktopUser.h"
#include "platform/files/PathWalk.h"
#include "platform/files/UniqueFd.h"

namespace norvik {

// Every file the setup opens goes through these calls. Not run as root, they open the path as
// the process always did (close-on-exec, regular files only). Run as root, a path whose folders
// only root controls is walked folder by folder and its last component is never a link; a path
// someone else controls (the desktop user's home above all) is worked on with the desktop user's
// rights, so a planted link or file leads nowhere the user could not go already, and whatever is
// made there belongs to the user. See PathWalk.h.

enum class WriteMode {
    Truncate,  // "w": an existing regular file is emptied, a missing one made new
    Append,    // "a": writes go to the end; a missing file is made new
    // As Truncate, except in a place of the desktop user: there whatever has the name is replaced
    // by a new file of the setup's own, which the user can neither write nor keep open for writing.
    TruncateOwned,
};

struct OpenedFile {
    UniqueFd fd;
    int error = 0;  // errno value when fd is not open
    PathReach reach = PathReach::Plain;

    bool InDesktopUsersPlace() const { return reach == PathReach::AsDesktopUser; }
};

// A folder opened for work on its contents (listing, *at calls).
struct PlacedFolder {
    UniqueFd fd;
    std::optional<DesktopUser> actAs;  // run the *at calls under DesktopUserIdentity(actAs)
};

// Opens a regular file for writing (never a FIFO or device); permissions apply to a new file.
OpenedFile OpenForWriting(const std::string& path, WriteMode mode, mode_t permissions = 0666);
// The same as a buffered stream ("e": close-on-exec); null with errno set on failure.
std::FILE* OpenStreamForWriting(const std::string& path, WriteMode mode);
// Opens a regular file for reading; FIFOs and devices are refused without blocking.
OpenedFile OpenForReading(const std::string& path);
// Opens a file the setup wrote in the user's place (the install log, a crash dump) to send it
// away. Run as root: never through a link at its last component, and only when it belongs to the
// user the setup works for (the desktop user behind sudo or pkexec, else root). Not run as root,
// as OpenForReading.
OpenedFile OpenOwnFileForUpload(const std::string& path);
// The whole of a regular file of at most limit bytes; false for anything else.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& content);
// As ReadSmallFile for the kernel's own views (/proc, /sys), which nobody plants files in: read
// with the setup's own rights, as a user may be barred from other users' processes.
bool ReadKernelFile(const std::string& path, std::size_t limit, std::string& content);

// Makes the folder and every missing folder above it (0755). Returns 0, or the errno of making
// the last folder (EEXIST when it was there).
int MakeFolderTree(const std::string& path);
// Opens an existing folder, never through a link at its last component.
PlacedFolder OpenFolder(const std::string& path, int& error);
// Removes an empty folder (never a link's target). Returns 0 or an errno value.
int RemoveEmptyFolder(const std::string& path);

// Gives a file that a root-run setup made for itself in the desktop user's place to that user,
// through its descriptor. Does nothing in any other case.
void HandToDesktopUser(const OpenedFile& file);

}  // namespace norvik
