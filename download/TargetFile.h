#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "download/DownloadImage.h"
#include "platform/files/UniqueFd.h"

namespace norvik {

// The file a download writes, mapped whole: the mapping is the download's image, whose block
// digests decide what is fetched again, so memory does not grow with the file. What an earlier
// run left of the file counts block by block, when it is the setup's own. Not thread-safe: every
// call is made under the download lock.
class TargetFile {
  public:
    // Keeps an earlier run's partial file for KeepMatchingBlocks when it is the setup's own (a
    // regular file, never a link, owned by the user the download runs as), then opens path for
    // writing as a new file of the setup's own (WriteMode::TruncateOwned); 0 or the errno value of
    // the failure.
    int Open(const std::string& path);
    // Makes the open file size bytes long with its space reserved, so that no write into the
    // mapping can meet a full disk; 0 or the errno value of the failure.
    int Reserve(std::uint32_t size);
    // Maps the first size bytes of the open file as the image; false when they cannot be mapped.
    bool MapImage(std::uint32_t size) { return fd_.IsOpen() && image_.Map(fd_.Get(), size); }
    // Copies into the image every block of the partial file Open kept whose digest is its block
    // digest (element k for 1 MiB block k), marking it complete and digested, then lets the
    // partial file go. The blocks kept; -1 when there was no partial file of the setup's own.
    int KeepMatchingBlocks(const std::vector<std::string>& blockDigests);
    // The open file's descriptor, for the log; 0 when none is open.
    int Descriptor() const { return fd_.IsOpen() ? fd_.Get() : 0; }
    DownloadImage& Image() { return image_; }
    // Unmaps the image and closes the file (logged).
    void Close();

  private:
    UniqueFd fd_;
    UniqueFd partial_;
    DownloadImage image_;
};

}  // namespace norvik
