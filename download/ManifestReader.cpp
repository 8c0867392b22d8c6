/*
 * Turns manifest text into a DownloadCfg. ParseManifestText loads the text into an XML parser.
 * ReadManifest then reads version, size, mirrors and digests in that order and stops at the first
 * missing or bad value. ParseManifest chains the two with a concrete XMLParse, and
 * ReadManifestFile only reads the file into memory.
 */
#include "download/ManifestReader.h"

#include <cstring>

#include "download/XMLParse.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"

namespace norvik {

DownloadErrorCode ReadManifest(const IXMLParse& parser, DownloadCfg& manifest) {
    int version = 0;
    if (!parser.GetInt(kManifestVersionKey, version)) {
        return ConfigLoadVersionError;
    }
    // A manifest in a newer format than this code knows asks for a newer downloader; older or
    // equal versions are read.
    if (version > kManifestFormatVersion) {
        return NeedUpdateDownload;
    }
    // A negative length is no file length either.
    if (!parser.GetInt(kManifestSizeKey, manifest.size) || manifest.size < 0) {
        return ConfigLoadFileSizeError;
    }
    int urlCount = 0;
    if (!parser.GetInt(kManifestUrlCountKey, urlCount)) {
        return ConfigLoadUrlSizeError;
    }
    // Mirrors beyond kMaxManifestMirrors are ignored without error, and a zero or negative count
    // reads none. Only the slots read here are marked valid.
    for (int i = 0; i < urlCount && i < static_cast<int>(kMaxManifestMirrors); ++i) {
        UrlCfg& mirror = manifest.mirrors[i];
        if (!parser.GetString(ManifestItemKey("url", i), mirror.url) ||
            mirror.url.size() > kMaxUrlChars) {
            return ConfigLoadUrlError;
        }
        mirror.valid = true;
    }
    int hashCount = 0;
    if (!parser.GetInt(kManifestHashCountKey, hashCount)) {
        return ConfigLoadHashSizeError;
    }
    for (int j = 0; j < hashCount; ++j) {
        std::string digest;
        if (!parser.GetString(ManifestItemKey("hash", j), digest)) {
            return ConfigLoadHashError;
        }
        // Hash 0 is the whole-file digest; the rest are appended in order as block digests. A
        // count of zero leaves both untouched.
        if (j == 0) {
            manifest.wholeFileDigest = digest;
        } else {
            manifest.blockDigests.push_back(digest);
        }
    }
    return NoError;
}

DownloadErrorCode ParseManifestText(const char* data, std::size_t length, IXMLParse& parser) {
    if (data == nullptr || strnlen(data, length) > kMaxManifestBytes ||
        !parser.LoadFromString(data, length)) {
        return ConfigLoadError;
    }
    return NoError;
}

DownloadErrorCode ParseManifest(const char* data, std::size_t length, DownloadCfg& manifest) {
    XMLParse parser;
    const DownloadErrorCode parsed = ParseManifestText(data, length, parser);
    return parsed != NoError ? parsed : ReadManifest(parser, manifest);
}

bool ReadManifestFile(const std::wstring& path, std::string& text) {
    return ReadSmallFile(ToNarrow(path), kMaxManifestBytes, text);
}

}  // namespace norvik
