/*
 * Wraps a KeyStoreKey with registry-style reads and writes. Create closes any open key and records
 * the sub-key name. Each query goes through ReadInto, which fetches the whole value once and
 * copies it into a caller buffer under registry size rules; the typed queries then check the type
 * or size on top. Writes build a RegistryValue from a type and raw bytes.
 */
#include "system/CMyRegKey.h"

#include <cstring>

#include "platform/StatusCodes.h"

namespace norvik {
namespace {

constexpr std::uint32_t kStringBufferBytes = 200;
constexpr std::size_t kMaxSubKeyName = 255;

}  // namespace

std::int32_t CMyRegKey::Create(RegistryRoot root, const std::string& subKey) {
    // Closing first means a reused object holds only the key it was last opened on.
    Close();
    subKey_ = subKey;
    return KeyStoreKey::CreateOrOpen(root, subKey, key_);
}

void CMyRegKey::Close() {
    key_.Close();
}

// Copies the value into buffer the way a registry read does: ERROR_MORE_DATA and the size needed
// when it does not fit.
std::int32_t CMyRegKey::ReadInto(const std::string& name, unsigned char* buffer,
                                 std::uint32_t& size, std::uint32_t& type) const {
    RegistryValue value;
    const std::int32_t status = key_.QueryValue(name, value);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    type = value.type;
    const auto needed = static_cast<std::uint32_t>(value.data.size());
    // Example: a 6-byte value read into a 4-byte buffer sets size to 6, leaves the buffer
    // untouched and returns ERROR_MORE_DATA.
    if (needed > size) {
        size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, value.data.data(), needed);
    size = needed;
    return ERROR_SUCCESS;
}

std::int32_t CMyRegKey::QueryValueString(const std::string& name, std::string& out) const {
    unsigned char buffer[kStringBufferBytes] = {};
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = REG_NONE;
    const std::int32_t status = ReadInto(name, buffer, size, type);
    if (status == ERROR_SUCCESS) {
        const auto* text = reinterpret_cast<const char*>(buffer);
        // strnlen stops at the first zero byte within size, so the stored terminator and anything
        // after it, as in a REG_MULTI_SZ, are dropped; a value with no zero byte keeps all size
        // bytes.
        out.assign(text, strnlen(text, size));
    }
    return status;
}

std::int32_t CMyRegKey::QueryValueText(const std::string& name, char* buffer,
                                       std::uint32_t& size) const {
    std::uint32_t type = REG_NONE;
    const std::int32_t status =
        ReadInto(name, reinterpret_cast<unsigned char*>(buffer), size, type);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // The type is checked after the copy, so a value of another type has already been written into
    // buffer and size when -1 returns.
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ ? ERROR_SUCCESS : -1;
}

std::int32_t CMyRegKey::QueryValueDword(const std::string& name, std::int32_t& out) const {
    // size starts at 4, so a longer value returns ERROR_MORE_DATA; a 2-byte value succeeds with
    // the upper bytes of value still zero.
    std::uint32_t size = sizeof out;
    std::uint32_t type = REG_NONE;
    std::int32_t value = 0;
    const std::int32_t status =
        ReadInto(name, reinterpret_cast<unsigned char*>(&value), size, type);
    if (status == ERROR_SUCCESS) {
        out = value;
    }
    return status;
}

std::int32_t CMyRegKey::QueryValueDwordChecked(const std::string& name, std::int32_t& out) const {
    std::uint32_t size = sizeof out;
    std::uint32_t type = REG_NONE;
    std::int32_t value = 0;
    const std::int32_t status =
        ReadInto(name, reinterpret_cast<unsigned char*>(&value), size, type);
    // Any failure, ERROR_MORE_DATA included, becomes -1 here, and out is left unchanged.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) {
        return -1;
    }
    out = value;
    return ERROR_SUCCESS;
}

std::int32_t CMyRegKey::QueryKeyInfo(RegistryKeyInfo& info) const {
    return key_.QueryInfo(info);
}

std::int32_t CMyRegKey::EnumSubKey(std::uint32_t index, std::string& name) const {
    std::string found;
    const std::int32_t status = key_.EnumSubKey(index, found);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // A name over 255 characters gives ERROR_MORE_DATA and leaves name as it was.
    if (found.size() > kMaxSubKeyName) {
        return ERROR_MORE_DATA;
    }
    name = found;
    return ERROR_SUCCESS;
}

std::int32_t CMyRegKey::SetValueString(const std::string& name, const std::string& text) const {
    RegistryValue value;
    value.type = REG_SZ;
    value.data.assign(text.begin(), text.end());
    // The stored value carries its terminating zero, which QueryValueString's strnlen then drops
    // when reading the text back.
    value.data.push_back(0);
    return key_.SetValue(name, value);
}

std::int32_t CMyRegKey::SetValueDword(const std::string& name, std::int32_t number) const {
    RegistryValue value;
    value.type = REG_DWORD;
    // The four bytes are stored in the machine's own byte order, the same order QueryValueDword
    // copies them back in.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&number);
    value.data.assign(bytes, bytes + sizeof number);
    return key_.SetValue(name, value);
}

}  // namespace norvik
