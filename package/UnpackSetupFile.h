#pragma once

#include <cstdint>
#include <string>

#include "package/SetupProgressCallback.h"
#include "platform/StatusCodes.h"

namespace norvik {

// The last error of the unpack step, as sent in the install statistics.
enum class UnpackError : std::int32_t {
    NoError = 0,
    PointNull = 10000,
    SetupFileError = 10001,  // only the failure value of kind-2 callbacks
    DirWriteError = 10002,
    MallocBrror = 10003,
    InstallFileError = 10004,
    OpenFileError = 10005,
    OffsetError = 10006,
    ReadFileError = 10007,
    UnzipFileError = 10008,
};

// Extracts the setup file's archive for the program folder (programPath, or the default folder
// named by the header when null) and, with writeUninstaller, writes "uninstall.exe" and its
// header copy "uninstall.exe.bin" beside it; all of it goes to a staging folder first and
// replaces the earlier install in the program folder only once it is complete, by the earlier
// install's "uninstall.list", which is then rewritten for this install (ReplaceEarlierInstall).
// S_OK; E_POINTER for a null setupFilePath; E_FAIL otherwise, with the detail in
// GetUnpackError() (InstallFileError when something not of the earlier install stands where a
// file must go). removeTempFolder goes to the extraction.
// Run as root, it reads only a setup file that OpenSetupFile accepts (EACCES otherwise) and
// extracts only into a folder that root alone controls (DirWriteError otherwise); "/", a home
// folder and a folder above a home are refused as DirWriteError whoever runs it; a header
// folder name that is not one plain folder name ("/", "..", control characters) is refused as
// OffsetError, a header that cannot be used, before anything is made.
HRESULT UnpackSetupFile(const wchar_t* setupFilePath, SetupProgressCallback progress,
                        const wchar_t* programPath, bool removeTempFolder, bool writeUninstaller);

// What one unpack came to.
struct UnpackResult {
    HRESULT result = E_FAIL;
    std::int32_t error = 0;      // on failure, the error GetUnpackError() then tells; else 0
    std::wstring programFolder;  // the program folder it chose; empty when it chose none
};

// UnpackSetupFile, its outcome as a value. GetUnpackError() and GetProgramPathValue() read the
// last such outcome, for the callers that ask for them afterwards.
UnpackResult UnpackSetupFileWithResult(const wchar_t* setupFilePath,
                                       const SetupProgressCallback& progress,
                                       const wchar_t* programPath, bool removeTempFolder,
                                       bool writeUninstaller);

// The default program folder: Program Files (the 64-bit one for a 64-bit product on a 64-bit
// system) joined with name, made when create is set. Empty when the path would not fit 260
// characters or name is not one plain folder name.
void GetProgramPath(std::wstring& out, const std::wstring& name, bool create, bool isX64);

// The last failing unpack's error (0 before any failure).
std::int32_t GetUnpackError();
// The last error's name: UnpackErrorNameOf(GetUnpackError()).
std::string GetUnpackErrorName();
// An unpack error's name ("NoError", "PointNull", ... "MallocBrror" ...), else its decimal text.
std::string UnpackErrorNameOf(std::int32_t error);

// The program folder the last UnpackSetupFile chose; empty before.
std::wstring GetProgramPathValue();

}  // namespace norvik
