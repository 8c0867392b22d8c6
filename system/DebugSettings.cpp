/*
 * Reads integer switches from a debug ini file in the Documents folder and latches the test-mode
 * switch once it is seen.
 */
#include "system/DebugSettings.h"

#include <atomic>

#include "platform/TextCodec.h"
#include "platform/files/IniFile.h"
#include "system/DocumentsPath.h"

namespace norvik {
namespace {

// Only ever goes from false to true, so once it is set, later calls skip the file read.
std::atomic<bool> testModeSeen{false};

}  // namespace

std::wstring DebugSettingsPath() {
    return GetDocumentsPath(L"", L"QixDebugConfig.ini", true);
}

int ReadDebugSetting(const char* key) {
    return ReadIniInteger(ToNarrow(DebugSettingsPath()), "root", key, 0);
}

bool IsTestMode() {
    if (!testModeSeen.load() && ReadDebugSetting("setup_test_mode") == 1) {
        testModeSeen.store(true);
    }
    return testModeSeen.load();
}

}  // namespace norvik
