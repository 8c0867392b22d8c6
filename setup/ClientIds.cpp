/*
 * Adds the machine id, Base64-encoded, to an address as its first client_m query key.
 */
#include "setup/ClientIds.h"

#include "system/Identifiers.h"
#include "system/NetworkIdentity.h"

namespace norvik {

std::string AppendClientIds(const std::string& address) {
    return AppendClientIds(address, GetMachineId());
}

std::string AppendClientIds(const std::string& address, const std::string& machineId) {
    const std::string key = "?client_m=" + Base64Encode(machineId);
    if (address.find('?') == std::string::npos) {
        return address + key;
    }
    std::string decorated;
    // For "a?x=1" the key goes after the "?", giving "a?client_m=<id>&x=1"; each further "?" gets
    // its own copy.
    for (const char letter : address) {
        if (letter == '?') {
            decorated += key + "&";
        } else {
            decorated += letter;
        }
    }
    return decorated;
}

}  // namespace norvik
