#pragma once

#include <cstdint>
#include <string>

#include "package/I7zFileInfoCallback.h"

namespace norvik {

// Names of the temporary copy of the archive inside a run folder.
inline constexpr char kArchiveFolderName[] = "quillix_7z/";
inline constexpr char kArchiveFileName[] = "Qix7ZFile.7z";

// Writes an archive held in memory to a private temporary run folder, extracts it with the
// 7-Zip console into a folder, and cleans up.
class C7ZExtractor {
  public:
    // The sink receives the engine's events and the driver's own failure (263).
    void SetSink(I7zFileInfoCallback* sink) { sink_ = sink; }

    // Extracts size bytes of a 7z archive into outputFolder; a non-empty password is handed to
    // the engine. Returns 1 on success; 0 on failure with errorText set (left empty when data or
    // outputFolder is null). With removeTempFolder the run folder goes after a success.
    int ExtractBuffer(const unsigned char* data, std::int32_t size, const char* outputFolder,
                      const char* password, std::string& errorText, bool removeTempFolder);

  private:
    bool RunEngine(const std::string& archivePath, const char* outputFolder, const char* password);
    void Fail(std::int32_t code);

    I7zFileInfoCallback* sink_ = nullptr;
};

}  // namespace norvik
