#pragma once

#include <cstddef>
#include <string>

namespace norvik::fuzzing {

// A private folder for a fuzz target's files, in memory (/dev/shm) where the machine has it, so
// that writing an input costs no disk; removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

// Replaces the file with exactly these bytes.
void WriteBytes(const std::string& path, const void* bytes, std::size_t size);

}  // namespace norvik::fuzzing
