#include "platform/process/ProcessTable.h"

#include <dirent.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <thread>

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
    const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
    if (size <= 0) {
        return {};
    }
    std::string path(target, static_cast<std::size_t>(size));
    const std::size_t suffixLength = sizeof kDeletedSuffix - 1;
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
    return commandLine.substr(0, commandLine.find('\0'));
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
        if (!IsAllDigits(entry->d_name)) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::atoi(entry->d_name));
        RunningProcess process{pid, ImagePathOf(pid), FirstArgumentOf(pid)};
        if (!process.imagePath.empty() || !process.firstArgument.empty()) {
            processes.push_back(std::move(process));
        }
    }
    closedir(listing);
    return processes;
}

std::vector<RunningProcess> FindProcessesByImageName(const std::string& fileName) {
    std::vector<RunningProcess> found;
    for (RunningProcess& process : ListRunningProcesses()) {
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

bool EndProcess(pid_t pid, std::chrono::milliseconds grace) {
    if (pid <= 0 || kill(pid, SIGTERM) != 0) {
        return false;
    }
    constexpr std::chrono::milliseconds kStep(10);
    for (auto waited = std::chrono::milliseconds(0); waited < grace; waited += kStep) {
        if (!IsProcessRunning(pid)) {
            return true;
        }
        std::this_thread::sleep_for(kStep);
    }
    if (IsProcessRunning(pid)) {
        kill(pid, SIGKILL);
    }
    return true;
}

bool IsProcessRunning(pid_t pid) {
    std::string text;
    if (!ReadKernelFile("/proc/" + std::to_string(pid) + "/stat", 4096, text)) {
        return false;
    }
    // "pid (comm) S ..." — comm may hold spaces and parentheses; the state follows the last ')'.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

}  // namespace norvik
