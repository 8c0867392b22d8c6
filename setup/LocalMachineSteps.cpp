/*
 * Carries out the machine-changing steps inside this process. A setup file arrives as a
 * descriptor, and TakeSetupFile checks it against this program's own manifest while copying it
 * into a private folder; only that copy is used later. Unpack works from the copy and, on success,
 * records the program folder. RunMainExecutable, CreateAllUsersMenuEntries and WriteUninstallEntry
 * need that folder and do nothing without it. The header read from the copy supplies the word size
 * and the uninstall entry's facts, and the copy is removed on a new take, on a failed take and on
 * destruction.
 */
#include "setup/LocalMachineSteps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "download/ManifestReader.h"
#include "download/Md5.h"
#include "package/ProgramFolderTree.h"
#include "package/UnpackSetupFile.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "platform/files/PrivateFolder.h"
#include "platform/machine/UserFolders.h"
#include "setup/MainExecutableRun.h"
#include "system/IconRefresh.h"
#include "system/InstallLog.h"
#include "system/ProductPrograms.h"
#include "system/UninstallItem.h"

namespace norvik {
namespace {

// The taken copy's name inside the private folder that each take makes for it.
constexpr char kTakenFileName[] = "setup.exe";

class LocalMachineSteps final : public IMachineSteps {
  public:
    explicit LocalMachineSteps(MachineStepSources sources) : sources_(std::move(sources)) {}
    ~LocalMachineSteps() override { DropTakenCopy(); }
    LocalMachineSteps(const LocalMachineSteps&) = delete;
    LocalMachineSteps& operator=(const LocalMachineSteps&) = delete;

    // Success is judged only by whether a directory stands at the path afterwards, so a folder
    // that already existed also gives true.
    bool MakeProgramFolder(const std::wstring& folder) override {
        MakeProgramFolderTree(folder);
        return IsDirectory(ToNarrow(folder));
    }

    bool TakeSetupFile(int fd, bool isX64, std::optional<SetupFileHeader>& copyHeader) override {
        // Everything from an earlier take is cleared first, so a failed take leaves no copy,
        // unpacked folder or header for later steps to act on.
        DropTakenCopy();
        unpackedFolder_.clear();
        record_ = SetupFileHeader{};
        DownloadCfg manifest;
        std::string text;
        // The manifest comes from this program's own source, never from the request; when there is
        // none, or it does not parse, nothing is copied.
        if (!sources_.readManifest || !sources_.readManifest(isX64, text) ||
            ParseManifest(text.data(), text.size(), manifest) != NoError) {
            LogLine("TakeSetupFile : there is no manifest to check the setup file against.\n");
            return false;
        }
        if (!CopyWithDigest(fd, manifest)) {
            LogLine("TakeSetupFile : the setup file is not the manifest's file.\n");
            DropTakenCopy();
            return false;
        }
        // The caller's word size stands until the copy's header, when it can be located and read,
        // replaces it; a copy without a readable header is still taken, with copyHeader left
        // empty.
        isX64_ = isX64;
        const OpenedFile copy = OpenForReading(copyPath_);
        std::int32_t headerOffset = 0;
        std::int32_t fileLength = 0;
        SetupFileHeader read;
        if (copy.fd.IsOpen() && LocateSetupFileHeader(copy.fd.Get(), headerOffset, fileLength) &&
            ReadFileRegion(copy.fd.Get(), headerOffset, kSetupFileHeaderSize, &read)) {
            copyHeader = read;
            record_ = read;
            isX64_ = read.isX64 != 0;
        }
        return true;
    }

    void CloseRunningProducts(const std::wstring& programFolder) override {
        RunningProductGuard(programFolder, sources_.processes).CloseRunningProducts();
    }

    UnpackOutcome Unpack(const std::wstring& programFolder,
                         const SetupProgressCallback& progress) override {
        UnpackOutcome outcome;
        unpackedFolder_.clear();
        // Without a taken copy the listener still gets a start report and then a failure report,
        // and the outcome carries EACCES with its result left at the default.
        if (copyPath_.empty()) {
            // Nothing was taken: the bytes the download checked are not at hand.
            if (progress) {
                progress(kProgressUnpackStarted, 0, 0);
            }
            LogLine("UnpackSetupFile : the setup file is not the one whose digest was checked.\n");
            if (progress) {
                progress(kProgressUnpackFailed,
                         static_cast<std::int32_t>(UnpackError::SetupFileError), 0);
            }
            LogLine("Open file error %d.\n", EACCES);
            outcome.unpackError = EACCES;
            return outcome;
        }
        // The copy is unpacked, not the caller's file, so only bytes whose digest matched reach
        // the program folder.
        const UnpackResult unpacked = UnpackSetupFileWithResult(ToWide(copyPath_).c_str(), progress,
                                                                programFolder.c_str(), true, true);
        outcome.result = unpacked.result;
        outcome.unpackError = unpacked.error;
        outcome.programFolder = unpacked.programFolder;
        // Only a non-negative result records the folder that the later steps require.
        if (outcome.result >= 0) {
            unpackedFolder_ = outcome.programFolder;
        }
        return outcome;
    }

    void RunMainExecutable(const std::string& arguments, std::chrono::milliseconds step) override {
        if (unpackedFolder_.empty()) {
            return;
        }
        const std::wstring program = MainExecutablePath(unpackedFolder_, isX64_);
        if (!IsRegularFile(ToNarrow(program))) {
            LogLine("Run exe failed. main exe con't found\n.");
            return;
        }
        LogLine("Run Install Params: %s.\n", arguments.c_str());
        // The guard over the unpacked folder lives for the whole run; the lambda handed to the run
        // reports whether a process with the main program's name is found with a nonzero id.
        const RunningProductGuard guard(unpackedFolder_, sources_.processes);
        const std::wstring programName = ToWide(MainExecutableName(isX64_));
        InstallRunOutcome outcome;
        RunMainExecutableForInstall(
            program, arguments, step,
            [&guard, &programName] {
                std::uint32_t processId = 0;
                return guard.FindProcessByName(programName, processId) && processId > 0;
            },
            outcome);
        LogLine("Run main exe install : ExitCode(%d), nWaitCount(%d).\n", outcome.exitCode,
                outcome.waitCount);
    }

    void CreateAllUsersMenuEntries(const ShortcutTexts& texts) override {
        if (!unpackedFolder_.empty()) {
            CreateAllUsersShortcuts(unpackedFolder_, isX64_, texts);
        }
    }

    void RefreshSystemIcons() override { norvik::RefreshSystemIcons(); }

    void WriteUninstallEntry(std::int32_t optionFlags) override {
        if (!unpackedFolder_.empty()) {
            WriteUninstallItem(ProductFactsOf(record_), unpackedFolder_, optionFlags);
        }
    }

  private:
    // The descriptor's bytes, from its start, into a new file of root's own in a private folder,
    // digested as they pass: only the copy can no longer change after the check.
    bool CopyWithDigest(int fd, const DownloadCfg& manifest) {
        // The size is checked here before copying and again through the byte count below, so a
        // manifest size of 1000 with 1004 bytes read still fails.
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != manifest.size) {
            return false;
        }
        int error = 0;
        copyFolder_ = MakePrivateFolder(TempFolder(), error);
        if (copyFolder_.empty()) {
            return false;
        }
        copyPath_ = copyFolder_ + kTakenFileName;
        const OpenedFile copy = OpenForWriting(copyPath_, WriteMode::Truncate, 0600);
        Md5Digest digest;
        std::int64_t copied = 0;
        // Reading starts at offset zero whatever the descriptor's position was; each chunk is
        // written to the copy as it is digested, the digest is compared as upper-case hex, and the
        // copy is synced before it counts as taken.
        return copy.fd.IsOpen() && lseek(fd, 0, SEEK_SET) == 0 &&
               Md5OfOpenFile(fd, digest,
                             [&copy, &copied](const std::uint8_t* data, std::size_t size) {
                                 copied += static_cast<std::int64_t>(size);
                                 return WriteAll(copy.fd.Get(), data, size);
                             }) &&
               copied == manifest.size && Md5UpperHex(digest) == manifest.wholeFileDigest &&
               fsync(copy.fd.Get()) == 0;
    }

    void DropTakenCopy() {
        // The file goes first, because rmdir removes only an empty folder.
        if (!copyPath_.empty()) {
            unlink(copyPath_.c_str());
        }
        if (!copyFolder_.empty()) {
            rmdir(copyFolder_.c_str());
        }
        copyPath_.clear();
        copyFolder_.clear();
    }

    MachineStepSources sources_;
    std::string copyFolder_;  // the private folder of the taken copy, with a trailing '/'
    std::string copyPath_;    // the taken copy; empty when none was taken
    SetupFileHeader record_{};
    bool isX64_ = false;
    std::wstring unpackedFolder_;  // the folder of the last successful unpack
};

}  // namespace

std::unique_ptr<IMachineSteps> MakeLocalMachineSteps(MachineStepSources sources) {
    return std::make_unique<LocalMachineSteps>(std::move(sources));
}

}  // namespace norvik
