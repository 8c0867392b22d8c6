#pragma once

#include <string>

namespace norvik {

// "QixDebugConfig.ini" directly in the Documents folder (which this makes if missing).
std::wstring DebugSettingsPath();
// An integer of section "root" of the debug settings file; 0 when the file or key is missing.
int ReadDebugSetting(const char* key);
// Test mode: "setup_test_mode" is 1. Once seen, it stays on for the run; until then every call
// reads the file again. Safe from any thread.
bool IsTestMode();

}  // namespace norvik
