/*
 * Reads the process table from /proc. Each all-digit entry is a pid whose exe link, cmdline and
 * status file fill a RunningProcess through ReadRunningProcess. Listing and the name search build
 * on that function, and a process whose program and first argument both fail to read is left out.
 * IsProcessRunning reads only the state letter of the stat file.
 */
#include "platform/process/ProcessTable.h"

#include <dirent.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "platform/files/FileAccess.h"

namespace norvik {
namespace {

// Far more than the kernel shows of any command line (one page, or the arguments' size).
constexpr std::size_t kMaxCommandLineBytes = 1 << 20;

// The kernel marks a program replaced or deleted since start with this suffix.
constexpr char kDeletedSuffix[] = " (deleted)";

std::string ImagePathOf(pid_t pid) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink does not end the text with a NUL, so its returned size builds the string; it fails
    // for kernel threads and for processes the caller may not inspect, which gives an empty path.
    const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
    if (size <= 0) {
        return {};
    }
    std::string path(target, static_cast<std::size_t>(size));
    const std::size_t suffixLength = sizeof kDeletedSuffix - 1;
    // For example, "/usr/bin/app (deleted)" becomes "/usr/bin/app"; a path that is only the suffix
    // is kept.
    if (path.size() > suffixLength &&
        path.compare(path.size() - suffixLength, suffixLength, kDeletedSuffix) == 0) {
        path.resize(path.size() - suffixLength);
    }
    return path;
}

// argv[0]: the command line up to its first NUL.
std::string FirstArgumentOf(pid_t pid) {
    std::string commandLine;
    if (!ReadKernelFile("/proc/" + std::to_string(pid) + "/cmdline", kMaxCommandLineBytes,
                        commandLine)) {
        return {};
    }
    // With no NUL, find gives npos and the whole text is kept.
    return commandLine.substr(0, commandLine.find('\0'));
}

// The real and effective user ids from the "Uid:" line of the process's status.
void ReadUidsOf(pid_t pid, RunningProcess& process) {
    std::string status;
    if (!ReadKernelFile("/proc/" + std::to_string(pid) + "/status", 16384, status)) {
        return;
    }
    const std::size_t line = status.find("\nUid:");
    unsigned long realUid = 0;
    unsigned long effectiveUid = 0;
    // Skips "\nUid:". The line holds the real, effective, saved and filesystem ids, and only the
    // first two are read; if it does not parse, both ids stay kUnknownUid.
    if (line != std::string::npos &&
        std::sscanf(status.c_str() + line + 5, "%lu %lu", &realUid, &effectiveUid) == 2) {
        process.realUid = static_cast<uid_t>(realUid);
        process.effectiveUid = static_cast<uid_t>(effectiveUid);
    }
}

bool IsAllDigits(const char* text) {
    for (; *text != '\0'; ++text) {
        if (!std::isdigit(static_cast<unsigned char>(*text))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<RunningProcess> ListRunningProcesses() {
    std::vector<RunningProcess> processes;
    DIR* listing = opendir("/proc");
    if (listing == nullptr) {
        return processes;
    }
    while (const dirent* entry = readdir(listing)) {
        // Skips ".", ".." and named entries such as "self".
        if (!IsAllDigits(entry->d_name)) {
            continue;
        }
        RunningProcess process;
        if (ReadRunningProcess(static_cast<pid_t>(std::atoi(entry->d_name)), process)) {
            processes.push_back(std::move(process));
        }
    }
    closedir(listing);
    return processes;
}

bool ReadRunningProcess(pid_t pid, RunningProcess& process) {
    // The aggregate initialisation also resets both uids to kUnknownUid, so no ids from earlier
    // contents of process survive a failed status read.
    process = RunningProcess{pid, ImagePathOf(pid), FirstArgumentOf(pid)};
    ReadUidsOf(pid, process);
    return !process.imagePath.empty() || !process.firstArgument.empty();
}

std::vector<RunningProcess> FindProcessesByImageName(const std::string& fileName) {
    std::vector<RunningProcess> found;
    for (RunningProcess& process : ListRunningProcesses()) {
        // With no '/', npos + 1 wraps to 0 and the whole path is the name; an empty image path
        // gives an empty name.
        const std::string name = process.imagePath.substr(process.imagePath.find_last_of('/') + 1);
        if (strcasecmp(name.c_str(), fileName.c_str()) == 0) {
            found.push_back(std::move(process));
        }
    }
    return found;
}

bool KillProcess(pid_t pid) {
    return pid > 0 && kill(pid, SIGKILL) == 0;
}

bool IsProcessRunning(pid_t pid) {
    std::string text;
    if (!ReadKernelFile("/proc/" + std::to_string(pid) + "/stat", 4096, text)) {
        return false;
    }
    // "pid (comm) S ..." — comm may hold spaces and parentheses; the state follows the last ')'.
    const std::size_t close = text.rfind(')');
    // close + 2 skips ") ". In "42 (a) b) S 1" the last ')' is the one after b, so the state is S.
    // Z is a zombie and X a dead process.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

}  // namespace norvik
