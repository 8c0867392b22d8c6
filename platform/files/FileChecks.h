#pragma once

#include <cstddef>
#include <string>

namespace norvik {

// True when anything (file, folder, device) stands at the path.
bool FileExists(const std::string& path);

// True when a folder (or a link to one) stands at the path.
bool IsDirectory(const std::string& path);
// True only for a regular file: a folder or a FIFO would block or fail whoever reads it.
bool IsRegularFile(const std::string& path);

// Writes all of the buffer, going on after interrupted writes; false on any failure.
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace norvik
