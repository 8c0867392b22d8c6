#include "system/RunningProductGuard.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/DesktopUser.h"
#include "platform/TextCodec.h"
#include "platform/files/ResolvedPath.h"
#include "platform/process/ProcessEnding.h"

namespace norvik {
namespace {

std::string FileNameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return !a.empty() && a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool NameFromProgram(const RunningProcess& process, const std::string& name) {
    return SameName(FileNameOf(process.imagePath), name);
}

bool NameFromFirstArgument(const RunningProcess& process, const std::string& name) {
    return SameName(FileNameOf(process.firstArgument), name);
}

bool CarriesName(const RunningProcess& process, const std::string& name) {
    return NameFromProgram(process, name) || NameFromFirstArgument(process, name);
}

// An absolute path with its folder part resolved (links, "..", "."); the file name is kept as it
// is, so a link named like a program counts where the link lies. Empty for a relative path or when
// the folder does not exist.
std::string CanonicalFolderPath(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        return {};
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = ResolvedPath(slash == 0 ? "/" : path.substr(0, slash));
    if (folder.empty()) {
        return {};
    }
    return (folder == "/" ? folder : folder + "/") + path.substr(slash + 1);
}

bool IsInside(const std::string& path, const std::string& folder) {
    return !path.empty() && !folder.empty() && path.size() > folder.size() &&
           path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

// Whether the program or the first argument that carries the name lies inside folder (a canonical
// path; empty when the program folder does not exist, so nothing lies inside it).
bool CarriesNameInside(const RunningProcess& process, const std::string& name,
                       const std::string& folder) {
    return (NameFromProgram(process, name) && IsInside(process.imagePath, folder)) ||
           (NameFromFirstArgument(process, name) &&
            IsInside(CanonicalFolderPath(process.firstArgument), folder));
}

// The users whose processes a name alone may end: root, the setup's own user and the desktop user
// behind it. Another user's program that merely carries a product's name is none of the setup's.
std::vector<uid_t> OwnersToEnd() {
    std::vector<uid_t> owners = {0, geteuid()};
    if (const std::optional<DesktopUser> user = FindDesktopUser()) {
        owners.push_back(user->uid);
    }
    return owners;
}

bool IsRunByOneOf(const RunningProcess& process, const std::vector<uid_t>& owners) {
    const auto isOwner = [&owners](uid_t uid) {
        return uid != kUnknownUid && std::find(owners.begin(), owners.end(), uid) != owners.end();
    };
    return isOwner(process.realUid) && isOwner(process.effectiveUid);
}

}  // namespace

RunningProductGuard::RunningProductGuard(std::wstring programFolder, ProcessSource processes)
    : programFolder_(std::move(programFolder)), processes_(std::move(processes)) {}

void RunningProductGuard::CloseRunningProducts() const {
    for (const char* name : kGuardedProgramNames) {
        KillProcessByName(ToWide(name));
    }
}

bool RunningProductGuard::KillProcessByName(const std::wstring& exeName) const {
    const std::string name = ToNarrow(exeName);
    const bool onlyInProgramFolder = SameName(name, kSharedProgramName);
    const std::string folder = onlyInProgramFolder ? ResolvedPath(ToNarrow(programFolder_)) : "";
    const std::vector<uid_t> owners = OwnersToEnd();
    const auto matches = [&](const RunningProcess& process) {
        return onlyInProgramFolder ? CarriesNameInside(process, name, folder)
                                   : CarriesName(process, name) && IsRunByOneOf(process, owners);
    };
    for (const RunningProcess& process : processes_()) {
        // The list is a moment old: the process is checked again once it is held.
        if (matches(process) && EndProcessIfStill(process.pid, matches, kEndGrace)) {
            return true;
        }
    }
    return false;
}

bool RunningProductGuard::FindProcessByName(const std::wstring& exeName,
                                            std::uint32_t& processId) const {
    const std::string name = ToNarrow(exeName);
    for (const RunningProcess& process : processes_()) {
        if (CarriesName(process, name)) {
            processId = static_cast<std::uint32_t>(process.pid);
            return true;
        }
    }
    return false;
}

void CloseRunningProducts(const std::wstring& programFolder) {
    RunningProductGuard(programFolder).CloseRunningProducts();
}

bool KillProcessByName(const std::wstring& exeName, const std::wstring& programFolder) {
    return RunningProductGuard(programFolder).KillProcessByName(exeName);
}

bool FindProcessByName(const std::wstring& exeName, std::uint32_t& processId) {
    return RunningProductGuard(std::wstring()).FindProcessByName(exeName, processId);
}

}  // namespace norvik
