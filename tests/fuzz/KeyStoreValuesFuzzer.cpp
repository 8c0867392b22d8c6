// A user key's values file lies in the desktop user's home, so its bytes are the user's to
// choose; the setup reads it as root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/StatusCodes.h"
#include "platform/keystore/KeyStoreKey.h"
#include "tests/fuzz/ScratchFolder.h"

namespace {

const norvik::fuzzing::ScratchFolder scratch;
norvik::KeyStoreKey key;

// Writing back a value read from any file must give the same value and keep the value count.
void CheckRoundTrip(const std::string& name, const norvik::RegistryValue& value,
                    std::uint32_t valueCount) {
    norvik::RegistryValue reread;
    norvik::RegistryKeyInfo info;
    if (key.SetValue(name, value) != norvik::ERROR_SUCCESS ||
        key.QueryValue(name, reread) != norvik::ERROR_SUCCESS || reread.type != value.type ||
        reread.data != value.data || key.QueryInfo(info) != norvik::ERROR_SUCCESS ||
        info.valueCount != valueCount) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("NORVIK_SYSTEM_ROOT", scratch.Path().c_str(), 1);
    if (norvik::KeyStoreKey::CreateOrOpen(norvik::HKEY_LOCAL_MACHINE,
                                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                          key) != norvik::ERROR_SUCCESS) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    norvik::fuzzing::WriteBytes(key.Folder() + "/.values", data, size);
    norvik::RegistryKeyInfo info;
    if (key.QueryInfo(info) != norvik::ERROR_SUCCESS) {
        __builtin_trap();
    }
    for (const char* name : {"DisplayName", "cfg_flag", "EstimatedSize", "x"}) {
        norvik::RegistryValue value;
        if (key.QueryValue(name, value) == norvik::ERROR_SUCCESS) {
            CheckRoundTrip(name, value, info.valueCount);
        }
    }
    return 0;
}
