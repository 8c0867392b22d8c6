// The debug settings file lies in the desktop user's Documents folder, so its bytes are the
// user's to choose.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/IniFile.h"
#include "tests/fuzz/ScratchFolder.h"

namespace {

const norvik::fuzzing::ScratchFolder scratch;
const std::string settingsPath = scratch / "QixDebugConfig.ini";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    norvik::fuzzing::WriteBytes(settingsPath, data, size);
    for (const char* key : {"setup_test_mode", "show_info_view", "setup_test_language"}) {
        norvik::ReadIniInteger(settingsPath, "root", key, -7);
    }
    // A key that no file names always gives the default.
    if (norvik::ReadIniInteger(settingsPath, "root", "\n", -7) != -7) {
        __builtin_trap();
    }
    return 0;
}
