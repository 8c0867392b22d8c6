/*
 * Keeps a registry-like key store in folders: each key is a folder under a root folder, and its
 * values form one JSON file named ".values". CreateOrOpen splits the '\'-separated sub-key, opens
 * the root and descends child by child through descriptors, matching names without regard to case
 * and making missing folders. Value operations read the whole file, and SetValue writes a new
 * temporary file that replaces it by rename. Reads and replacements of values files take one
 * process-wide mutex, so a read-modify-write is never interleaved with another thread's.
 */
#include "platform/keystore/KeyStoreKey.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/KernelRandom.h"
#include "platform/StatusCodes.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "platform/machine/UserFolders.h"

namespace norvik {
namespace {

constexpr char kValuesFileName[] = ".values";
// Far more than the setup ever stores in one key; a larger file is not one of its own.
constexpr std::size_t kMaxValuesFileBytes = 4 * 1024 * 1024;

// One value with its name, in the order the file lists them.
struct NamedValue {
    std::string name;
    RegistryValue value;
};

// Read-modify-write of a values file is one step for all threads of the process.
std::mutex& ValuesFileMutex() {
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static std::mutex mutex;
    return mutex;
}

bool SameName(const std::string& a, const std::string& b) {
    // Differing sizes cannot match, so strcasecmp runs only on equal-length names.
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool IsAcceptableKeyName(const std::string& name) {
    // The two-character string holds '/' and the zero byte; a plain "/\0" literal would stop at
    // the zero. Names equal to ".values" in any case, say ".VALUES", are refused so no key folder
    // takes the values file's name.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos &&
           !SameName(name, kValuesFileName);
}

bool SplitSubKey(const std::string& subKey, std::vector<std::string>& names) {
    // One trailing '\' is dropped: "A\B\" gives A and B, and an empty sub-key gives no names,
    // which opens the root itself. An empty component, as in "A\\B" or "\A", fails.
    std::string rest = subKey;
    if (!rest.empty() && rest.back() == '\\') {
        rest.pop_back();
    }
    if (rest.empty()) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = rest.find('\\', start);
        // With end at npos, substr takes the rest of the text.
        std::string name = rest.substr(start, end == std::string::npos ? end : end - start);
        if (!IsAcceptableKeyName(name)) {
            return false;
        }
        names.push_back(std::move(name));
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

bool IsRealFolderIn(int folder, const std::string& name) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a link to a folder count as no folder.
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// The names in a folder, read through a descriptor of its own.
std::vector<std::string> NamesIn(int folder) {
    std::vector<std::string> names;
    // The listing uses a duplicate so closedir leaves the caller's descriptor open; duplicates
    // share one offset, hence the rewind before reading.
    DIR* listing = fdopendir(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) {
        return names;
    }
    rewinddir(listing);
    while (const dirent* entry = readdir(listing)) {
        // "." and ".." are listed as well; callers filter them.
        names.emplace_back(entry->d_name);
    }
    closedir(listing);
    return names;
}

// The existing child folder whose name matches without regard to case, if any.
std::string FindChildFolder(int folder, const std::string& name) {
    // An exact match needs no listing of the folder.
    if (IsRealFolderIn(folder, name)) {
        return name;
    }
    for (const std::string& candidate : NamesIn(folder)) {
        // When several names differ only in case, the first in readdir order wins.
        if (SameName(candidate, name) && IsRealFolderIn(folder, candidate)) {
            return candidate;
        }
    }
    return {};
}

std::int32_t StatusFromErrno(int error) {
    // Permission errors, and the ELOOP and ENOTDIR that O_NOFOLLOW and O_DIRECTORY give for a link
    // or a non-folder, become access denied; every other error, ENOENT or ENOSPC for one, becomes
    // not found.
    return error == EACCES || error == EPERM || error == EROFS || error == ELOOP || error == ENOTDIR
               ? ERROR_ACCESS_DENIED
               : ERROR_FILE_NOT_FOUND;
}

// The child folder, made when missing; never a link, whoever put it there.
std::int32_t EnterChildFolder(PlacedFolder& folder, const std::string& name,
                              std::string& childName) {
    childName = FindChildFolder(folder.fd.Get(), name);
    if (childName.empty()) {
        childName = name;
        // EEXIST is tolerated: the name may be a file or a link, or may have appeared meanwhile,
        // and the following open decides.
        if (mkdirat(folder.fd.Get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
            return StatusFromErrno(errno);
        }
    }
    UniqueFd child(openat(folder.fd.Get(), childName.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child.IsOpen()) {
        return StatusFromErrno(errno);
    }
    // From here the walk continues inside the child.
    folder.fd = std::move(child);
    return ERROR_SUCCESS;
}

bool IsTextValue(const RegistryValue& value) {
    // Text must be REG_SZ or REG_EXPAND_SZ, end in one zero, hold no other zero and come back
    // unchanged through ToWide then ToNarrow; "abc\0" is stored as "abc". Anything else goes to
    // dword or hex.
    if ((value.type != REG_SZ && value.type != REG_EXPAND_SZ) || value.data.empty() ||
        value.data.back() != 0) {
        return false;
    }
    const std::string text(value.data.begin(), value.data.end() - 1);
    return text.find('\0') == std::string::npos && ToNarrow(ToWide(text)) == text;
}

std::string ToHex(const std::vector<unsigned char>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        // High nibble first: byte 0xA7 becomes "a7".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::vector<unsigned char>& bytes) {
    // Odd lengths and uppercase digits fail; only ToHex's own lowercase output is read back.
    if (hex.size() % 2 != 0) {
        return false;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "a7" gives 10 * 16 + 7 = 167.
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

nlohmann::json ValueToJson(const NamedValue& entry) {
    // Each value is an object with name, type and one of text, dword or hex.
    nlohmann::json json = {{"name", entry.name}, {"type", entry.value.type}};
    const std::vector<unsigned char>& data = entry.value.data;
    if (IsTextValue(entry.value)) {
        json["text"] = std::string(data.begin(), data.end() - 1);
    } else if (entry.value.type == REG_DWORD && data.size() == 4) {
        std::uint32_t number = 0;
        // The four bytes are copied in host byte order, and ValueFromJson copies them back the
        // same way.
        std::copy(data.begin(), data.end(), reinterpret_cast<unsigned char*>(&number));
        json["dword"] = number;
    } else {
        json["hex"] = ToHex(data);
    }
    return json;
}

bool ValueFromJson(const nlohmann::json& json, NamedValue& entry) {
    // Negative or fractional numbers fail is_number_unsigned, so such entries are rejected.
    if (!json.is_object() || !json.contains("name") || !json["name"].is_string() ||
        !json.contains("type") || !json["type"].is_number_unsigned()) {
        return false;
    }
    entry.name = json["name"].get<std::string>();
    entry.value.type = json["type"].get<std::uint32_t>();
    entry.value.data.clear();
    // Fields are tried as text, then dword, then hex; the first one present wins. Text gets back
    // the zero that ValueToJson stripped.
    if (json.contains("text") && json["text"].is_string()) {
        const std::string text = json["text"].get<std::string>();
        entry.value.data.assign(text.begin(), text.end());
        entry.value.data.push_back(0);
        return true;
    }
    if (json.contains("dword") && json["dword"].is_number_unsigned()) {
        const auto number = json["dword"].get<std::uint32_t>();
        const auto* bytes = reinterpret_cast<const unsigned char*>(&number);
        entry.value.data.assign(bytes, bytes + 4);
        return true;
    }
    // FromHex appends to the cleared data; a failure makes the caller drop the entry.
    return json.contains("hex") && json["hex"].is_string() &&
           FromHex(json["hex"].get<std::string>(), entry.value.data);
}

// A values file that is not a regular file of a sane size reads as empty.
std::string ReadValuesFile(int folder) {
    std::string content;
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO under the name from blocking the open
    // before fstat rejects it.
    UniqueFd fd(openat(folder, kValuesFileName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kMaxValuesFileBytes) {
        return content;
    }
    char buffer[8192];
    ssize_t count = 0;
    // Reading stops at end of file, on error, or when a chunk would pass the limit, keeping what
    // was read so far.
    while ((count = read(fd.Get(), buffer, sizeof buffer)) > 0 &&
           content.size() + static_cast<std::size_t>(count) <= kMaxValuesFileBytes) {
        content.append(buffer, static_cast<std::size_t>(count));
    }
    return content;
}

// A missing or unreadable values file is a key without values.
std::vector<NamedValue> ReadValues(int folder) {
    std::vector<NamedValue> values;
    // With exceptions off, bad or empty text parses to a discarded value instead of throwing.
    const nlohmann::json json = nlohmann::json::parse(ReadValuesFile(folder), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("values") ||
        !json["values"].is_array()) {
        return values;
    }
    // Entries that fail ValueFromJson are left out, so a later SetValue writes the file back
    // without them.
    for (const nlohmann::json& item : json["values"]) {
        NamedValue entry;
        if (ValueFromJson(item, entry)) {
            values.push_back(std::move(entry));
        }
    }
    return values;
}

// A new file beside the values file, under a name nobody else has taken.
UniqueFd MakeTemporaryValuesFile(int folder, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint32_t random = 0;
        if (!FillKernelRandom(&random, sizeof random)) {
            break;
        }
        char suffix[16];
        // The low 24 bits give six digits, as in ".values.0a1b2c"; O_EXCL with O_NOFOLLOW returns
        // EEXIST on any taken name or link, and another name is tried.
        std::snprintf(suffix, sizeof suffix, ".%06x", random & 0xffffffu);
        name = std::string(kValuesFileName) + suffix;
        UniqueFd fd(openat(folder, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // Success, or an error other than EEXIST, ends the search with errno still set.
        if (fd.IsOpen() || errno != EEXIST) {
            return fd;
        }
    }
    // Reached after 100 taken names and also when the random source fails.
    errno = EEXIST;
    return UniqueFd();
}

std::int32_t ReplaceValuesFile(int folder, const std::vector<NamedValue>& values) {
    nlohmann::json json = {{"values", nlohmann::json::array()}};
    for (const NamedValue& entry : values) {
        json["values"].push_back(ValueToJson(entry));
    }
    const std::string content = json.dump(1) + "\n";
    std::string temporary;
    UniqueFd fd = MakeTemporaryValuesFile(folder, temporary);
    if (!fd.IsOpen()) {
        return StatusFromErrno(errno);
    }
    // The file is made 0600 and set to 0644 only after all data is written; fsync comes before the
    // rename so the new name never shows unwritten content.
    const bool written = WriteAll(fd.Get(), content.data(), content.size()) &&
                         fchmod(fd.Get(), 0644) == 0 && fsync(fd.Get()) == 0;
    // close can report a write error, so its result counts.
    const bool closed = close(fd.Release()) == 0;
    if (!written || !closed || renameat(folder, temporary.c_str(), folder, kValuesFileName) != 0) {
        // errno is saved before unlinkat can change it.
        const int error = errno;
        unlinkat(folder, temporary.c_str(), 0);
        return StatusFromErrno(error);
    }
    // Syncing the folder makes the rename itself durable; by then the file is already replaced, so
    // the result is ignored.
    fsync(folder);
    return ERROR_SUCCESS;
}

std::vector<std::string> SortedSubKeys(int folder) {
    std::vector<std::string> names;
    for (std::string& name : NamesIn(folder)) {
        // Links, the values file and names that CreateOrOpen would refuse are no sub-keys.
        if (IsAcceptableKeyName(name) && IsRealFolderIn(folder, name)) {
            names.push_back(std::move(name));
        }
    }
    // Each call relists the folder, so an index refers to the same key only while the folder is
    // unchanged.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

}  // namespace

std::string KeyStoreKey::RootFolder(RegistryRoot root) {
    // The machine root lives under the system root, the user root under the user's config folder.
    return root == RegistryRoot::LocalMachine ? UnderSystemRoot("/var/lib/norvik-setup/registry")
                                              : ConfigHomeFolder() + "/norvik-setup/registry";
}

std::int32_t KeyStoreKey::CreateOrOpen(RegistryRoot root, const std::string& subKey,
                                       KeyStoreKey& key) {
    // The key is closed first, so any failure leaves it closed.
    key.Close();
    std::vector<std::string> names;
    if (!SplitSubKey(subKey, names)) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string path = RootFolder(root);
    // A root folder that already exists is fine.
    if (const int error = MakeFolderTree(path); error != 0 && error != EEXIST) {
        return StatusFromErrno(error);
    }
    int error = 0;
    PlacedFolder folder = OpenFolder(path, error);
    if (!folder.fd.IsOpen()) {
        return StatusFromErrno(error);
    }
    for (const std::string& name : names) {
        std::string childName;
        if (const std::int32_t status = EnterChildFolder(folder, name, childName);
            status != ERROR_SUCCESS) {
            return status;
        }
        // The path uses the names found on disk: asking for "software" may give ".../Software".
        path += "/" + childName;
    }
    // The key is filled in only after every component was entered.
    key.folder_ = std::move(folder);
    key.path_ = path;
    return ERROR_SUCCESS;
}

void KeyStoreKey::Close() {
    folder_ = PlacedFolder{};
    path_.clear();
}

std::int32_t KeyStoreKey::QueryValue(const std::string& name, RegistryValue& value) const {
    if (!IsOpen()) {
        return ERROR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> lock(ValuesFileMutex());
    // The first case-blind match wins when the file holds duplicates.
    for (NamedValue& entry : ReadValues(folder_.fd.Get())) {
        if (SameName(entry.name, name)) {
            value = std::move(entry.value);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

std::int32_t KeyStoreKey::SetValue(const std::string& name, const RegistryValue& value) const {
    if (!IsOpen()) {
        return ERROR_INVALID_HANDLE;
    }
    // The lock is held from read to rename, so threads of this process cannot lose each other's
    // changes; it does not cover other processes.
    std::lock_guard<std::mutex> lock(ValuesFileMutex());
    std::vector<NamedValue> values = ReadValues(folder_.fd.Get());
    auto existing = std::find_if(values.begin(), values.end(), [&](const NamedValue& entry) {
        return SameName(entry.name, name);
    });
    if (existing != values.end()) {
        // An existing entry keeps its stored spelling; only its value changes.
        existing->value = value;
    } else {
        // A new entry keeps the caller's spelling.
        values.push_back({name, value});
    }
    return ReplaceValuesFile(folder_.fd.Get(), values);
}

std::int32_t KeyStoreKey::EnumSubKey(std::uint32_t index, std::string& name) const {
    if (!IsOpen()) {
        return ERROR_INVALID_HANDLE;
    }
    const std::vector<std::string> names = SortedSubKeys(folder_.fd.Get());
    if (index >= names.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    name = names[index];
    return ERROR_SUCCESS;
}

std::int32_t KeyStoreKey::QueryInfo(RegistryKeyInfo& info) const {
    if (!IsOpen()) {
        return ERROR_INVALID_HANDLE;
    }
    // className is left empty.
    info = RegistryKeyInfo{};
    // Sub-keys are counted before the lock, which guards only the values file.
    for (const std::string& name : SortedSubKeys(folder_.fd.Get())) {
        ++info.subKeyCount;
        info.longestSubKeyName =
            std::max(info.longestSubKeyName, static_cast<std::uint32_t>(name.size()));
    }
    std::lock_guard<std::mutex> lock(ValuesFileMutex());
    for (const NamedValue& entry : ReadValues(folder_.fd.Get())) {
        ++info.valueCount;
        info.longestValueName =
            std::max(info.longestValueName, static_cast<std::uint32_t>(entry.name.size()));
        // Text data counts its terminating zero.
        info.longestValueData =
            std::max(info.longestValueData, static_cast<std::uint32_t>(entry.value.data.size()));
    }
    return ERROR_SUCCESS;
}

}  // namespace norvik
