#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/FileAccess.h"

namespace norvik {

// The two roots of the key store: machine-wide and the current (desktop) user's.
enum class RegistryRoot { LocalMachine, CurrentUser };
inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::LocalMachine;
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;

// Value types kept by the store.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

struct RegistryValue {
    std::uint32_t type = REG_NONE;
    std::vector<unsigned char> data;  // texts include their terminating zero
};

struct RegistryKeyInfo {
    std::string className;
    std::uint32_t subKeyCount = 0;
    std::uint32_t longestSubKeyName = 0;
    std::uint32_t valueCount = 0;
    std::uint32_t longestValueName = 0;
    std::uint32_t longestValueData = 0;
};

// An open key of the key store. A key is a folder under its root; its values live in one file,
// ".values", which is only ever replaced whole (temporary file, then rename), so a crash in the
// middle of a write leaves the old or the new file, never a torn one. Names compare without
// regard to ASCII letter case, as callers written for a case-blind registry expect.
// Keys are walked folder by folder through descriptors and never through a link, so no folder
// planted in the store leads a write elsewhere (FileAccess.h). Every operation returns a system
// status (ERROR_SUCCESS = 0).
class KeyStoreKey {
  public:
    // The folder that holds the keys of a root.
    static std::string RootFolder(RegistryRoot root);

    // Opens subKey ('\'-separated) under root, creating missing keys. Names that would leave the
    // root (".", "..", '/', empty components) give ERROR_INVALID_PARAMETER.
    static std::int32_t CreateOrOpen(RegistryRoot root, const std::string& subKey,
                                     KeyStoreKey& key);

    bool IsOpen() const { return folder_.fd.IsOpen(); }
    void Close();
    // The key's folder as a path, for messages and tests; every operation uses the descriptor.
    const std::string& Folder() const { return path_; }

    std::int32_t QueryValue(const std::string& name, RegistryValue& value) const;
    std::int32_t SetValue(const std::string& name, const RegistryValue& value) const;
    // Sub-keys in case-blind alphabetical order; ERROR_NO_MORE_ITEMS past the last.
    std::int32_t EnumSubKey(std::uint32_t index, std::string& name) const;
    std::int32_t QueryInfo(RegistryKeyInfo& info) const;

  private:
    PlacedFolder folder_;
    std::string path_;
};

}  // namespace norvik
