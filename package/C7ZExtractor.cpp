#include "package/C7ZExtractor.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "package/SevenZipConsole.h"
#include "platform/FileChecks.h"
#include "platform/MonotonicTick.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "system/DirectoryTree.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitWarnings = 1;

// A new private folder named by the tick count under the temporary folder. mkdir makes it
// atomically and refuses any name that exists, links included, so another user cannot plant
// one; such a name makes the driver wait for the next tick. Empty when no folder can be made.
std::string MakeRunFolder() {
    const std::string temporaryFolder = TempFolder();
    MakeDirectoryTree(ToWide(temporaryFolder));
    for (;;) {
        char name[32];
        std::snprintf(name, sizeof name, "%x/", static_cast<unsigned>(CurrentTick()));
        const std::string runFolder = temporaryFolder + "/" + name;
        if (mkdir(runFolder.c_str(), 0700) == 0) {
            return runFolder;
        }
        if (errno != EEXIST) {
            return {};
        }
        sched_yield();
    }
}

// Writes the whole buffer to a file that must not exist yet.
bool WriteNewFile(const std::string& path, const unsigned char* data, std::int32_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, data, static_cast<std::size_t>(size));
    return close(fd) == 0 && written;
}

std::string OwnProgramName() {
    char path[520] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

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
    if (data == nullptr || outputFolder == nullptr) {
        return 0;
    }
    const std::string runFolder = MakeRunFolder();
    const std::string archiveFolder = runFolder + kArchiveFolderName;
    const std::string archivePath = archiveFolder + kArchiveFileName;
    const bool folderMade = !runFolder.empty() && mkdir(archiveFolder.c_str(), 0700) == 0;
    if (!folderMade || size < 0 || !WriteNewFile(archivePath, data, size)) {
        if (folderMade) {
            DeleteDirectoryTree(ToWide(archiveFolder));
        }
        Fail(k7zDriverFailed);
        errorText = "Write 7z file error";
        return 0;
    }
    const bool exists = FileExists(archivePath);
    std::printf("Temp File : %s, Flag : %d\n", archivePath.c_str(), exists ? 1 : 0);
    if (!exists) {
        Fail(k7zDriverFailed);
        errorText = "File path not exists : " + archivePath;
        return 0;
    }
    if (!RunEngine(archivePath, outputFolder, password)) {
        DeleteDirectoryTree(ToWide(archiveFolder));
        Fail(k7zDriverFailed);
        errorText = "Read 7z file error";
        return 0;
    }
    if (removeTempFolder) {
        DeleteDirectoryTree(ToWide(runFolder));
    }
    return 1;
}

bool C7ZExtractor::RunEngine(const std::string& archivePath, const char* outputFolder,
                             const char* password) {
    // "-aoa": files already there are replaced without a question, as an archive library
    // replaces them; asked on the closed standard input, 7-Zip would give up half-way.
    std::vector<std::string> arguments{OwnProgramName(), "x", archivePath,
                                       std::string("-o") + outputFolder, "-aoa"};
    if (password != nullptr && password[0] != '\0') {
        arguments.push_back(std::string("-p") + password);
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    const int exitCode = Run7zConsole(static_cast<int>(argv.size()), argv.data(), sink_,
                                      ForwardError, ForwardProgress);
    return exitCode == kExitDone || exitCode == kExitWarnings;
}

void C7ZExtractor::Fail(std::int32_t code) {
    if (sink_ != nullptr) {
        sink_->OnError(code);
    }
}

}  // namespace norvik
