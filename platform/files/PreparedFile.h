#pragma once

#include <string>

namespace norvik {

// A file the setup may have to write where nothing may be looked up or allocated (a crash
// handler). Its folder is reached beforehand, as every file's is (FileAccess.h), and kept open;
// the file itself is made later with system calls only.
class PreparedFile {
  public:
    PreparedFile() = default;
    ~PreparedFile();
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;

    // Reaches the folder of path now. False when it cannot be reached.
    bool Prepare(const std::string& path);
    // Async-signal-safe. Replaces whatever has the name in the folder (an old file, a planted
    // link) by a new file of mode 0600, the process's own, and gives its descriptor, -1 on
    // failure.
    int Create() const;

  private:
    int folder_ = -1;
    char name_[256] = {};
};

}  // namespace norvik
