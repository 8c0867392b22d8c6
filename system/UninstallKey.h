#pragma once

#include <cstdint>
#include <string>

#include "system/ProductFacts.h"

namespace norvik {

// Where the system's list of installed programs keeps one key per product, on the machine root.
inline constexpr char kUninstallKeyPath[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// folderName, followed without a blank by "(x64)" for the 64-bit product.
std::string UninstallKeyName(const ProductFacts& productRecord);

// Each operation opens (creating when absent) the uninstall key of that name, uses it once and
// closes it again; so even a read leaves an empty key behind. False when the key cannot be
// opened; a write's own status is not reported.
bool WriteUninstallString(const std::string& keyName, const std::string& valueName,
                          const std::string& text);
bool WriteUninstallDword(const std::string& keyName, const std::string& valueName,
                         std::int32_t value);
// out is changed only when the value is a four-byte REG_DWORD.
bool ReadUninstallDword(const std::string& keyName, const std::string& valueName,
                        std::int32_t& out);
// "InstallLocation" (199 bytes at most); true when it was read and is not empty.
bool ReadInstallLocation(const std::string& keyName, std::string& out);

}  // namespace norvik
