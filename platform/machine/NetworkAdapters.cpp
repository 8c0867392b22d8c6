/*
 * Lists the network interfaces found in /sys/class/net under the system root. For each entry it
 * reads the flags, hardware address and interface index, and whether a device link exists and
 * belongs to the PCI subsystem. Loopback interfaces and those without a six-byte colon-separated
 * address are left out. The result is sorted by interface index, since readdir gives no order.
 */
#include "platform/machine/NetworkAdapters.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/files/FileAccess.h"
#include "platform/machine/UserFolders.h"

namespace norvik {
namespace {

constexpr int kLoopbackFlag = 0x8;

// An unreadable file gives empty text, which the parsers below treat as no value.
std::string ReadFirstLine(const std::string& path) {
    std::string content;
    if (!ReadKernelFile(path, 4096, content)) {
        return {};
    }
    return content.substr(0, content.find('\n'));
}

bool ParseHardwareAddress(const std::string& text, std::array<unsigned char, 6>& address) {
    unsigned int bytes[6] = {};
    char tail = 0;
    // %2x takes at most two digits each; any text after the sixth byte fills tail and makes the
    // count 7, so the address is refused.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2],
                    &bytes[3], &bytes[4], &bytes[5], &tail) != 6) {
        return false;
    }
    std::copy(std::begin(bytes), std::end(bytes), address.begin());
    return true;
}

std::string LinkTargetName(const std::string& link) {
    char target[4096];
    // readlink adds no terminating zero, so its size bounds the text, one byte short of the
    // buffer.
    const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
    if (size <= 0) {
        return {};
    }
    const std::string path(target, static_cast<std::size_t>(size));
    // With no '/', npos + 1 wraps to 0 and the whole target is kept; ".../bus/pci" gives "pci".
    return path.substr(path.find_last_of('/') + 1);
}

bool ReadAdapter(const std::string& folder, const std::string& name, NetworkAdapter& adapter) {
    const std::string base = folder + "/" + name;
    // Base 0 reads a "0x"-prefixed text as hexadecimal; an empty or unreadable file gives 0, which
    // has no loopback bit.
    const long flags = std::strtol(ReadFirstLine(base + "/flags").c_str(), nullptr, 0);
    if ((flags & kLoopbackFlag) != 0 ||
        !ParseHardwareAddress(ReadFirstLine(base + "/address"), adapter.address)) {
        return false;
    }
    adapter.name = name;
    // A missing index reads as 0 and sorts first.
    adapter.index = std::atoi(ReadFirstLine(base + "/ifindex").c_str());
    struct stat info {};
    // stat follows the device link, so hasDevice needs a target that exists.
    adapter.hasDevice = stat((base + "/device").c_str(), &info) == 0;
    adapter.onPciBus = adapter.hasDevice && LinkTargetName(base + "/device/subsystem") == "pci";
    return true;
}

}  // namespace

bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters) {
    adapters.clear();
    const std::string folder = UnderSystemRoot("/sys/class/net");
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(listing)) {
        NetworkAdapter adapter;
        // Entries starting with '.', such as "." and "..", are skipped.
        if (entry->d_name[0] != '.' && ReadAdapter(folder, entry->d_name, adapter)) {
            adapters.push_back(adapter);
        }
    }
    closedir(listing);
    std::sort(adapters.begin(), adapters.end(),
              [](const NetworkAdapter& a, const NetworkAdapter& b) { return a.index < b.index; });
    return true;
}

}  // namespace norvik
