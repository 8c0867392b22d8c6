#pragma once

#include <cstddef>
#include <string>

namespace norvik {

// A fresh random (version 4) GUID as 32 upper-case hexadecimal digits: its first three fields,
// then its eight final bytes. Empty if the kernel gives no random bytes.
std::string MakeGuidText();

// Standard Base64 with '=' padding.
std::string Base64Encode(const unsigned char* bytes, std::size_t size);
std::string Base64Encode(const std::string& bytes);

}  // namespace norvik
