/*
 * Turns shortcut requests into desktop-entry files (.desktop). CreateShortcut resolves the
 * location to the desktop folder or an applications folder, creates menu folders and any
 * sub-folder, and then calls CreateLink. CreateLink builds a DesktopEntry, renders it and writes
 * it through JFile. A web address becomes a link entry; any other target becomes an application
 * entry with split arguments, a working folder and an icon found beside the program. Files written
 * to the desktop get an executable mode and a gio trust mark; menu files do not.
 */
#include "system/Shortcuts.h"

#include <strings.h>
#include <sys/stat.h>

#include "platform/TextCodec.h"
#include "platform/files/FileChecks.h"
#include "platform/files/FileMode.h"
#include "platform/machine/UserFolders.h"
#include "platform/process/ProcessLauncher.h"
#include "system/DesktopEntry.h"
#include "system/DesktopTools.h"
#include "system/DirectoryTree.h"
#include "system/JFile.h"
#include "system/PathText.h"

namespace norvik {
namespace {

// Owner read-write, others read-only; menu entries carry no execute bit.
constexpr mode_t kMenuEntryMode = 0644;
// Desktops start a desktop-folder entry only when it is executable (and, for GNOME, trusted).
constexpr mode_t kDesktopEntryMode = 0755;

std::string TextOf(const wchar_t* text) {
    return text != nullptr ? ToNarrow(text) : std::string();
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The icon file shipped beside a program: its name with ".png" or ".svg" in place of ".exe".
std::string ProgramIconOf(const std::string& program) {
    std::string stem = program;
    // Only a trailing ".exe" in any letter case is cut, and a bare ".exe" is kept. For example,
    // "/opt/p/App.EXE" tries "/opt/p/App.png" and then "/opt/p/App.svg"; with neither file the
    // icon is empty.
    if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".exe") == 0) {
        stem.resize(stem.size() - 4);
    }
    for (const char* extension : {".png", ".svg"}) {
        if (IsRegularFile(stem + extension)) {
            return stem + extension;
        }
    }
    return {};
}

// The given icon; else a program's own icon file; a web link shows the desktop's own icon.
std::string IconOf(const DesktopEntry& entry, const wchar_t* iconPath) {
    if (iconPath != nullptr) {
        // A caller's icon path is used even if that file does not exist.
        return TextOf(iconPath);
    }
    return entry.kind == DesktopEntry::Kind::Application ? ProgramIconOf(entry.target)
                                                         : std::string();
}

DesktopEntry EntryFor(const std::string& target, const wchar_t* name, const wchar_t* workDir,
                      const wchar_t* description, const wchar_t* iconPath,
                      const wchar_t* arguments) {
    DesktopEntry entry;
    entry.kind = IsWebAddress(target) ? DesktopEntry::Kind::Link : DesktopEntry::Kind::Application;
    entry.name = TextOf(name);
    entry.comment = TextOf(description);
    entry.target = target;
    // Arguments and working folder are dropped for a link entry.
    if (entry.kind == DesktopEntry::Kind::Application) {
        entry.arguments = SplitParameters(TextOf(arguments));
        entry.workingFolder = TextOf(workDir);
    }
    entry.icon = IconOf(entry, iconPath);
    return entry;
}

// The one place a shortcut reaches the disk: through JFile, which makes a file in the desktop
// user's home that user's.
bool WriteEntryFile(const std::string& path, const std::string& text, mode_t mode) {
    JFile file;
    if (!file.Open(ToWide(path), JFILE_WRITE | JFILE_BINARY)) {
        return false;
    }
    const int size = static_cast<int>(text.size());
    // Seek writes the stream's buffer out, so a full disk shows here, not in a silent close.
    const bool written =
        file.Write(text.data(), size) == size && file.Seek(0, SEEK_END) == 0 && file.Tell() == size;
    file.Close();
    // The mode is set only after a complete write, because && stops at the first false; a failure
    // of either step returns false.
    return written && SetRegularFileMode(path, mode);
}

void MarkTrusted(const std::string& path) {
    // The tool's outcome is ignored, so CreateLink reports success once the file is written,
    // trusted or not.
    RunDesktopTool(GetDesktopTools().gio,
                   {"set", "-t", "string", path, "metadata::trusted", "true"});
}

}  // namespace

std::string ShortcutLocationFolder(ShortcutLocation location) {
    switch (location) {
        case ShortcutLocation::UserPrograms:
            return UserApplicationsFolder();
        case ShortcutLocation::AllUsersPrograms:
            return AllUsersApplicationsFolder();
        // Every location other than the two applications folders, Desktop included, maps to the
        // desktop folder.
        default:
            return DesktopFolder();
    }
}

HRESULT CreateShortcut(const wchar_t* target, const wchar_t* folderOrWorkDir, const wchar_t* name,
                       ShortcutLocation location, const wchar_t* subFolder,
                       const wchar_t* description, const wchar_t* iconPath,
                       const wchar_t* arguments) {
    if (target == nullptr || name == nullptr) {
        return E_POINTER;
    }
    std::wstring folder = ToWide(ShortcutLocationFolder(location));
    const bool isMenu = location == ShortcutLocation::UserPrograms ||
                        location == ShortcutLocation::AllUsersPrograms;
    if (isMenu) {
        // Only applications folders are created here; a missing desktop folder makes the check
        // below fail with E_FAIL.
        MakeDirectoryTree(folder);
    }
    if (!IsFolder(ToNarrow(folder))) {
        return E_FAIL;
    }
    if (subFolder != nullptr) {
        // A sub-folder that would reach the path length limit fails the whole shortcut instead of
        // writing into the parent folder.
        if (!PathAppend(folder, subFolder)) {
            return E_FAIL;
        }
        // A failure here shows up later, when the entry file cannot be opened.
        MakeDirectoryTree(folder);
    }
    // The hotkey 0 and show command 1 passed here are ignored by CreateLink.
    return CreateLink(target, folder.c_str(), name, folderOrWorkDir, 0, description, iconPath,
                      arguments, 1)
               ? S_OK
               : E_FAIL;
}

bool CreateLink(const wchar_t* target, const wchar_t* folder, const wchar_t* name,
                const wchar_t* workDir, std::uint16_t /*hotkey*/, const wchar_t* description,
                const wchar_t* iconPath, const wchar_t* arguments, int /*showCmd*/) {
    if (folder == nullptr || target == nullptr || name == nullptr) {
        return false;
    }
    const DesktopEntry entry =
        EntryFor(TextOf(target), name, workDir, description, iconPath, arguments);
    // A '/' in the name would place the file outside the folder, so such names are refused.
    if (!CanWriteDesktopEntry(entry) || entry.name.find('/') != std::string::npos) {
        return false;
    }
    const std::string folderPath = TextOf(folder);
    // For example, folder "/home/u/Desktop" and name "App" give "/home/u/Desktop/App.desktop".
    const std::string path = folderPath + "/" + entry.name + ".desktop";
    // The folders are compared as text, so a desktop folder spelled differently (a trailing slash,
    // a link) is treated as a menu folder: it gets mode 0644 and no trust mark.
    const bool onDesktop = folderPath == DesktopFolder();
    if (!WriteEntryFile(path, DesktopEntryText(entry),
                        onDesktop ? kDesktopEntryMode : kMenuEntryMode)) {
        return false;
    }
    if (onDesktop) {
        MarkTrusted(path);
    }
    return true;
}

}  // namespace norvik
