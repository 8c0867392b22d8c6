/*
 * Produces the manifest that ManifestReader reads. DigestFile reads the setup file once in blocks,
 * hashing each block on its own and all of them together. WriteDownloadManifest writes size, file
 * name, version, mirror URLs and digests through an XMLParse and saves only when every write
 * succeeded.
 */
#include "download/ManifestWriter.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

#include "download/DownloadCfg.h"
#include "download/Md5.h"
#include "download/UrlCfg.h"
#include "download/XMLParse.h"
#include "platform/TextCodec.h"

namespace norvik {
namespace {

struct FileDigests {
    std::uint64_t size = 0;
    std::string wholeFile;
    std::vector<std::string> blocks;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool DigestFile(const std::wstring& path, FileDigests& digests) {
    // The e in the mode is glibc's close-on-exec flag; the deleter closes the file on every
    // return.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(ToNarrow(path).c_str(), "rbe"));
    if (!file) {
        return false;
    }
    Md5Context whole;
    Md5Init(whole);
    std::vector<std::uint8_t> block(kManifestBlockSize);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
        // Each block gets its own MD5 and also feeds the whole-file MD5. An empty file gives no
        // blocks and the MD5 of zero bytes.
        if (got > 0) {
            Md5Update(whole, block.data(), got);
            digests.blocks.push_back(Md5UpperHex(Md5OfBuffer(block.data(), got)));
            digests.size += got;
        }
        // A short read ends the loop; when the size is an exact multiple of the block size, one
        // more read returns 0 first. ferror then tells a read error apart from end of file.
        if (got < block.size()) {
            break;
        }
    }
    if (std::ferror(file.get()) != 0) {
        return false;
    }
    Md5Digest digest;
    Md5Final(whole, digest);
    digests.wholeFile = Md5UpperHex(digest);
    return true;
}

std::string FileName(const std::wstring& path) {
    const std::string narrow = ToNarrow(path);
    const std::size_t slash = narrow.rfind('/');
    // Gives the part after the last '/', or the whole path when there is none.
    return slash == std::string::npos ? narrow : narrow.substr(slash + 1);
}

}  // namespace

bool WriteDownloadManifest(const std::wstring& setupFile,
                           const std::vector<std::string>& mirrorUrls,
                           const std::wstring& manifestPath) {
    for (const std::string& url : mirrorUrls) {
        if (url.size() > kMaxUrlChars) {
            return false;
        }
    }
    FileDigests digests;
    if (!DigestFile(setupFile, digests) ||
        digests.size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }

    XMLParse manifest;
    bool written = manifest.SetInt(kManifestSizeKey, static_cast<int>(digests.size)) &&
                   manifest.SetString(kManifestNameKey, FileName(setupFile)) &&
                   manifest.SetInt(kManifestVersionKey, kManifestFormatVersion) &&
                   manifest.SetInt(kManifestUrlCountKey, static_cast<int>(mirrorUrls.size()));
    for (std::size_t i = 0; written && i < mirrorUrls.size(); ++i) {
        written = manifest.SetString(ManifestItemKey("url", i), mirrorUrls[i]);
    }
    written = written &&
              manifest.SetInt(kManifestHashCountKey, static_cast<int>(1 + digests.blocks.size())) &&
              manifest.SetString(ManifestItemKey("hash", 0), digests.wholeFile);
    for (std::size_t k = 0; written && k < digests.blocks.size(); ++k) {
        written = manifest.SetString(ManifestItemKey("hash", k + 1), digests.blocks[k]);
    }
    return written && manifest.SaveToFile(manifestPath);
}

}  // namespace norvik
