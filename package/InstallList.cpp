/*
 * Turns an install list into text and back, and reads and writes it in the program folder.
 * FormatInstallList writes a header, the escaped program folder, the made folders and the entries,
 * then an end line with the entry count and the MD5 of all earlier text. ParseInstallList checks
 * the shape of every line and rebuilds that end line, so any cut or change fails. ReadInstallList
 * also checks who can change the file and its folder, and that the list names this folder.
 * WriteInstallList replaces the file through a renamed temporary copy.
 */
#include "package/InstallList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "download/Md5.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "platform/files/PathWalk.h"
#include "platform/files/ResolvedPath.h"

namespace norvik {
namespace {

// ParseBody compares the first line with this text exactly.
constexpr char kHeaderLine[] = "norvik-setup install list 1";
// Far above any product's list; a larger file is no list of ours.
constexpr std::size_t kMaxListBytes = 64u << 20;

// Escaping control bytes keeps a name from holding a newline that would split its line. Escaping
// '%' means a bare '%' can only start an escape.
bool NeedsEscape(unsigned char c) {
    return c == '%' || c < 0x20 || c == 0x7f;
}

std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (NeedsEscape(static_cast<unsigned char>(c))) {
            char code[4];
            // %02X writes uppercase hex, the only digits HexValue accepts. For example, a newline
            // (0x0A) becomes %0A and '%' becomes %25.
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Only uppercase hex is accepted, matching Escaped; a lowercase digit makes the escape invalid.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Any raw byte that Escaped would have escaped is refused. Each name therefore has exactly one
// spelling, and text not written by Escaped fails to parse.
bool Unescaped(const std::string& text, std::string& plain) {
    plain.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (NeedsEscape(static_cast<unsigned char>(text[i]))) {
                return false;
            }
            plain += text[i];
            continue;
        }
        // An escape needs two hex digits after the '%'. For example, "a%2F" (size 4, i = 1)
        // decodes to "a/", which IsEntryPath then refuses because its last name is empty.
        if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) {
            return false;
        }
        plain += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        i += 2;
    }
    return true;
}

// Names separated by single '/', none empty, "." or "..".
bool HasPlainNames(const std::string& path) {
    // The loop runs while start <= size, so the part after a trailing '/' is also examined. Thus
    // "a/" yields an empty last name and fails, and an empty path fails on the first pass.
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsEntryPath(const std::string& path) {
    return !path.empty() && path[0] != '/' && HasPlainNames(path);
}

bool IsProgramFolderPath(const std::string& path) {
    return path.size() > 1 && path[0] == '/' && HasPlainNames(path.substr(1));
}

// The program folder itself or a folder above it, "/" never.
bool IsFolderAlong(const std::string& made, const std::string& programFolder) {
    // Comparing with a trailing '/' keeps "/opt/app" from counting as above "/opt/application".
    // For example, made "/opt" against "/opt/app" compares "/opt/" with the first five characters
    // and matches.
    return IsProgramFolderPath(made) &&
           (made == programFolder || programFolder.compare(0, made.size() + 1, made + "/") == 0);
}

bool ParseEntry(const std::string& line, ListedEntry& entry) {
    // A line is a kind letter, one space and the escaped path, so fewer than three characters
    // cannot hold a path.
    if (line.size() < 3 || line[1] != ' ') {
        return false;
    }
    const char tag = line[0];
    if (tag != static_cast<char>(ListedKind::Folder) &&
        tag != static_cast<char>(ListedKind::File) && tag != static_cast<char>(ListedKind::Link)) {
        return false;
    }
    entry.kind = static_cast<ListedKind>(tag);
    return Unescaped(line.substr(2), entry.path) && IsEntryPath(entry.path);
}

bool ParseBody(const std::string& body, InstallList& list) {
    std::istringstream lines(body);
    std::string line;
    // The header and the folder line must come first and in this order. The folder is unescaped
    // before its shape is checked.
    if (!std::getline(lines, line) || line != kHeaderLine || !std::getline(lines, line) ||
        line.compare(0, 7, "folder ") != 0 || !Unescaped(line.substr(7), list.programFolder) ||
        !IsProgramFolderPath(list.programFolder)) {
        return false;
    }
    while (std::getline(lines, line)) {
        if (line.compare(0, 5, "made ") == 0) {
            std::string made;
            // Made lines are accepted only before the first entry, where FormatInstallList writes
            // them. Each must be the program folder or a folder above it.
            if (!list.entries.empty() || !Unescaped(line.substr(5), made) ||
                !IsFolderAlong(made, list.programFolder)) {
                return false;
            }
            list.madeFolders.push_back(made);
            continue;
        }
        ListedEntry entry;
        if (!ParseEntry(line, entry)) {
            return false;
        }
        list.entries.push_back(entry);
    }
    return true;
}

// Root's alone (not run as root: the process's user's too), and written by nobody else.
bool IsOwnedByUs(const struct stat& info) {
    // The owner must be root or the effective user, and no group or other write bit may be set.
    return (info.st_uid == 0 || info.st_uid == geteuid()) && (info.st_mode & 022) == 0;
}

}  // namespace

// Anything that is neither a folder nor a link, such as a device or a pipe, counts as a file.
ListedKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return ListedKind::Folder;
    }
    return S_ISLNK(mode) ? ListedKind::Link : ListedKind::File;
}

std::string FormatInstallList(const InstallList& list) {
    std::string text = std::string(kHeaderLine) + "\n";
    text += "folder " + Escaped(list.programFolder) + "\n";
    for (const std::string& made : list.madeFolders) {
        text += "made " + Escaped(made) + "\n";
    }
    for (const ListedEntry& entry : list.entries) {
        text += static_cast<char>(entry.kind);
        text += " " + Escaped(entry.path) + "\n";
    }
    // The digest covers every byte before the end line, header included; ParseInstallList
    // recomputes it over the same span.
    return text + "end " + std::to_string(list.entries.size()) + " " +
           Md5LowerHex(Md5OfBuffer(text.data(), text.size())) + "\n";
}

bool ParseInstallList(const std::string& text, InstallList& list) {
    list = InstallList();
    // The text must end in a newline. lastLine is the newline that ends the line before the end
    // line, found by searching back from just before the final newline.
    if (text.size() < 2 || text.back() != '\n') {
        return false;
    }
    const std::size_t lastLine = text.rfind('\n', text.size() - 2);
    if (lastLine == std::string::npos) {
        return false;
    }
    const std::string body = text.substr(0, lastLine + 1);
    InstallList parsed;
    if (!ParseBody(body, parsed)) {
        return false;
    }
    // The end line is rebuilt from the parsed body and compared byte for byte. A list cut at a
    // line boundary therefore fails on the count or the digest instead of reading as a shorter
    // list.
    const std::string expectedEnd = "end " + std::to_string(parsed.entries.size()) + " " +
                                    Md5LowerHex(Md5OfBuffer(body.data(), body.size())) + "\n";
    if (text.compare(lastLine + 1, std::string::npos, expectedEnd) != 0) {
        return false;
    }
    // list was reset at the start and is filled only here, so any failure leaves it empty.
    list = std::move(parsed);
    return true;
}

ListState ReadInstallList(const std::string& programFolder, InstallList& list) {
    const OpenedFile file = OpenForReading(programFolder + "/" + kInstallListName);
    if (!file.fd.IsOpen()) {
        // A missing file is Missing; any other open failure counts as Damaged.
        return file.error == ENOENT ? ListState::Missing : ListState::Damaged;
    }
    struct stat info {};
    // The file and its folder must both be controlled by root or this user. Otherwise the list is
    // reported as OpenToOthers without being read.
    if (fstat(file.fd.Get(), &info) != 0 || !IsOwnedByUs(info) ||
        !IsRootControlledFolder(programFolder, false)) {
        return ListState::OpenToOthers;
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(file.fd.Get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Reading stops with Damaged once the text would pass kMaxListBytes, so an overlong file
        // is never held whole. EINTR simply retries the read.
        if (count < 0 || text.size() + static_cast<std::size_t>(count) > kMaxListBytes) {
            return ListState::Damaged;
        }
        if (count == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
    InstallList read;
    if (!ParseInstallList(text, read)) {
        return ListState::Damaged;
    }
    // The list must name this folder in resolved form, so a list copied from another install is
    // refused.
    if (read.programFolder != ResolvedPath(programFolder)) {
        return ListState::OtherFolder;
    }
    list = std::move(read);
    return ListState::Sound;
}

bool WriteInstallList(const InstallList& list, const std::string& folder) {
    const std::string path = folder + "/" + kInstallListName;
    // The text goes to a .new file first, and rename replaces the old list in one step. A reader
    // therefore sees either the old list or the new one, never part of one.
    const std::string newPath = path + ".new";
    const std::string text = FormatInstallList(list);
    bool written = false;
    {
        // The block closes the file before the rename below.
        const OpenedFile file = OpenForWriting(newPath, WriteMode::Truncate, 0644);
        // fchmod sets 0644 even when a leftover .new file kept an older mode, or the umask
        // narrowed the create mode. fsync puts the data on disk before the rename makes it the
        // list.
        written = file.fd.IsOpen() && fchmod(file.fd.Get(), 0644) == 0 &&
                  WriteAll(file.fd.Get(), text.data(), text.size()) && fsync(file.fd.Get()) == 0;
    }
    if (!written || rename(newPath.c_str(), path.c_str()) != 0) {
        // On any failure the partial .new file is removed and the old list stays in place.
        unlink(newPath.c_str());
        return false;
    }
    return true;
}

const char* DescribeListState(ListState state) {
    switch (state) {
        case ListState::Sound:
            return "the list of what the install made is sound";
        case ListState::Missing:
            return "there is no list of what the install made";
        case ListState::Damaged:
            return "the list of what the install made is damaged";
        case ListState::OpenToOthers:
            return "others than root can change the list of what the install made";
        case ListState::OtherFolder:
            return "the list of what the install made names another folder";
    }
    // This is reached only for a value outside the enumerators.
    return "";
}

}  // namespace norvik
