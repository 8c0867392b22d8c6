/*
 * Reads two values from the product's uninstall key under HKEY_LOCAL_MACHINE and writes each
 * outcome to the install log.
 */
#include "setup/UninstallKeyReads.h"

#include "platform/StatusCodes.h"
#include "system/CMyRegKey.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

}  // namespace

void ReadSetupCfgFlag(const std::string& keyName, std::int32_t& optionFlags) {
    CMyRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kUninstallRoot + keyName) == ERROR_SUCCESS) {
        std::int32_t value = 0;
        if (key.QueryValueDword("cfg_flag", value) == ERROR_SUCCESS) {
            optionFlags = value;
        }
    }
    // The log prints optionFlags whether or not the read succeeded, so a missing key or value
    // shows the caller's default, such as -1.
    LogLine("Read Setup Cfg Flag : %d, root(%s), key(%s).\n", optionFlags, keyName.c_str(),
            "cfg_flag");
}

std::string FindOldInstallPath(const std::string& keyName) {
    std::string path;
    CMyRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kUninstallRoot + keyName) == ERROR_SUCCESS) {
        key.QueryValueString("InstallLocation", path);
    }
    // A missing key, a missing value, a value too long for QueryValueString's buffer and an empty
    // value all end here, because path is changed only on a successful read.
    if (path.empty()) {
        LogLine("Don't find install path for old version.\n");
        return std::string();
    }
    LogLine("Find install path: (%s)\n", path.c_str());
    return path;
}

}  // namespace norvik
