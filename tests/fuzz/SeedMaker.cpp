// Writes the fuzz seeds that only the setup's own code makes: key store values files as the
// uninstall entry and the key store's value types leave them. Usage: SeedMaker OUTPUT-FOLDER
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/StatusCodes.h"
#include "platform/keystore/KeyStoreKey.h"
#include "system/ProductFacts.h"
#include "system/UninstallItem.h"
#include "tests/fuzz/ScratchFolder.h"

namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Makes a REG_SZ value from the text's bytes plus one terminating zero byte, so "ab" gives three
// bytes.
norvik::RegistryValue Text(const std::string& text) {
    norvik::RegistryValue value{norvik::REG_SZ, {text.begin(), text.end()}};
    value.data.push_back(0);
    return value;
}

// Replaces any file already at the target and returns false on a filesystem error instead of
// throwing.
bool CopyValuesFile(const norvik::KeyStoreKey& key, const std::string& target) {
    std::error_code error;
    return std::filesystem::copy_file(key.Folder() + "/.values", target,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

// The setup's own writer fills the entry, and the key is then reopened under the same path only so
// its values file can be copied.
bool WriteUninstallEntrySeed(const std::string& target) {
    norvik::ProductFacts facts;
    facts.folderName = "Norvik Zentaro Downloader";
    facts.displayName = "Norvik Zentaro Downloader";
    facts.version = "1.0.0.0";
    facts.releaseDate = "2026-05-17";
    facts.webUrl = "https://www.zentaro.example";
    facts.publisher = "Norvik";
    norvik::WriteUninstallItem(facts, L"/opt/Norvik Zentaro Downloader", 0x15);
    norvik::KeyStoreKey key;
    return norvik::KeyStoreKey::CreateOrOpen(norvik::HKEY_LOCAL_MACHINE,
                                             std::string(kUninstallKey) + "\\" + facts.folderName,
                                             key) == norvik::ERROR_SUCCESS &&
           CopyValuesFile(key, target);
}

// Returns false at the first failed write, so no partly written seed is copied.
bool WriteValueTypesSeed(const std::string& target) {
    norvik::KeyStoreKey key;
    if (norvik::KeyStoreKey::CreateOrOpen(norvik::HKEY_LOCAL_MACHINE, "SOFTWARE\\Seeds", key) !=
        norvik::ERROR_SUCCESS) {
        return false;
    }
    // The first four names are the ones the values fuzzer queries, so its round trip check runs on
    // each of them. The data of "x" has no terminating zero, and Multi ends with two zero bytes.
    const std::pair<const char*, norvik::RegistryValue> values[] = {
        {"DisplayName", Text("Norvik \"Zentaro\" ü 中")},
        {"cfg_flag", {norvik::REG_DWORD, {0x15, 0, 0, 0}}},
        {"EstimatedSize", {norvik::REG_BINARY, {0x00, 0xFF, 0x10}}},
        {"x", {norvik::REG_SZ, {'n', 'o', 'e', 'n', 'd'}}},
        {"Multi", {norvik::REG_MULTI_SZ, {'a', 0, 'b', 0, 0}}},
    };
    for (const auto& [name, value] : values) {
        if (key.SetValue(name, value) != norvik::ERROR_SUCCESS) {
            return false;
        }
    }
    return CopyValuesFile(key, target);
}

}  // namespace

// Returns 2 on wrong usage, 1 if either seed fails and 0 when both are written; once the first
// seed fails, the second is never tried.
int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string output = argv[1];
    // Set before any key is opened; the scratch folder and everything in it are removed when main
    // returns.
    const norvik::fuzzing::ScratchFolder systemRoot;
    setenv("NORVIK_SYSTEM_ROOT", systemRoot.Path().c_str(), 1);
    return WriteUninstallEntrySeed(output + "/uninstall_entry.values") &&
                   WriteValueTypesSeed(output + "/value_types.values")
               ? 0
               : 1;
}
