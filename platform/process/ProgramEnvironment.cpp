#include "platform/process/ProgramEnvironment.h"

#include <sys/stat.h>

extern char** environ;

namespace norvik {
namespace {

constexpr char kUserPath[] = "PATH=/usr/local/bin:/usr/bin:/bin";
constexpr char kRootPath[] = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool IsOwnedBy(const std::string& path, uid_t uid, mode_t kind) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && info.st_uid == uid && (info.st_mode & S_IFMT) == kind;
}

// The setup's value of a name, when it has a non-empty one.
bool ValueOf(const std::string& name, std::string& value) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.size() > name.size() + 1 && text.compare(0, name.size(), name) == 0 &&
            text[name.size()] == '=') {
            value = text.substr(name.size() + 1);
            return true;
        }
    }
    return false;
}

void AddLocale(std::vector<std::string>& texts) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name == "LANG" || name.compare(0, 3, "LC_") == 0) {
            texts.push_back(text);
        }
    }
}

// The X authority file the setup was given, only when it belongs to the account: under sudo that
// is the desktop user's own; root's would hand the user root's cookies. Else the account's
// ~/.Xauthority, when it has one.
void AddXAuthority(const DesktopUser& account, std::vector<std::string>& texts) {
    std::string file;
    if (!ValueOf("XAUTHORITY", file) || file[0] != '/' || !IsOwnedBy(file, account.uid, S_IFREG)) {
        file = account.home + "/.Xauthority";
        if (account.home.empty() || !IsOwnedBy(file, account.uid, S_IFREG)) {
            return;
        }
    }
    texts.push_back("XAUTHORITY=" + file);
}

// The runtime folder and bus of the account's own session; the setup's would be root's.
void AddSessionOf(const DesktopUser& account, std::vector<std::string>& texts) {
    const std::string runtimeFolder = "/run/user/" + std::to_string(account.uid);
    if (!IsOwnedBy(runtimeFolder, account.uid, S_IFDIR)) {
        return;
    }
    texts.push_back("XDG_RUNTIME_DIR=" + runtimeFolder);
    if (IsOwnedBy(runtimeFolder + "/bus", account.uid, S_IFSOCK)) {
        texts.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtimeFolder + "/bus");
    }
}

}  // namespace

std::vector<std::string> ProgramEnvironment(const DesktopUser& account) {
    std::vector<std::string> texts;
    if (!account.home.empty()) {
        texts.push_back("HOME=" + account.home);
    }
    if (!account.name.empty()) {
        texts.push_back("USER=" + account.name);
        texts.push_back("LOGNAME=" + account.name);
    }
    texts.push_back(account.uid == 0 ? kRootPath : kUserPath);
    AddLocale(texts);
    std::string value;
    if (ValueOf("DISPLAY", value)) {
        texts.push_back("DISPLAY=" + value);
    }
    // A name, which the program finds in its own runtime folder; a path could lead elsewhere.
    if (ValueOf("WAYLAND_DISPLAY", value) && value.find('/') == std::string::npos) {
        texts.push_back("WAYLAND_DISPLAY=" + value);
    }
    AddXAuthority(account, texts);
    AddSessionOf(account, texts);
    return texts;
}

}  // namespace norvik
