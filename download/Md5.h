#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace norvik {

using Md5Digest = std::array<std::uint8_t, 16>;

// Streaming MD5 state: bytes digested so far, the four state words and the partial block.
struct Md5Context {
    std::uint64_t byteCount;
    std::uint32_t state[4];
    std::uint8_t buffer[64];
};

// Starts a new digest.
void Md5Init(Md5Context& context);
// Adds length bytes; may be called any number of times.
void Md5Update(Md5Context& context, const void* data, std::size_t length);
// Pads, writes the digest and leaves the context to be re-initialised.
void Md5Final(Md5Context& context, Md5Digest& digest);

// MD5 of one buffer.
Md5Digest Md5OfBuffer(const void* data, std::size_t length);
// MD5 of a whole file; false when it does not exist or cannot be read to its end.
bool Md5OfFile(const std::wstring& path, Md5Digest& digest);
// MD5 of an open file from its current position to its end; false on a read error. Each chunk
// read is also handed to eachChunk when given, which ends the read by returning false.
using ChunkReceiver = std::function<bool(const std::uint8_t* data, std::size_t size)>;
bool Md5OfOpenFile(int fd, Md5Digest& digest, const ChunkReceiver& eachChunk = nullptr);
// Writes the 32 upper-case hex digits of the buffer's MD5 into out (NUL-terminated when capacity
// allows, the rest zeroed); false, with out untouched, when capacity is below 32.
bool Md5HexOfBuffer(const void* data, std::size_t length, char* out, std::size_t capacity);
// The digest as 32 upper-case hex digits (the manifest's form).
std::string Md5UpperHex(const Md5Digest& digest);
// The digest as 32 lower-case hex digits.
std::string Md5LowerHex(const Md5Digest& digest);

}  // namespace norvik
