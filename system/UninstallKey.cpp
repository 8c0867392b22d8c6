/*
 * Opens the product's key under the machine root's uninstall path for one operation at a time, and
 * writes or reads its values through CMyRegKey.
 */
#include "system/UninstallKey.h"

#include "platform/StatusCodes.h"
#include "system/CMyRegKey.h"

namespace norvik {
namespace {

bool OpenUninstallKey(const std::string& keyName, CMyRegKey& key) {
    // Create opens or makes HKEY_LOCAL_MACHINE plus kUninstallKeyPath plus the key name; anything
    // but ERROR_SUCCESS counts as failure.
    return key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath + keyName) == ERROR_SUCCESS;
}

}  // namespace

std::string UninstallKeyName(const ProductFacts& productRecord) {
    // E.g. folderName "App" gives "App" for 32-bit and "App(x64)" for 64-bit.
    return productRecord.folderName + (productRecord.isX64 ? "(x64)" : "");
}

bool WriteUninstallString(const std::string& keyName, const std::string& valueName,
                          const std::string& text) {
    CMyRegKey key;
    if (!OpenUninstallKey(keyName, key)) {
        return false;
    }
    key.SetValueString(valueName, text);
    return true;
}

bool WriteUninstallDword(const std::string& keyName, const std::string& valueName,
                         std::int32_t value) {
    CMyRegKey key;
    if (!OpenUninstallKey(keyName, key)) {
        return false;
    }
    key.SetValueDword(valueName, value);
    return true;
}

bool ReadUninstallDword(const std::string& keyName, const std::string& valueName,
                        std::int32_t& out) {
    CMyRegKey key;
    if (!OpenUninstallKey(keyName, key)) {
        return false;
    }
    key.QueryValueDwordChecked(valueName, out);
    return true;
}

bool ReadInstallLocation(const std::string& keyName, std::string& out) {
    CMyRegKey key;
    if (!OpenUninstallKey(keyName, key)) {
        return false;
    }
    std::string location;
    key.QueryValueString("InstallLocation", location);
    // Once the key opens, out is replaced even when the read yields nothing, so a false result can
    // still have cleared it.
    out = location;
    return !out.empty();
}

}  // namespace norvik
