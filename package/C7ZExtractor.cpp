/*
 * Drives one 7z extraction through the 7-Zip console run inside this process. ExtractBuffer and
 * ExtractFileRegion each wrap their source in an ArchiveWriter. Extract writes that source as a
 * new file in a fresh private run folder and has RunEngine hand its path to RunSevenZip.
 * ExtractFileRegion can skip the copy and give the console the setup file itself through /proc.
 * The sink receives the engine's errors and progress through the two forwarding functions, and the
 * driver's own failure code through Fail.
 */
#include "package/C7ZExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "package/InPlaceArchive.h"
#include "package/SevenZipConsole.h"
#include "platform/TextCodec.h"
#include "platform/files/FileChecks.h"
#include "platform/files/FileCopy.h"
#include "platform/files/PrivateFolder.h"
#include "platform/files/UniqueFd.h"
#include "platform/machine/UserFolders.h"
#include "system/DirectoryTree.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

// Exit codes of the console that RunEngine takes as success; the second covers a run that finished
// with warnings.
constexpr int kExitDone = 0;
constexpr int kExitWarnings = 1;

// The run folder in the temporary folder; empty when none can be made there.
std::string MakeRunFolder() {
    // The temporary folder tree is made first so the private folder has a parent to go in. The
    // error MakePrivateFolder reports is not used: callers test only for an empty path.
    const std::string temporaryFolder = TempFolder();
    MakeDirectoryTree(ToWide(temporaryFolder));
    int error = 0;
    return MakePrivateFolder(temporaryFolder, error);
}

// A file that must not exist yet, filled by writeArchive.
bool WriteNewFile(const std::string& path, const std::function<bool(int)>& writeArchive) {
    // O_EXCL with O_NOFOLLOW refuses any file or link already at path. The archive therefore lands
    // only in a file this call created, readable by its owner alone (0600).
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) {
        return false;
    }
    const bool written = writeArchive(fd.Get());
    // The result of close counts too, since a write error can be reported only at close; both
    // close and the writer must succeed.
    return close(fd.Release()) == 0 && written;
}

std::string OwnProgramName() {
    char path[520] = {};
    // readlink does not terminate the string, so the returned length bounds the copy, and one byte
    // is kept spare. A failed read gives an empty name, which then becomes the console's first
    // argument.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The open file as a path the console can open while this process holds the descriptor: the very
// file, whatever now has its name. Empty when /proc is not there to give it.
std::string DescriptorPath(int fd) {
    // The /proc fd link reopens the very file the descriptor refers to, even if its name has since
    // been moved or replaced. The access call tests that /proc is there and the link is readable.
    const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

// These functions are trampolines for RunSevenZip's plain function callbacks. The context they
// receive is sink_, cast back to the interface.
void ForwardError(void* context, std::int32_t code) {
    static_cast<I7zFileInfoCallback*>(context)->OnError(code);
}

void ForwardProgress(void* context, std::int32_t value, std::int32_t high) {
    static_cast<I7zFileInfoCallback*>(context)->OnProgress(value, high);
}

}  // namespace

int C7ZExtractor::ExtractBuffer(const unsigned char* data, std::int32_t size,
                                const char* outputFolder, const char* password,
                                std::string& errorText, bool removeTempFolder) {
    // A null data pointer or output folder returns 0 before errorText is touched, and the sink is
    // not told.
    if (data == nullptr || outputFolder == nullptr) {
        return 0;
    }
    // A negative size makes the writer fail, which Extract reports as a write error after deleting
    // the run folder.
    const ArchiveWriter writeArchive = [data, size](int archiveFd) {
        return size >= 0 && WriteAll(archiveFd, data, static_cast<std::size_t>(size));
    };
    return Extract(writeArchive, outputFolder, password, errorText, removeTempFolder);
}

int C7ZExtractor::ExtractFileRegion(int fd, std::int64_t offset, std::int32_t size,
                                    const char* outputFolder, const char* password,
                                    std::string& errorText, bool removeTempFolder) {
    if (fd < 0 || outputFolder == nullptr) {
        return 0;
    }
    // Reading in place is tried only when the copy would be deleted anyway; this path creates no
    // run folder. When /proc gives no path, the copy path below is used instead.
    if (removeTempFolder && SevenZipReadsInPlace() && IsArchiveReadableInPlace(fd, offset, size)) {
        const std::string setupFile = DescriptorPath(fd);
        if (!setupFile.empty()) {
            // inPlace adds -t7z, so the console reads the 7z archive that sits inside the whole
            // setup file.
            if (!RunEngine(setupFile, outputFolder, password, true)) {
                Fail(k7zDriverFailed);
                errorText = "Read 7z file error";
                return 0;
            }
            return 1;
        }
    }
    // CopyFileRegion moves the size bytes at offset of fd into the new archive file.
    const ArchiveWriter writeArchive = [fd, offset, size](int archiveFd) {
        return size >= 0 && CopyFileRegion(fd, offset, size, archiveFd);
    };
    return Extract(writeArchive, outputFolder, password, errorText, removeTempFolder);
}

int C7ZExtractor::Extract(const ArchiveWriter& writeArchive, const char* outputFolder,
                          const char* password, std::string& errorText, bool removeTempFolder) {
    // The derived paths are non-empty even when runFolder is empty, so folderMade tests runFolder
    // itself. For example, if MakeRunFolder fails, archiveFolder is just "quillix_7z/" and mkdir
    // is never called.
    const std::string runFolder = MakeRunFolder();
    const std::string archiveFolder = runFolder + kArchiveFolderName;
    const std::string archivePath = archiveFolder + kArchiveFileName;
    const bool folderMade = !runFolder.empty() && mkdir(archiveFolder.c_str(), 0700) == 0;
    // Every failure from here deletes the run folder if there is one, tells the sink
    // k7zDriverFailed, sets errorText and yields 0.
    const auto failWith = [&](const std::string& text) {
        if (!runFolder.empty()) {
            DeleteDirectoryTree(ToWide(runFolder));
        }
        Fail(k7zDriverFailed);
        errorText = text;
        return 0;
    };
    if (!folderMade || !WriteNewFile(archivePath, writeArchive)) {
        return failWith("Write 7z file error");
    }
    // The existence check and printed line come after a successful write; a file missing at this
    // point still counts as a failure.
    const bool exists = FileExists(archivePath);
    std::printf("Temp File : %s, Flag : %d\n", archivePath.c_str(), exists ? 1 : 0);
    if (!exists) {
        return failWith("File path not exists : " + archivePath);
    }
    if (!RunEngine(archivePath, outputFolder, password, false)) {
        return failWith("Read 7z file error");
    }
    // Without removeTempFolder, this method leaves the run folder and the archive copy in place
    // after a success.
    if (removeTempFolder) {
        DeleteDirectoryTree(ToWide(runFolder));
    }
    return 1;
}

bool C7ZExtractor::RunEngine(const std::string& archivePath, const char* outputFolder,
                             const char* password, bool inPlace) {
    // "-aoa": files already there are replaced without a question, as an archive library
    // replaces them; asked on the closed standard input, 7-Zip would give up half-way.
    std::vector<std::string> arguments{OwnProgramName(), "x", archivePath,
                                       std::string("-o") + outputFolder, "-aoa"};
    // An empty password adds no -p switch at all.
    if (password != nullptr && password[0] != '\0') {
        arguments.push_back(std::string("-p") + password);
    }
    if (inPlace) {
        // Only the 7z handler looks at the file, so the executable before the archive is no
        // archive of another kind.
        arguments.push_back("-t7z");
    }
    // argv points into the strings held by arguments, which live until RunSevenZip returns.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    const int exitCode = RunSevenZip(static_cast<int>(argv.size()), argv.data(), sink_,
                                     ForwardError, ForwardProgress);
    // Any other exit code makes the run a failure.
    return exitCode == kExitDone || exitCode == kExitWarnings;
}

// Without a sink, a failure is reported only through the return value and errorText.
void C7ZExtractor::Fail(std::int32_t code) {
    if (sink_ != nullptr) {
        sink_->OnError(code);
    }
}

}  // namespace norvik
