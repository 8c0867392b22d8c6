#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/files/PathWalk.h"
#include "platform/files/UniqueFd.h"

namespace norvik {

// Every file the setup opens goes through these calls. Not run as root (the window side of a
// split, a plain user's start), they open the path as the process always did (close-on-exec,
// regular files only). Run as root (the root helper, a root login), a path whose folders only
// root controls is walked folder by folder and its last component is never a link; from a folder
// someone else controls on, no link is followed at all. See PathWalk.h.

enum class WriteMode {
    Truncate,  // "w": an existing regular file is emptied, a missing one made new
    Append,    // "a": writes go to the end; a missing file is made new
};

struct OpenedFile {
    UniqueFd fd;
    int error = 0;  // errno value when fd is not open
    PathReach reach = PathReach::Plain;
};

// A folder opened for work on its contents (listing, *at calls).
struct PlacedFolder {
    UniqueFd fd;
};

// Opens a regular file for writing (never a FIFO or device); permissions apply to a new file.
OpenedFile OpenForWriting(const std::string& path, WriteMode mode, mode_t permissions = 0666);
// The same as a buffered stream ("e": close-on-exec); null with errno set on failure.
std::FILE* OpenStreamForWriting(const std::string& path, WriteMode mode);
// Opens a regular file for reading; FIFOs and devices are refused without blocking.
OpenedFile OpenForReading(const std::string& path);
// Opens a file the setup wrote itself (the install log, a crash dump) to send it away. Run as
// root: never through a link at its last component, and only when it is root's own. Not run as
// root, as OpenForReading.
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

}  // namespace norvik
