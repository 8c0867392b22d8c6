/*
 * Computes MD5 digests. Md5Init, Md5Update and Md5Final form the streaming interface over an
 * Md5Context, which holds the running state, the byte count and up to 63 pending bytes.
 * TransformBlocks compresses whole 64-byte blocks. The helpers hash a buffer, an open file read in
 * 1 MiB chunks, or a named file, and format digests as 32 hex characters.
 */
#include "download/Md5.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"

namespace norvik {
namespace {

// The shifts used run from 4 to 23, never 0 or 32, so neither shift is undefined.
inline std::uint32_t RotateLeft(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

inline std::uint32_t LoadLittleEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void StoreLittleEndian(std::uint32_t value, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

// The round functions in forms that need the fewest dependent operations.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// F picks y or z according to x. G's two terms never share a set bit, so + gives the same result
// as OR.
#define MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements, so it must be used as a full statement and never as the body of an
// unbraced if.
#define MD5_STEP(f, a, b, c, d, word, constant, shift) \
    (a) += f((b), (c), (d)) + (word) + (constant);     \
    (a) = RotateLeft((a), (shift)) + (b)

// Digests whole 64-byte blocks.
void TransformBlocks(std::uint32_t state[4], const std::uint8_t* data, std::size_t blocks) {
    // Works in locals and writes the state back once after all blocks; zero blocks leave it
    // unchanged.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t x[16];
        // Each block is read as sixteen little-endian 32-bit words, whatever the host's byte
        // order.
        for (int i = 0; i < 16; ++i) {
            x[i] = LoadLittleEndian(data + 4 * i);
        }
        const std::uint32_t oldA = a, oldB = b, oldC = c, oldD = d;

        // Each step updates one register, and the roles rotate through a, d, c, b. The four rounds
        // of sixteen steps differ in function, word order and shift amounts.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

        MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

        // Adding the block's input state back in is part of the compression; without it the result
        // would not be MD5.
        a += oldA;
        b += oldB;
        c += oldC;
        d += oldD;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

std::string HexText(const Md5Digest& digest, const char* digits) {
    // Writes the high nibble first: byte 0xA7 gives A7 (or a7), and the 16 digest bytes fill the
    // 32 characters.
    std::string text(32, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace

void Md5Init(Md5Context& context) {
    context.byteCount = 0;
    // The standard MD5 starting values.
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
}

void Md5Update(Md5Context& context, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Taken before the count grows, this is the number of bytes already pending. The buffer always
    // holds byteCount % 64 bytes.
    const std::size_t buffered = static_cast<std::size_t>(context.byteCount % 64);
    context.byteCount += length;
    if (buffered > 0) {
        const std::size_t fill = 64 - buffered;
        if (length < fill) {
            std::memcpy(context.buffer + buffered, bytes, length);
            return;
        }
        // Completes the pending block first. With 10 pending and 100 new bytes, 54 fill it and 46
        // remain: no whole block, and 46 pending, matching 110 % 64.
        std::memcpy(context.buffer + buffered, bytes, fill);
        TransformBlocks(context.state, context.buffer, 1);
        bytes += fill;
        length -= fill;
    }
    TransformBlocks(context.state, bytes, length / 64);
    bytes += length - length % 64;
    if (length % 64 > 0) {
        std::memcpy(context.buffer, bytes, length % 64);
    }
}

void Md5Final(Md5Context& context, Md5Digest& digest) {
    // Taken before padding, since the padding goes through Md5Update and raises byteCount.
    const std::uint64_t bitCount = context.byteCount * 8;
    std::uint8_t padding[72] = {0x80};
    const std::size_t buffered = static_cast<std::size_t>(context.byteCount % 64);
    // Pads so that pending plus padding is 56 mod 64, leaving 8 bytes for the length. 0 pending
    // gives 56 and 60 pending gives 60. 56 pending gives the most, 64 plus 8, which is why the
    // array has 72 bytes.
    const std::size_t padLength = buffered < 56 ? 56 - buffered : 120 - buffered;
    for (int i = 0; i < 8; ++i) {
        // The bit length goes in little-endian after the 0x80 byte and the zeros.
        padding[padLength + i] = static_cast<std::uint8_t>(bitCount >> (8 * i));
    }
    Md5Update(context, padding, padLength + 8);
    for (int i = 0; i < 4; ++i) {
        StoreLittleEndian(context.state[i], digest.data() + 4 * i);
    }
    // Clears the context, so it must be initialised again before any reuse.
    std::memset(&context, 0, sizeof(context));
}

Md5Digest Md5OfBuffer(const void* data, std::size_t length) {
    Md5Context context;
    Md5Init(context);
    Md5Update(context, data, length);
    Md5Digest digest;
    Md5Final(context, digest);
    return digest;
}

bool Md5OfFile(const std::wstring& path, Md5Digest& digest) {
    const OpenedFile file = OpenForReading(ToNarrow(path));
    // False when the file does not open or reading it fails.
    return file.fd.IsOpen() && Md5OfOpenFile(file.fd.Get(), digest);
}

bool Md5OfOpenFile(int fd, Md5Digest& digest, const ChunkReceiver& eachChunk) {
    Md5Context context;
    Md5Init(context);
    std::vector<std::uint8_t> chunk(1 << 20);
    for (;;) {
        // Reads until read returns 0. EINTR is retried; any other error fails and leaves the
        // digest untouched.
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        Md5Update(context, chunk.data(), static_cast<std::size_t>(got));
        // The receiver sees each chunk after it is hashed; returning false stops the read without
        // writing the digest.
        if (eachChunk && !eachChunk(chunk.data(), static_cast<std::size_t>(got))) {
            return false;
        }
    }
    Md5Final(context, digest);
    return true;
}

bool Md5HexOfBuffer(const void* data, std::size_t length, char* out, std::size_t capacity) {
    if (out == nullptr || capacity < 32) {
        return false;
    }
    const std::string text = Md5UpperHex(Md5OfBuffer(data, length));
    // Zeroes the whole buffer, then copies 32 characters, so the text is NUL-terminated only when
    // capacity exceeds 32.
    std::memset(out, 0, capacity);
    std::memcpy(out, text.data(), 32);
    return true;
}

std::string Md5UpperHex(const Md5Digest& digest) {
    return HexText(digest, "0123456789ABCDEF");
}

std::string Md5LowerHex(const Md5Digest& digest) {
    return HexText(digest, "0123456789abcdef");
}

}  // namespace norvik
