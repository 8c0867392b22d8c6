#include "package/UnpackSetupFile.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <vector>

#include "package/ArchiveBuffer.h"
#include "package/C7ZOperator.h"
#include "package/SetupFileHeader.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "system/DirectoryTree.h"
#include "system/InstallLog.h"
#include "system/JFile.h"
#include "system/PathText.h"
#include "system/ProductPrograms.h"
#include "system/SystemVersion.h"

namespace norvik {
namespace {

std::atomic<std::int32_t> unpackError{0};

std::mutex programPathMutex;
std::wstring programPathValue;

void SetProgramPathValue(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(programPathMutex);
    programPathValue = path;
}

void SetUnpackError(std::int32_t error) {
    unpackError = error;
}

void SetUnpackError(UnpackError error) {
    unpackError = static_cast<std::int32_t>(error);
}

void Report(const SetupProgressCallback& progress, std::int32_t kind, std::int32_t value) {
    if (progress) {
        progress(kind, value, 0);
    }
}

void ReportFailure(const SetupProgressCallback& progress, UnpackError value) {
    Report(progress, kProgressUnpackFailed, static_cast<std::int32_t>(value));
}

// Keeps the error for GetUnpackError and tells the caller; most failures show as a setup file
// error whatever their stored cause.
void Fail(const SetupProgressCallback& progress, UnpackError stored,
          UnpackError reported = UnpackError::SetupFileError) {
    SetUnpackError(stored);
    ReportFailure(progress, reported);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The program folder of step "choose": the caller's, or the default one for the header.
std::wstring ChooseProgramFolder(const wchar_t* programPath, const SetupFileHeader& header) {
    std::wstring folder;
    if (programPath != nullptr) {
        // Longer paths do not fit the folder buffer; they are refused as a folder not made.
        if (std::wcslen(programPath) < kMaxPathChars) {
            folder = programPath;
            MakeDirectoryTree(folder);
        }
        SetProgramPathValue(programPath);
        LogLine("StrCpyW lpszProgram. \n");
    } else {
        GetProgramPath(folder, ToWide(HeaderText(header.folderName)), true, header.isX64 != 0);
        SetProgramPathValue(folder);
        LogLine("GetProgramPath lpszProgram. \n");
    }
    return folder;
}

bool ReadRegion(JFile& file, std::int32_t offset, std::int32_t size, unsigned char* into) {
    return size == 0 || (file.Seek(offset, SEEK_SET) == 0 && file.Read(into, size) == size);
}

void WriteWholeFile(const std::wstring& path, const void* bytes, std::int32_t size) {
    JFile file;
    if (file.Open(path, JFILE_WRITE | JFILE_BINARY)) {
        file.Write(bytes, size);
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
    WriteWholeFile(uninstallerPath, uninstaller.data(),
                   static_cast<std::int32_t>(uninstaller.size()));
    // Here the uninstaller must be executable to be run at all.
    chmod(ToNarrow(uninstallerPath).c_str(), 0755);
    LogLine("Write uninstall bin.\n");
    WriteWholeFile(headerCopyPath, &header, kSetupFileHeaderSize);
}

}  // namespace

HRESULT UnpackSetupFile(const wchar_t* setupFilePath, SetupProgressCallback progress,
                        const wchar_t* programPath, bool removeTempFolder, bool writeUninstaller) {
    if (setupFilePath == nullptr) {
        SetUnpackError(UnpackError::PointNull);
        return E_POINTER;
    }
    Report(progress, kProgressUnpackStarted, 0);

    JFile setupFile;
    if (!setupFile.Open(setupFilePath, JFILE_READ | JFILE_BINARY)) {
        ReportFailure(progress, UnpackError::SetupFileError);
        SetUnpackError(setupFile.LastError());
        LogLine("Open file error %d.\n", setupFile.LastError());
        return E_FAIL;
    }
    std::int32_t headerOffset = 0;
    std::int32_t fileLength = 0;
    if (!LocateSetupFileHeader(setupFile, headerOffset, fileLength)) {
        setupFile.Close();
        Fail(progress, UnpackError::OffsetError);
        LogLine("Offset error %d  Offset - %d  file length- %d.\n",
                static_cast<int>(UnpackError::OffsetError), headerOffset, fileLength);
        return E_FAIL;
    }
    SetupFileHeader header = MakeSetupFileHeader();
    ReadRegion(setupFile, headerOffset, kSetupFileHeaderSize,
               reinterpret_cast<unsigned char*>(&header));

    const std::wstring folder = ChooseProgramFolder(programPath, header);
    const std::string narrowFolder = ToNarrow(folder);
    LogLine("lpszProgram path :%s \n", narrowFolder.c_str());
    if (!IsFolder(narrowFolder)) {
        Fail(progress, UnpackError::DirWriteError, UnpackError::DirWriteError);
        return E_FAIL;
    }
    // The uninstaller region is checked here too, so a setup file cut short fails before
    // anything is extracted.
    if (!RegionLiesInFile(header.archiveOffset, header.archiveSize, fileLength) ||
        !RegionLiesInFile(header.uninstallOffset, header.uninstallSize, fileLength)) {
        Fail(progress, UnpackError::ReadFileError);
        return E_FAIL;
    }
    ArchiveBuffer archive;
    if (!archive.Allocate(static_cast<std::size_t>(header.archiveSize) + 1)) {
        Fail(progress, UnpackError::MallocBrror);
        return E_FAIL;
    }
    if (!ReadRegion(setupFile, header.archiveOffset, header.archiveSize, archive.Data())) {
        Fail(progress, UnpackError::ReadFileError);
        return E_FAIL;
    }
    LogLine("Buffer Info: Start(%d), size(%d), pBuffer(%08X).\n", header.archiveOffset,
            header.archiveSize,
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(archive.Data())));

    C7ZOperator extraction;
    extraction.SetCallback(progress);
    std::string errorText;
    LogLine("Begin unpack file.\n");
    if (!extraction.Extract(archive.Data(), header.archiveSize, narrowFolder.c_str(), nullptr,
                            errorText, removeTempFolder)) {
        LogLine("Failed unpack file.\n");
        LogLine("Install path %s.\n", narrowFolder.c_str());
        LogLine("UnZip error :%s.\n", errorText.c_str());
        Fail(progress, UnpackError::UnzipFileError);
        return E_FAIL;
    }
    LogLine("Finish unpack file.\n");
    std::vector<unsigned char> uninstaller(static_cast<std::size_t>(header.uninstallSize));
    if (!ReadRegion(setupFile, header.uninstallOffset, header.uninstallSize, uninstaller.data())) {
        Fail(progress, UnpackError::ReadFileError);
        return E_FAIL;
    }
    archive.Release();
    setupFile.Close();
    if (writeUninstaller) {
        WriteUninstaller(folder, uninstaller, header);
    }
    Report(progress, kProgressUnpackFinished, 0);
    return S_OK;
}

void GetProgramPath(std::wstring& out, const std::wstring& name, bool create, bool isX64) {
    std::wstring folder = ToWide(ProgramFilesFolder());
    if (isX64 && Is64BitOS()) {
        if (const char* programFiles64 = std::getenv("ProgramW6432")) {
            folder = ToWide(programFiles64);
        }
    }
    // A name that does not fit must not leave Program Files itself as the program folder.
    if (!PathAppend(folder, name)) {
        out.clear();
        return;
    }
    out = folder;
    if (create) {
        MakeDirectoryTree(out);
    }
}

std::int32_t GetUnpackError() {
    return unpackError;
}

std::string GetUnpackErrorName() {
    static const char* const kNames[] = {
        "PointNull",     "SetupFileError", "DirWriteError", "MallocBrror",    "InstallFileError",
        "OpenFileError", "OffsetError",    "ReadFileError", "UnzipFileError",
    };
    const std::int32_t error = unpackError;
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
