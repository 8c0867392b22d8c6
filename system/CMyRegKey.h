#pragma once

#include <cstdint>
#include <string>

#include "platform/keystore/KeyStoreKey.h"

namespace norvik {

// A key of the key store, opened and closed within one operation. Every operation returns the
// store's status (ERROR_SUCCESS = 0) unless noted.
class CMyRegKey {
  public:
    CMyRegKey() = default;
    CMyRegKey(const CMyRegKey&) = delete;
    CMyRegKey& operator=(const CMyRegKey&) = delete;
    virtual ~CMyRegKey() { Close(); }

    // Opens subKey under root, creating it (and missing parents) when absent.
    std::int32_t Create(RegistryRoot root, const std::string& subKey);
    void Close();
    const std::string& SubKey() const { return subKey_; }

    // A text value of at most 199 bytes; out is changed only on success.
    std::int32_t QueryValueString(const std::string& name, std::string& out) const;
    // Copies a REG_SZ / REG_EXPAND_SZ / REG_MULTI_SZ value into buffer; size is in/out bytes.
    // Any other type gives -1; a buffer too small gives ERROR_MORE_DATA with size = bytes needed.
    std::int32_t QueryValueText(const std::string& name, char* buffer, std::uint32_t& size) const;
    // The first four bytes of the value, whatever its type.
    std::int32_t QueryValueDword(const std::string& name, std::int32_t& out) const;
    // As QueryValueDword, but -1 unless it is a REG_DWORD of four bytes.
    std::int32_t QueryValueDwordChecked(const std::string& name, std::int32_t& out) const;
    std::int32_t QueryKeyInfo(RegistryKeyInfo& info) const;
    // The index-th sub-key's name (at most 255 characters).
    std::int32_t EnumSubKey(std::uint32_t index, std::string& name) const;
    std::int32_t SetValueString(const std::string& name, const std::string& text) const;
    std::int32_t SetValueDword(const std::string& name, std::int32_t value) const;

  private:
    std::int32_t ReadInto(const std::string& name, unsigned char* buffer, std::uint32_t& size,
                          std::uint32_t& type) const;

    KeyStoreKey key_;
    std::string subKey_;
};

}  // namespace norvik
