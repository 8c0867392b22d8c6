#pragma once

#include <cstdint>
#include <string>

#include "system/ProductFacts.h"

namespace norvik {

inline constexpr char kCfgFlagValueName[] = "cfg_flag";
inline constexpr std::int32_t kEstimatedSize = 227016;
inline constexpr std::int32_t kEstimatedSize2 = 229986;

// Registers the installed product: writes every value of the uninstall key in its fixed order,
// opening the key once per value, "cfg_flag" (optionFlags) last, then logs the flags written.
// Failures are not reported; values the setup does not write keep what they held.
void WriteUninstallItem(const ProductFacts& productRecord, const std::wstring& programFolder,
                        std::int32_t optionFlags);

// Saves the option flags as "cfg_flag" of the uninstall key and logs them; the last step of
// WriteUninstallItem.
void WriteSetupCfgFlag(const ProductFacts& productRecord, std::int32_t optionFlags);

// Loads the option flags saved by an earlier install into optionFlags, which keeps its value
// when there is no four-byte number to read, and logs the result.
void ReadSetupCfgFlag(const ProductFacts& productRecord, std::int32_t& optionFlags);

// YYYYMMDD from the characters 0-3, 5-6 and 8-9 of a YYYY-MM-DD date; missing ones end it.
std::string InstallDateOf(const std::string& releaseDate);

// The uninstaller in the program folder as a command a person can type into a shell: the path
// in double quotes, with the characters a shell treats specially there escaped.
std::string UninstallCommand(const std::string& programFolder);

}  // namespace norvik
