#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// The product's programs in the program folder, and what the setup passes to them.
inline constexpr char kMainExecutableName[] = "Norvik Zentaro Downloader.exe";
inline constexpr char kMainExecutableName64[] = "Norvik Zentaro Downloader64.exe";
inline constexpr char kUninstallerName[] = "uninstall.exe";
inline constexpr char kUninstallerHeaderCopyName[] = "uninstall.exe.bin";

// Pieces of the main executable's install run, blanks included.
inline constexpr char kInstallSwitch[] = "/install";
inline constexpr char kAddPlanSwitch[] = " /add_plan";
inline constexpr char kInstallIdSwitch[] = " /ID:";
inline constexpr char kNewInstallSwitch[] = " /new ";
inline constexpr char kDownloadTimeSwitch[] = " /time:%d ";
// The arguments of the product's start from the finished page.
inline constexpr char kInstallModeSwitch[] = " --installmode";
// Appended to the uninstaller's quoted path for a silent uninstall.
inline constexpr char kSilentSwitch[] = " /SILENT";

// The main executable's name for the product's word size.
const char* MainExecutableName(bool isX64);

// The program folder joined with the main executable's name.
std::wstring MainExecutablePath(const std::wstring& programFolder, bool isX64);

// The arguments of the install run, in their order: "/install", then " /add_plan" when
// joinPlan, " /ID:" with a non-empty installId, " /new " when isNew, and " /time:N " when
// downloadSeconds is not 0.
std::string ComposeInstallArguments(bool joinPlan, const std::string& installId, bool isNew,
                                    std::int32_t downloadSeconds);

}  // namespace norvik
