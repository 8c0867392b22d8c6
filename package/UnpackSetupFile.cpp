#include "package/UnpackSetupFile.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <vector>

#include "package/ArchiveBuffer.h"
#include "package/C7ZOperator.h"
#include "package/InstallReplacement.h"
#include "package/ProgramFolderTree.h"
#include "package/SetupFileHeader.h"
#include "package/StagingFolder.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "platform/files/PathWalk.h"
#include "platform/files/ResolvedPath.h"
#include "platform/machine/UserFolders.h"
#include "system/DirectoryTree.h"
#include "system/HomeFolders.h"
#include "system/InstallLog.h"
#include "system/PathText.h"
#include "system/ProductPrograms.h"
#include "system/SystemVersion.h"

namespace norvik {
namespace {

std::atomic<std::int32_t> unpackError{0};

std::mutex programPathMutex;
std::wstring programPathValue;

void Report(const SetupProgressCallback& progress, std::int32_t kind, std::int32_t value) {
    if (progress) {
        progress(kind, value, 0);
    }
}

void ReportFailure(const SetupProgressCallback& progress, UnpackError value) {
    Report(progress, kProgressUnpackFailed, static_cast<std::int32_t>(value));
}

// Tells the caller and gives the failed result; most failures show as a setup file error
// whatever their stored cause.
UnpackResult Fail(const SetupProgressCallback& progress, const std::wstring& folder,
                  UnpackError stored, UnpackError reported = UnpackError::SetupFileError) {
    ReportFailure(progress, reported);
    return UnpackResult{E_FAIL, static_cast<std::int32_t>(stored), folder};
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder that exists; run as root, also one that only root controls all the way from '/', so
// that nobody can plant a link in it that the extraction would follow.
bool IsUsableProgramFolder(const std::string& path) {
    return IsFolder(path) && IsRootControlledFolder(path, false);
}

// A name that makes exactly one new folder inside Program Files: never the folder itself, one
// above it or one further away, and nothing that would garble a path or a log line.
bool IsPlainFolderName(const std::wstring& name) {
    if (name.empty() || name == L"." || name.find(L"..") != std::wstring::npos) {
        return false;
    }
    for (const wchar_t c : name) {
        if (c == L'/' || c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

// The header's folder name as log text, control characters shown as '?'.
std::string PrintableName(const std::string& name) {
    std::string text = name;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return text;
}

// The program folder of step "choose": the caller's, or the default one for the header.
std::wstring ChooseProgramFolder(const wchar_t* programPath, const SetupFileHeader& header) {
    std::wstring folder;
    if (programPath != nullptr) {
        // Longer paths do not fit the folder buffer; they are refused as a folder not made.
        if (std::wcslen(programPath) < kMaxPathChars) {
            folder = programPath;
            MakeProgramFolderTree(folder);
        }
        LogLine("StrCpyW lpszProgram. \n");
    } else {
        GetProgramPath(folder, ToWide(HeaderText(header.folderName)), true, header.isX64 != 0);
        LogLine("GetProgramPath lpszProgram. \n");
    }
    return folder;
}

// Writes a whole file (created or emptied) with the given mode; failures are not reported.
void WriteWholeFile(const std::wstring& path, const void* bytes, std::size_t size,
                    mode_t permissions) {
    const OpenedFile file = OpenForWriting(ToNarrow(path), WriteMode::Truncate, permissions);
    if (file.fd.IsOpen() && WriteAll(file.fd.Get(), bytes, size)) {
        fchmod(file.fd.Get(), permissions);
    }
}

// The uninstaller and the header copy beside it; failures are not reported.
void WriteUninstaller(const std::wstring& folder, const std::vector<unsigned char>& uninstaller,
                      const SetupFileHeader& header) {
    std::wstring uninstallerPath = folder;
    std::wstring headerCopyPath = folder;
    if (!PathAppend(uninstallerPath, ToWide(kUninstallerName)) ||
        !PathAppend(headerCopyPath, ToWide(kUninstallerHeaderCopyName))) {
        return;
    }
    LogLine("Write uninstall file.\n");
    // Here the uninstaller must be executable to be run at all.
    WriteWholeFile(uninstallerPath, uninstaller.data(), uninstaller.size(), 0755);
    LogLine("Write uninstall bin.\n");
    WriteWholeFile(headerCopyPath, &header, kSetupFileHeaderSize, 0644);
}

// The staged files replace the earlier install in the program folder, by its list; false, with a
// log line, when something not of the earlier install stands in the way or a move failed.
bool MoveIntoProgramFolder(const StagingFolder& staging, const std::string& programFolder) {
    const ReplacementOutcome outcome =
        ReplaceEarlierInstall(staging.Path(), programFolder, FoldersMadeAlong(programFolder));
    if (outcome.earlierList == ListState::Sound) {
        LogLine("Earlier install by its list : %zu removed, %zu folders kept, %zu left.\n",
                outcome.earlier.removed.size(), outcome.earlier.keptFolders.size(),
                outcome.earlier.failed.size());
    } else if (outcome.earlierList != ListState::Missing) {
        LogLine("UnpackSetupFile : %s, nothing in the program folder is removed.\n",
                DescribeListState(outcome.earlierList));
    }
    if (!outcome.replaced) {
        LogLine("UnpackSetupFile : %s.\n", outcome.problem.c_str());
    }
    return outcome.replaced;
}

UnpackResult Unpack(const wchar_t* setupFilePath, const SetupProgressCallback& progress,
                    const wchar_t* programPath, bool removeTempFolder, bool writeUninstaller) {
    if (setupFilePath == nullptr) {
        return UnpackResult{E_POINTER, static_cast<std::int32_t>(UnpackError::PointNull), {}};
    }
    Report(progress, kProgressUnpackStarted, 0);

    OpenedFile setupFile;
    if (const int openError = OpenSetupFile(setupFilePath, setupFile); openError != 0) {
        if (openError == EACCES) {
            LogLine("UnpackSetupFile : the setup file is not the one whose digest was checked.\n");
        }
        const std::int32_t error = openError == ENOENT ? -1 : openError;
        ReportFailure(progress, UnpackError::SetupFileError);
        LogLine("Open file error %d.\n", error);
        return UnpackResult{E_FAIL, error, {}};
    }
    const int setupFd = setupFile.fd.Get();
    std::int32_t headerOffset = 0;
    std::int32_t fileLength = 0;
    if (!LocateSetupFileHeader(setupFd, headerOffset, fileLength)) {
        const UnpackResult failed = Fail(progress, {}, UnpackError::OffsetError);
        LogLine("Offset error %d  Offset - %d  file length- %d.\n",
                static_cast<int>(UnpackError::OffsetError), headerOffset, fileLength);
        return failed;
    }
    SetupFileHeader header = MakeSetupFileHeader();
    ReadFileRegion(setupFd, headerOffset, kSetupFileHeaderSize, &header);

    if (programPath == nullptr && !IsPlainFolderName(ToWide(HeaderText(header.folderName)))) {
        const UnpackResult failed = Fail(progress, {}, UnpackError::OffsetError);
        LogLine("Folder name error %d  name - %s.\n", static_cast<int>(UnpackError::OffsetError),
                PrintableName(HeaderText(header.folderName)).c_str());
        return failed;
    }
    const std::wstring folder = ChooseProgramFolder(programPath, header);
    // What GetProgramPathValue tells: the caller's folder even where it was too long to use.
    const std::wstring chosen = programPath != nullptr ? std::wstring(programPath) : folder;
    const std::string narrowFolder = ToNarrow(folder);
    LogLine("lpszProgram path :%s \n", narrowFolder.c_str());
    if (!IsUsableProgramFolder(narrowFolder)) {
        if (IsFolder(narrowFolder)) {
            LogLine("UnpackSetupFile : other users can change the program folder.\n");
        }
        return Fail(progress, chosen, UnpackError::DirWriteError, UnpackError::DirWriteError);
    }
    if (IsRootOrHomeOrAboveAHome(narrowFolder)) {
        LogLine(
            "UnpackSetupFile : the program folder is \"/\", a home folder or one above a "
            "home.\n");
        return Fail(progress, chosen, UnpackError::DirWriteError, UnpackError::DirWriteError);
    }
    // The uninstaller region is checked here too, so a setup file cut short fails before
    // anything is extracted.
    if (!RegionLiesInFile(header.archiveOffset, header.archiveSize, fileLength) ||
        !RegionLiesInFile(header.uninstallOffset, header.uninstallSize, fileLength)) {
        return Fail(progress, chosen, UnpackError::ReadFileError);
    }
    // Reserved but never touched: the kernel copies the archive straight from the setup file.
    ArchiveBuffer archive;
    if (!archive.Allocate(static_cast<std::size_t>(header.archiveSize) + 1)) {
        return Fail(progress, chosen, UnpackError::MallocBrror);
    }
    LogLine("Buffer Info: Start(%d), size(%d), pBuffer(%08X).\n", header.archiveOffset,
            header.archiveSize,
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(archive.Data())));

    // The files go to a staging folder first and replace what the program folder holds only
    // once all of them are there, so a failed unpack leaves an earlier install as it was.
    const std::string resolvedFolder = ResolvedPath(narrowFolder);
    const StagingFolder staging(resolvedFolder);
    if (!staging.Ready()) {
        LogLine("UnpackSetupFile : no staging folder can be made beside the program folder.\n");
        return Fail(progress, chosen, UnpackError::DirWriteError, UnpackError::DirWriteError);
    }
    C7ZOperator extraction;
    extraction.SetCallback(progress);
    std::string errorText;
    LogLine("Begin unpack file.\n");
    if (!extraction.ExtractFileRegion(setupFd, header.archiveOffset, header.archiveSize,
                                      staging.Path().c_str(), nullptr, errorText,
                                      removeTempFolder)) {
        LogLine("Failed unpack file.\n");
        LogLine("Install path %s.\n", narrowFolder.c_str());
        LogLine("UnZip error :%s.\n", errorText.c_str());
        return Fail(progress, chosen, UnpackError::UnzipFileError);
    }
    LogLine("Finish unpack file.\n");
    std::vector<unsigned char> uninstaller(static_cast<std::size_t>(header.uninstallSize));
    if (!ReadFileRegion(setupFd, header.uninstallOffset, header.uninstallSize,
                        uninstaller.data())) {
        return Fail(progress, chosen, UnpackError::ReadFileError);
    }
    archive.Release();
    if (writeUninstaller) {
        WriteUninstaller(ToWide(staging.Path()), uninstaller, header);
    }
    if (!MoveIntoProgramFolder(staging, resolvedFolder)) {
        return Fail(progress, chosen, UnpackError::InstallFileError);
    }
    Report(progress, kProgressUnpackFinished, 0);
    return UnpackResult{S_OK, 0, chosen};
}

}  // namespace

UnpackResult UnpackSetupFileWithResult(const wchar_t* setupFilePath,
                                       const SetupProgressCallback& progress,
                                       const wchar_t* programPath, bool removeTempFolder,
                                       bool writeUninstaller) {
    UnpackResult result =
        Unpack(setupFilePath, progress, programPath, removeTempFolder, writeUninstaller);
    if (result.error != 0) {
        unpackError = result.error;
    }
    if (!result.programFolder.empty()) {
        std::lock_guard<std::mutex> lock(programPathMutex);
        programPathValue = result.programFolder;
    }
    return result;
}

HRESULT UnpackSetupFile(const wchar_t* setupFilePath, SetupProgressCallback progress,
                        const wchar_t* programPath, bool removeTempFolder, bool writeUninstaller) {
    return UnpackSetupFileWithResult(setupFilePath, progress, programPath, removeTempFolder,
                                     writeUninstaller)
        .result;
}

void GetProgramPath(std::wstring& out, const std::wstring& name, bool create, bool isX64) {
    std::wstring folder = ToWide(ProgramFilesFolder());
    if (isX64 && Is64BitOS()) {
        if (const char* programFiles64 = std::getenv("ProgramW6432")) {
            folder = ToWide(programFiles64);
        }
    }
    // A name that does not fit, or names no plain sub-folder, must not leave Program Files itself
    // or a folder elsewhere as the program folder.
    if (!IsPlainFolderName(name) || !PathAppend(folder, name)) {
        out.clear();
        return;
    }
    out = folder;
    if (create) {
        MakeProgramFolderTree(out);
    }
}

std::int32_t GetUnpackError() {
    return unpackError;
}

std::string GetUnpackErrorName() {
    return UnpackErrorNameOf(unpackError);
}

std::string UnpackErrorNameOf(std::int32_t error) {
    static const char* const kNames[] = {
        "PointNull",     "SetupFileError", "DirWriteError", "MallocBrror",    "InstallFileError",
        "OpenFileError", "OffsetError",    "ReadFileError", "UnzipFileError",
    };
    if (error == 0) {
        return "NoError";
    }
    const std::int32_t first = static_cast<std::int32_t>(UnpackError::PointNull);
    const std::int32_t last = static_cast<std::int32_t>(UnpackError::UnzipFileError);
    if (error >= first && error <= last) {
        return kNames[error - first];
    }
    return std::to_string(error);
}

std::wstring GetProgramPathValue() {
    std::lock_guard<std::mutex> lock(programPathMutex);
    return programPathValue;
}

}  // namespace norvik
