/*
 * Makes a random install id by hashing 1 KB of random values with MD5 and returning the digest as
 * lower-case hex text.
 */
#include "setup/InstallId.h"

#include <cstdint>
#include <random>

#include "download/Md5.h"

namespace norvik {

std::string MakeInstallId() {
    constexpr int kValueCount = 256;
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<std::int32_t> value(0, 32767);
    unsigned char bytes[kValueCount * 4];
    for (int i = 0; i < kValueCount; ++i) {
        const auto word = static_cast<std::uint32_t>(value(generator));
        for (int b = 0; b < 4; ++b) {
            // Each value is stored low byte first, so the hashed bytes do not depend on the
            // machine's byte order.
            bytes[i * 4 + b] = static_cast<unsigned char>(word >> (8 * b));
        }
    }
    return Md5LowerHex(Md5OfBuffer(bytes, sizeof bytes));
}

}  // namespace norvik
