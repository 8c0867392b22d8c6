/*
 * Works out the user's and the machine's folders as absolute paths without a trailing slash. An
 * environment variable counts only when it holds an absolute path; otherwise HOME falls back to
 * the effective user's account, and the XDG folders fall back to fixed names under that home.
 * Documents and Desktop come from user-dirs.dirs inside the config folder, so they follow
 * XDG_CONFIG_HOME and then HOME. Machine-wide folders are joined onto NORVIK_SYSTEM_ROOT.
 */
#include "platform/machine/UserFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/DesktopUser.h"
#include "platform/files/FileAccess.h"

namespace norvik {
namespace {

constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

std::string StripTrailingSlashes(std::string path) {
    // Stops at one character so "/" stays "/", while "/home/ann//" becomes "/home/ann".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::optional<std::string> AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset or relative value such as "tmp" counts as absent, and the caller's fallback
    // applies.
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return StripTrailingSlashes(value);
}

std::string HomeOfUid(uid_t uid) {
    const std::optional<DesktopUser> user = UserOfUid(uid);
    // Empty when the uid has no account.
    return user ? StripTrailingSlashes(user->home) : std::string();
}

std::string XdgFolder(const char* variable, const char* fallback) {
    if (std::optional<std::string> folder = AbsoluteFromEnvironment(variable)) {
        return *folder;
    }
    return HomeFolder() + fallback;
}

// XDG_..._DIR from user-dirs.dirs: "$HOME/Name" or an absolute path, in double quotes.
std::optional<std::string> UserDirsEntry(const std::string& key) {
    std::string content;
    if (!ReadSmallFile(ConfigHomeFolder() + "/user-dirs.dirs", kMaxUserDirsBytes, content)) {
        return std::nullopt;
    }
    std::istringstream file(content);
    std::string line;
    const std::string prefix = key + "=\"";
    while (std::getline(file, line)) {
        // Only lines that start with key=" and end with a quote count; comments and other keys are
        // skipped.
        if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"') {
            continue;
        }
        // Drops the prefix and the closing quote: XDG_DESKTOP_DIR="$HOME/Desk" leaves $HOME/Desk,
        // which with HOME=/home/ann becomes /home/ann/Desk.
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0) {
            value = HomeFolder() + value.substr(5);
        }
        // The first matching line decides; a value that is still relative returns nothing, so the
        // caller's default under home applies.
        if (value.empty() || value[0] != '/') {
            return std::nullopt;
        }
        return StripTrailingSlashes(value);
    }
    return std::nullopt;
}

}  // namespace

std::string HomeFolder() {
    if (std::optional<std::string> home = AbsoluteFromEnvironment("HOME")) {
        return *home;
    }
    return HomeOfUid(geteuid());
}

std::string ConfigHomeFolder() {
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string DataHomeFolder() {
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string DocumentsFolder() {
    if (std::optional<std::string> folder = UserDirsEntry("XDG_DOCUMENTS_DIR")) {
        return *folder;
    }
    return HomeFolder() + "/Documents";
}

std::string DesktopFolder() {
    if (std::optional<std::string> folder = UserDirsEntry("XDG_DESKTOP_DIR")) {
        return *folder;
    }
    return HomeFolder() + "/Desktop";
}

std::string TempFolder() {
    return AbsoluteFromEnvironment("TMPDIR").value_or("/tmp");
}

std::string UserApplicationsFolder() {
    return DataHomeFolder() + "/applications";
}

std::string SystemRoot() {
    return AbsoluteFromEnvironment("NORVIK_SYSTEM_ROOT").value_or("/");
}

std::string UnderSystemRoot(const std::string& absolutePath) {
    const std::string root = SystemRoot();
    // Keeps "/opt" from turning into "//opt"; with root /mnt/sys it gives /mnt/sys/opt.
    return root == "/" ? absolutePath : root + absolutePath;
}

std::string ProgramFilesFolder() {
    return UnderSystemRoot("/opt");
}

std::string AllUsersApplicationsFolder() {
    return UnderSystemRoot("/usr/local/share/applications");
}

}  // namespace norvik
