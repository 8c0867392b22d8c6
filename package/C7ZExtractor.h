#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "package/I7zFileInfoCallback.h"

namespace norvik {

// Names of the temporary copy of the archive inside a run folder.
inline constexpr char kArchiveFolderName[] = "quillix_7z/";
inline constexpr char kArchiveFileName[] = "Qix7ZFile.7z";

// Writes an archive to a private temporary run folder (a new folder with a random name, 0700),
// extracts it with the 7-Zip console into a folder, and cleans up; after a failure the whole run
// folder goes. An archive in a file that the console can read where it lies is not copied.
class C7ZExtractor {
  public:
    // The sink receives the engine's events and the driver's own failure (263).
    void SetSink(I7zFileInfoCallback* sink) { sink_ = sink; }

    // Extracts size bytes of a 7z archive into outputFolder; a non-empty password is handed to
    // the engine. Returns 1 on success; 0 on failure with errorText set (left empty when data or
    // outputFolder is null). With removeTempFolder the run folder goes after a success.
    int ExtractBuffer(const unsigned char* data, std::int32_t size, const char* outputFolder,
                      const char* password, std::string& errorText, bool removeTempFolder);
    // As ExtractBuffer, for the size bytes at offset of an open file. When the copy would go
    // after the run anyway (removeTempFolder) and the console in use reads archives in place
    // (SevenZipReadsInPlace, IsArchiveReadableInPlace), it reads the file itself, through this
    // process's descriptor; otherwise the kernel copies the region into the temporary archive
    // without passing it through this process's memory.
    int ExtractFileRegion(int fd, std::int64_t offset, std::int32_t size, const char* outputFolder,
                          const char* password, std::string& errorText, bool removeTempFolder);

  private:
    using ArchiveWriter = std::function<bool(int archiveFd)>;

    int Extract(const ArchiveWriter& writeArchive, const char* outputFolder, const char* password,
                std::string& errorText, bool removeTempFolder);
    // inPlace: the archive is a 7z archive somewhere inside the file at archivePath.
    bool RunEngine(const std::string& archivePath, const char* outputFolder, const char* password,
                   bool inPlace);
    void Fail(std::int32_t code);

    I7zFileInfoCallback* sink_ = nullptr;
};

}  // namespace norvik
