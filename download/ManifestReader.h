#pragma once

#include <cstddef>
#include <string>

#include "download/DownloadCfg.h"
#include "download/DownloadTypes.h"
#include "download/IXMLParse.h"

namespace norvik {

// Largest manifest read; one listing ten mirrors and the digests of a 2 GiB file is ~70 KiB.
inline constexpr std::size_t kMaxManifestBytes = 1048576;

// Reads a parsed manifest into manifest (size, mirrors, digests; the target path is left as it
// is): NoError, or the code of the first problem in the order the keys are read.
DownloadErrorCode ReadManifest(const IXMLParse& parser, DownloadCfg& manifest);

// Parses manifest text (ending at its first zero byte or at length) and reads it, without
// touching the disk or the network: NoError, ConfigLoadError for a text over kMaxManifestBytes,
// nested too deeply or not well-formed XML, else ReadManifest's code.
DownloadErrorCode ParseManifest(const char* data, std::size_t length, DownloadCfg& manifest);

// Parses manifest text into parser: ConfigLoadError as ParseManifest, else NoError.
DownloadErrorCode ParseManifestText(const char* data, std::size_t length, IXMLParse& parser);

// Reads a manifest file whole into text; false when it is missing, unreadable or larger than
// kMaxManifestBytes.
bool ReadManifestFile(const std::wstring& path, std::string& text);

}  // namespace norvik
