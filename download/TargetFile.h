#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "download/DownloadImage.h"

namespace norvik {

// The file a download writes and its memory image, whose block digests decide what is fetched
// again. Not thread-safe: every call is made under the download lock.
class TargetFile {
  public:
    // A zero-filled image of size bytes, replacing any earlier one; false when memory is short.
    bool AllocateImage(std::uint32_t size) { return image_.Allocate(size); }
    // Opens path for writing as a file of the setup's own (WriteMode::TruncateOwned); 0 or the
    // errno value of the failure.
    int Open(const std::string& path);
    // The open file's descriptor, for the log; 0 when none is open.
    int Descriptor() const { return file_ != nullptr ? fileno(file_) : 0; }
    // Writes n bytes at position into the file and the image (both clipped to the file's size);
    // the bytes that reached the file.
    std::size_t Write(const char* data, std::uint32_t n, std::uint32_t position);
    DownloadImage& Image() { return image_; }
    // Whether every write has reached the file whole.
    bool Complete() const { return !writeFailed_; }
    // Remembers the open file's content as checked (CheckedFiles.h), so the unpack takes it.
    void RememberChecked();
    // Closes the file (logged) and frees the image.
    void Close();

  private:
    std::FILE* file_ = nullptr;
    bool writeFailed_ = false;
    DownloadImage image_;
};

}  // namespace norvik
