// The demo product's uninstaller ("uninstall.exe" in the program folder). It undoes what the
// setup made for the install in its own folder, and nothing else: the desktop entries that point
// into that folder (and the product's web link beside them), the uninstall key whose
// "InstallLocation" is that folder, then exactly the files and folders the install's list names
// and the folders the install made, once empty. Without a sound list naming its own folder it
// removes nothing. It prints what it removed and what it left. " /SILENT" asks for no questions;
// this one asks none anyway.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "package/InstallList.h"
#include "package/InstallRemoval.h"
#include "package/SetupFileHeader.h"
#include "platform/TextCodec.h"
#include "platform/keystore/KeyStoreKey.h"
#include "platform/machine/UserFolders.h"
#include "system/DirectoryTree.h"
#include "system/ProductPrograms.h"
#include "system/ShortcutSet.h"
#include "system/UninstallKey.h"

namespace norvik {
namespace {

std::string OwnFolder() {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string text(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return text.substr(0, text.find_last_of('/'));
}

bool IsRealFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The product header the setup left beside the uninstaller; false when the folder holds none.
bool ReadProductHeader(const std::string& folder, SetupFileHeader& header) {
    std::ifstream file(folder + "/" + kUninstallerHeaderCopyName, std::ios::binary);
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    return file.gcount() == sizeof header &&
           HeaderText(header.signature) == std::string(kHeaderSignature);
}

// A key of a desktop entry's main group, with the value escapes \\ \s \n \t \r undone.
std::string DesktopEntryValue(const std::string& path, const std::string& key) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size() + 1, key + "=") != 0) {
            continue;
        }
        std::string value;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                value += next == 's'   ? ' '
                         : next == 'n' ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                                       : next;
            } else {
                value += line[i];
            }
        }
        return value;
    }
    return std::string();
}

// Entries the setup made for this install: they work in the program folder, or are the
// product's web link inside the product's own menu folder.
bool IsOwnDesktopEntry(const std::string& path, const std::string& programFolder,
                       bool inProductMenu) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return DesktopEntryValue(path, "Path") == programFolder ||
           (inProductMenu && DesktopEntryValue(path, "Type") == "Link" &&
            DesktopEntryValue(path, "URL") == ToNarrow(ProductWebPageAddress()));
}

void RemoveMenuEntries(const std::string& applicationsFolder, const std::string& productName,
                       const std::string& programFolder) {
    const std::string menu = applicationsFolder + "/" + productName;
    if (!IsRealFolder(menu)) {
        return;
    }
    std::vector<std::string> entries;
    if (DIR* listing = opendir(menu.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) {
                entries.push_back(menu + "/" + name);
            }
        }
        closedir(listing);
    }
    for (const std::string& entry : entries) {
        if (IsOwnDesktopEntry(entry, programFolder, true)) {
            unlink(entry.c_str());
        }
    }
    rmdir(menu.c_str());  // only when nothing else is left in it
}

void RemoveDesktopEntries(const std::string& programFolder, bool isX64) {
    const std::string productName = ToNarrow(ShortcutProductName(isX64));
    const std::string desktopEntry = DesktopFolder() + "/" + productName + ".desktop";
    if (IsOwnDesktopEntry(desktopEntry, programFolder, false)) {
        unlink(desktopEntry.c_str());
    }
    RemoveMenuEntries(UserApplicationsFolder(), productName, programFolder);
    RemoveMenuEntries(AllUsersApplicationsFolder(), productName, programFolder);
}

// The uninstall key of the product, only when it names this program folder.
void RemoveUninstallKey(const ProductFacts& facts, const std::string& programFolder) {
    std::string parentPath = kUninstallKeyPath;
    parentPath.pop_back();
    std::string parentFolder = KeyStoreKey::RootFolder(RegistryRoot::LocalMachine);
    for (const char* name : {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion", "Uninstall"}) {
        parentFolder += std::string("/") + name;
    }
    KeyStoreKey parent;
    if (!IsRealFolder(parentFolder) ||
        KeyStoreKey::CreateOrOpen(RegistryRoot::LocalMachine, parentPath, parent) != 0) {
        return;
    }
    const std::string keyName = UninstallKeyName(facts);
    std::string name;
    for (std::uint32_t index = 0; parent.EnumSubKey(index, name) == 0; ++index) {
        if (strcasecmp(name.c_str(), keyName.c_str()) != 0) {
            continue;
        }
        KeyStoreKey key;
        RegistryValue location;
        if (KeyStoreKey::CreateOrOpen(RegistryRoot::LocalMachine, parentPath + "\\" + name, key) ==
                0 &&
            key.QueryValue("InstallLocation", location) == 0 && !location.data.empty() &&
            std::string(location.data.begin(), location.data.end() - 1) == programFolder) {
            DeleteDirectoryTree(ToWide(key.Folder()));
        }
        return;
    }
}

}  // namespace
}  // namespace norvik

int main() {
    using namespace norvik;
    const std::string folder = OwnFolder();
    if (folder.empty() || folder[0] != '/' || folder == "/") {
        std::fprintf(stderr, "uninstall.exe: \"%s\" is no program folder; nothing removed\n",
                     folder.c_str());
        return 1;
    }
    InstallList list;
    const ListState state = ReadInstallList(folder, list);
    SetupFileHeader header{};
    if (state != ListState::Sound || !ReadProductHeader(folder, header)) {
        std::fprintf(stderr, "uninstall.exe: %s in %s; nothing removed\n",
                     state != ListState::Sound ? DescribeListState(state)
                                               : "there is no product header copy",
                     folder.c_str());
        return 1;
    }
    const std::string parent = folder.substr(0, folder.find_last_of('/'));
    if (access(parent.empty() ? "/" : parent.c_str(), W_OK) != 0) {
        std::fprintf(stderr, "uninstall.exe: removing %s needs root: run it with sudo\n",
                     folder.c_str());
        return 1;
    }
    const ProductFacts facts = ProductFactsOf(header);
    RemoveDesktopEntries(folder, facts.isX64);
    RemoveUninstallKey(facts, folder);
    const RemovalReport report = RemoveListedInstall(list);
    for (const std::string& path : report.removed) {
        std::printf("removed %s\n", path.c_str());
    }
    for (const std::string& path : report.keptFolders) {
        std::printf("left %s: it holds files the install did not make\n", path.c_str());
    }
    for (const std::string& problem : report.failed) {
        std::printf("left %s\n", problem.c_str());
    }
    if (IsRealFolder(folder) && std::find(list.madeFolders.begin(), list.madeFolders.end(),
                                          folder) == list.madeFolders.end()) {
        std::printf("left %s: it was there before the install\n", folder.c_str());
    }
    return report.failed.empty() ? 0 : 1;
}
