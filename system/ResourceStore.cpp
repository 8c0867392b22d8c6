#include "system/ResourceStore.h"

#include <strings.h>

#include <cstring>
#include <vector>

namespace norvik {
namespace {

struct BundleSpan {
    const ResourceEntry* entries;
    std::size_t count;
};

// Filled only by static initialisers, so it never changes once main runs.
std::vector<BundleSpan>& Bundles() {
    static std::vector<BundleSpan> bundles;
    return bundles;
}

}  // namespace

ResourceBundle::ResourceBundle(const ResourceEntry* entries, std::size_t count) {
    Bundles().push_back({entries, count});
}

bool FindResource(const char* type, int id, const unsigned char** data, std::size_t* size) {
    for (const BundleSpan& bundle : Bundles()) {
        for (std::size_t i = 0; i < bundle.count; ++i) {
            const ResourceEntry& entry = bundle.entries[i];
            // Type names match whatever their case, as the platform's resource lookup does.
            if (entry.id == id && strcasecmp(entry.type, type) == 0) {
                *data = entry.begin;
                *size = static_cast<std::size_t>(entry.end - entry.begin);
                return true;
            }
        }
    }
    return false;
}

bool LoadTextResource(int id, const char* type, std::string& out) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!FindResource(type, id, &data, &size) || size == 0) {
        return false;
    }
    const auto* text = reinterpret_cast<const char*>(data);
    out.assign(text, strnlen(text, size));
    return true;
}

}  // namespace norvik
