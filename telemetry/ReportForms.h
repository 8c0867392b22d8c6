#pragma once

#include <string>

namespace norvik {

// Multipart POST of the statistics report; response receives the body. libcurl's result.
int PostStatisticsForm(const std::string& url, const std::string& jsonData,
                       const std::string& appId, std::string& response);

// Multipart upload of a crash report; the dump and the log are attached by file name when they
// exist. response receives the body. libcurl's result.
int UploadCrashForm(const std::string& url, const std::string& jsonData, const std::string& appId,
                    const std::string& appVersion, const std::string& dumpPath,
                    const std::string& logPath, std::string& response);

}  // namespace norvik
