/*
 * Makes random version 4 GUID text from kernel random bytes, and encodes bytes as Base64.
 */
#include "system/Identifiers.h"

#include <cstdint>
#include <cstdio>

#include "platform/KernelRandom.h"

namespace norvik {

std::string MakeGuidText() {
    unsigned char bytes[16];
    if (!FillKernelRandom(bytes, sizeof bytes)) {
        return {};
    }
    // The top four bits of byte 6 become 4 (version) and the top two bits of byte 8 become binary
    // 10 (variant).
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // Bytes 0 to 3 form data1 most significant first, so the text shows them in byte order.
    const std::uint32_t data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) |
                                (static_cast<std::uint32_t>(bytes[1]) << 16) |
                                (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
    const unsigned data2 = (static_cast<unsigned>(bytes[4]) << 8) | bytes[5];
    const unsigned data3 = (static_cast<unsigned>(bytes[6]) << 8) | bytes[7];
    // 8 + 4 + 4 + 16 hexadecimal digits make 32, plus the terminating zero.
    char text[33];
    std::snprintf(text, sizeof text, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(data1), data2, data3, bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string Base64Encode(const unsigned char* bytes, std::size_t size) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // (size + 2) / 3 * 4 is the exact output length, e.g. 4 for 2 bytes.
    text.reserve((size + 2) / 3 * 4);
    // Each three-byte group becomes four characters; a last group of one or two bytes is padded
    // with '=', so "Ma" gives "TWE=" and empty input gives an empty string.
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t remaining = size - i;
        const std::uint32_t group =
            (static_cast<std::uint32_t>(bytes[i]) << 16) |
            (remaining > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
            (remaining > 2 ? bytes[i + 2] : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += remaining > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += remaining > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

std::string Base64Encode(const std::string& bytes) {
    return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace norvik
