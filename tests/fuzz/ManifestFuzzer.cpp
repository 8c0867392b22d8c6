// The manifest comes from the network and is read as root before anything is fetched: whoever
// answers for its address chooses its bytes.
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "download/DownloadCfg.h"
#include "download/ManifestReader.h"
#include "download/MirrorUrl.h"
#include "download/UrlCfg.h"

namespace {

// The XML reader refuses documents nesting deeper than this before it recurses into them.
constexpr int kMaxElementDepth = 32;

// Element levels only: attributes, comments and text hang below an element as "<xml…>" nodes.
int ElementDepth(const boost::property_tree::ptree& tree) {
    int deepest = 0;
    for (const auto& [name, child] : tree) {
        if (name.empty() || name.front() != '<') {
            const int depth = 1 + ElementDepth(child);
            deepest = depth > deepest ? depth : deepest;
        }
    }
    return deepest;
}

// Called on a text the manifest reader accepted, so parsing it again is known to be safe.
void CheckDepth(const char* text, std::size_t length) {
    std::istringstream stream(std::string(text, strnlen(text, length)));
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(stream, tree, boost::property_tree::xml_parser::trim_whitespace);
    if (ElementDepth(tree) > kMaxElementDepth) {
        __builtin_trap();
    }
}

bool SameManifest(const norvik::DownloadCfg& a, const norvik::DownloadCfg& b) {
    for (std::size_t i = 0; i < a.mirrors.size(); ++i) {
        if (a.mirrors[i].url != b.mirrors[i].url || a.mirrors[i].valid != b.mirrors[i].valid) {
            return false;
        }
    }
    return a.size == b.size && a.wholeFileDigest == b.wholeFileDigest &&
           a.blockDigests == b.blockDigests;
}

// An accepted manifest's URLs fit their fields, and a host the mirror check may ping or resolve
// is a bare name or address.
void CheckMirrors(const norvik::DownloadCfg& manifest) {
    for (const norvik::UrlCfg& mirror : manifest.mirrors) {
        if (mirror.url.size() > norvik::kMaxUrlChars) {
            __builtin_trap();
        }
        const std::string host = norvik::GetUrlHost(mirror.url);
        if (norvik::IsPlainHost(host) && host.find_first_of(":/@") != std::string::npos) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    norvik::DownloadCfg manifest;
    const norvik::DownloadErrorCode result = norvik::ParseManifest(text, size, manifest);
    // The text ends at its first zero byte: what follows it changes nothing.
    norvik::DownloadCfg shortened;
    if (norvik::ParseManifest(text, strnlen(text, size), shortened) != result ||
        !SameManifest(manifest, shortened)) {
        __builtin_trap();
    }
    if (result != norvik::ConfigLoadError) {
        CheckDepth(text, size);
    }
    if (result == norvik::NoError) {
        CheckMirrors(manifest);
    }
    return 0;
}
