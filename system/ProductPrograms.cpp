/*
 * Picks the main executable by word size, builds its full path in the program folder, and
 * assembles the install run's argument text from fixed switch pieces.
 */
#include "system/ProductPrograms.h"

#include <cstdio>

#include "platform/TextCodec.h"
#include "system/PathText.h"

namespace norvik {

const char* MainExecutableName(bool isX64) {
    return isX64 ? kMainExecutableName64 : kMainExecutableName;
}

std::wstring MainExecutablePath(const std::wstring& programFolder, bool isX64) {
    std::wstring path = programFolder;
    // PathAppend's result is not checked here.
    PathAppend(path, ToWide(MainExecutableName(isX64)));
    return path;
}

std::string ComposeInstallArguments(bool joinPlan, const std::string& installId, bool isNew,
                                    std::int32_t downloadSeconds) {
    std::string arguments = kInstallSwitch;
    if (joinPlan) {
        arguments += kAddPlanSwitch;
    }
    if (!installId.empty()) {
        arguments += kInstallIdSwitch + installId;
    }
    if (isNew) {
        arguments += kNewInstallSwitch;
    }
    // Zero adds no time switch at all.
    if (downloadSeconds != 0) {
        char piece[32];
        // The 32-byte buffer holds the switch with any 32-bit count; for example 45 gives "
        // /time:45 ".
        std::snprintf(piece, sizeof piece, kDownloadTimeSwitch, downloadSeconds);
        arguments += piece;
    }
    return arguments;
}

}  // namespace norvik
