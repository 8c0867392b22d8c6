#pragma once

#include <string>

namespace norvik::testing {

// A fresh private folder under the system's temporary folder, deleted with everything in it.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

// Small file helpers for tests.
void WriteTextFile(const std::string& path, const std::string& content);
// `size` pseudo-random bytes, the same for the same size.
std::string PseudoRandomBytes(std::size_t size);
// A file of PseudoRandomBytes(size); returns its content.
std::string WritePseudoRandomFile(const std::string& path, std::size_t size);
std::string ReadTextFile(const std::string& path);
bool PathExists(const std::string& path);
void MakeFolders(const std::string& path);

}  // namespace norvik::testing
