/*
 * Turns the adapter list into MAC-based identity texts: a filtered sorted list, the first three
 * addresses unfiltered, and a machine id that prefers physical adapters. All three read the same
 * adapter query and share MacText's lower-case dashed form, joined by ':' so the separators stay
 * apart from the dashes inside each address.
 */
#include "system/NetworkIdentity.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "system/InstallLog.h"

namespace norvik {
namespace {

// Only the first three adapters in query order feed the list and first-MAC rules.
constexpr std::size_t kListedAdapters = 3;

constexpr const char* kVirtualPrefixes[] = {
    "00-05-69", "00-0C-29", "00-50-56", "00-1c-14", "00-1C-42",
    "00-03-FF", "00-0F-4B", "00-16-3E", "08-00-27",
};

// Tries the fragment at every start position, ignoring letter case; a text shorter than the
// fragment never matches.
bool ContainsIgnoringCase(const std::string& text, const char* fragment) {
    const std::size_t length = std::char_traits<char>::length(fragment);
    for (std::size_t start = 0; start + length <= text.size(); ++start) {
        if (strncasecmp(text.c_str() + start, fragment, length) == 0) {
            return true;
        }
    }
    return false;
}

std::string JoinWithColons(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        if (!joined.empty()) {
            joined += ':';
        }
        joined += text;
    }
    return joined;
}

// Either flag is enough for an adapter to count as physical in MachineIdOf.
bool IsPhysical(const NetworkAdapter& adapter) {
    return adapter.onPciBus || adapter.hasDevice;
}

// An empty list is a failure too: the adapter query of other systems fails without adapters.
bool ReadAdapters(std::vector<NetworkAdapter>& adapters) {
    return ListNetworkAdapters(adapters) && !adapters.empty();
}

// Logs the failure; GetMacList calls ReadAdapters directly and logs nothing.
bool ReadAdaptersOrLog(std::vector<NetworkAdapter>& adapters) {
    if (ReadAdapters(adapters)) {
        return true;
    }
    LogLine("failed to call GetAdaptersInfo\n");
    return false;
}

std::vector<std::string> FirstListedMacs(const std::vector<NetworkAdapter>& adapters) {
    std::vector<std::string> macs;
    for (std::size_t i = 0; i < adapters.size() && i < kListedAdapters; ++i) {
        macs.push_back(MacText(adapters[i]));
    }
    return macs;
}

}  // namespace

std::string MacText(const NetworkAdapter& adapter) {
    const auto& a = adapter.address;
    // Six two-digit pairs and five dashes fill 17 characters plus the terminating zero.
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4],
                  a[5]);
    return text;
}

bool IsVirtualMac(const std::string& macText) {
    return std::any_of(std::begin(kVirtualPrefixes), std::end(kVirtualPrefixes),
                       [&](const char* prefix) { return ContainsIgnoringCase(macText, prefix); });
}

std::vector<std::string> MacListOf(const std::vector<NetworkAdapter>& adapters) {
    std::vector<std::string> macs = FirstListedMacs(adapters);
    // Filtering comes after the cut to three, so a virtual adapter among the first three shrinks
    // the list rather than letting a fourth in.
    macs.erase(std::remove_if(macs.begin(), macs.end(), IsVirtualMac), macs.end());
    std::sort(macs.begin(), macs.end());
    return macs;
}

std::string FirstMacsOf(const std::vector<NetworkAdapter>& adapters) {
    return JoinWithColons(FirstListedMacs(adapters));
}

std::string MachineIdOf(const std::vector<NetworkAdapter>& adapters) {
    std::vector<std::string> physical;
    for (const NetworkAdapter& adapter : adapters) {
        if (IsPhysical(adapter)) {
            physical.push_back(MacText(adapter));
        }
    }
    // Fallback order: every physical adapter, without the three-adapter cap; else the first three
    // non-virtual; else the first three as listed. Sorting makes the id independent of adapter
    // order: physical MACs listed as 0a-00-00-00-00-02 then 0a-00-00-00-00-01 give
    // "0a-00-00-00-00-01:0a-00-00-00-00-02".
    std::vector<std::string> chosen = physical.empty() ? MacListOf(adapters) : physical;
    if (chosen.empty()) {
        chosen = FirstListedMacs(adapters);
    }
    std::sort(chosen.begin(), chosen.end());
    return JoinWithColons(chosen);
}

std::vector<std::string> GetMacList() {
    std::vector<NetworkAdapter> adapters;
    return ReadAdapters(adapters) ? MacListOf(adapters) : std::vector<std::string>{};
}

std::string GetFirstMacs() {
    std::vector<NetworkAdapter> adapters;
    return ReadAdaptersOrLog(adapters) ? FirstMacsOf(adapters) : std::string();
}

std::string GetMachineId() {
    std::vector<NetworkAdapter> adapters;
    return ReadAdaptersOrLog(adapters) ? MachineIdOf(adapters) : std::string();
}

}  // namespace norvik
