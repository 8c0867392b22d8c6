#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "package/SetupFileHeader.h"
#include "package/SetupProgressCallback.h"
#include "platform/StatusCodes.h"
#include "system/ShortcutSet.h"

namespace norvik {

// How the unpack into the program folder ended.
struct UnpackOutcome {
    HRESULT result = E_FAIL;
    std::int32_t unpackError = 0;  // GetUnpackError's value: the detail of a failure
    std::wstring programFolder;    // the folder the unpack chose (GetProgramPathValue)
};

// The steps of an install that change the machine beyond the desktop user's own places: the
// program folder, the product's first run as root, the machine keys, the all-users menu. Each
// step logs its own lines, as the install sequence would, in the order they happen. The steps
// after the unpack work on what the last successful unpack put in place (its folder, the taken
// setup file's header); before one they do nothing. One step runs at a time.
class IMachineSteps {
  public:
    virtual ~IMachineSteps() = default;

    // Makes the program folder and the folders above it that are missing, remembering those it
    // made as the install's own. True when the folder exists afterwards.
    virtual bool MakeProgramFolder(const std::wstring& folder) = 0;
    // Copies the downloaded setup file from its open descriptor into a folder only root
    // controls, digesting it on the way against the manifest for the word size that this
    // program carries; that copy is what Unpack reads. True when the bytes are the manifest's
    // file; copyHeader then holds the copy's header, unless it has none.
    virtual bool TakeSetupFile(int fd, bool isX64, std::optional<SetupFileHeader>& copyHeader) = 0;
    // Ends running copies of the product's programs (the running-product guard).
    virtual void CloseRunningProducts(const std::wstring& programFolder) = 0;
    // Unpacks the taken setup file for the program folder, replacing the earlier install by its
    // list, with the unpack's reports on the way (UnpackSetupFile).
    virtual UnpackOutcome Unpack(const std::wstring& programFolder,
                                 const SetupProgressCallback& progress) = 0;
    // Runs the unpacked main executable once with the install arguments, as root, and waits
    // for it at most 102 steps; logs how it ended.
    virtual void RunMainExecutable(const std::string& arguments,
                                   std::chrono::milliseconds step) = 0;
    // The product, its uninstaller and its web page in the all-users applications folder, with
    // their log line.
    virtual void CreateAllUsersMenuEntries(const ShortcutTexts& texts) = 0;
    // The machine's half of the icon refresh: the all-users menu caches.
    virtual void RefreshSystemIcons() = 0;
    // Registers the unpacked product: the uninstall key with the option flags, last.
    virtual void WriteUninstallEntry(std::int32_t optionFlags) = 0;
};

}  // namespace norvik
