#pragma once

namespace norvik {

// The files whose whole content the setup has checked (the downloaded setup file), remembered by
// identity (device, inode, size, change time), so that a later reader can tell that very file,
// unchanged, from one that was put in its place.
void RememberCheckedFile(int fd);
// True when fd is a remembered file, still as it was and writable by nobody but the setup.
bool IsCheckedFile(int fd);

}  // namespace norvik
