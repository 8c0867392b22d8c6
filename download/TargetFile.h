#pragma once

#include <cstdint>
#include <string>

#include "download/DownloadImage.h"
#include "platform/files/UniqueFd.h"

namespace norvik {

// The file a download writes, mapped whole: the mapping is the download's image, whose block
// digests decide what is fetched again, so memory does not grow with the file. Not thread-safe:
// every call is made under the download lock.
class TargetFile {
  public:
    // Opens path for writing as a file of the setup's own (WriteMode::TruncateOwned); 0 or the
    // errno value of the failure.
    int Open(const std::string& path);
    // Makes the open file size bytes long with its space reserved, so that no write into the
    // mapping can meet a full disk; 0 or the errno value of the failure.
    int Reserve(std::uint32_t size);
    // Maps the first size bytes of the open file as the image; false when they cannot be mapped.
    bool MapImage(std::uint32_t size) { return fd_.IsOpen() && image_.Map(fd_.Get(), size); }
    // The open file's descriptor, for the log; 0 when none is open.
    int Descriptor() const { return fd_.IsOpen() ? fd_.Get() : 0; }
    DownloadImage& Image() { return image_; }
    // Unmaps the image, remembers the file's content as checked (CheckedFiles.h), so that the
    // unpack takes exactly these bytes, and closes it (logged).
    void CloseChecked();
    // Unmaps the image and closes the file (logged).
    void Close();

  private:
    UniqueFd fd_;
    DownloadImage image_;
};

}  // namespace norvik
