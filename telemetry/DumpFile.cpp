/*
 * Writes minidump pieces at fixed file offsets with positioned writes, so the order of the calls
 * does not matter, and turns UTF-8 text into the UTF-16 strings a minidump holds. DecodeUtf8
 * checks one sequence, and ForEachUtf16Unit walks a text through it and splits points above U+FFFF
 * into surrogate pairs. Utf16Bytes counts with that same walk and PutString writes with it, so a
 * size planned from the count matches the bytes written. Put, PutMemory and PutString share the
 * staging buffer and the ok_ flag; after one failed write, later calls send nothing more to the
 * file.
 */
#include "telemetry/DumpFile.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace norvik {
namespace {

// The code point of the UTF-8 sequence at `at` and its length; 0 when it is not one.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t at, std::size_t length,
                       std::uint32_t& point) {
    // Precondition: at < length. The lead byte fixes the sequence length, the payload bits it
    // carries and the smallest point that length may encode.
    const unsigned char lead = bytes[at];
    std::size_t size = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        size = 2;
        point = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        size = 3;
        point = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        size = 4;
        point = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected rather than read past it, e.g. lead
    // 0xE2 with only two bytes left.
    if (length - at < size) {
        return 0;
    }
    for (std::size_t next = 1; next < size; ++next) {
        if ((bytes[at + next] & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds 6 bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        point = point << 6 | (bytes[at + next] & 0x3Fu);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    // Overlong forms (below smallest), UTF-16 surrogate points and points above U+10FFFF all count
    // as invalid.
    return point < smallest || surrogate || point > 0x10FFFF ? 0 : size;
}

// Decodes UTF-8 (each bad byte becomes U+FFFD) and hands each UTF-16 unit to emit.
template <typename Emit>
void ForEachUtf16Unit(const char* text, std::size_t length, Emit emit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t at = 0; at < length;) {
        std::uint32_t point = 0;
        const std::size_t size = DecodeUtf8(bytes, at, length, point);
        // Only one byte is skipped, so the bytes after it are tried again; a lone continuation
        // byte 0x80 yields exactly one U+FFFD.
        if (size == 0) {
            emit(0xFFFD);
            ++at;
        } else if (point >= 0x10000) {
            // U+1F600 gives 0xF600 here, then units D83D (its top 10 bits) and DE00 (its low 10
            // bits).
            point -= 0x10000;
            emit(static_cast<std::uint16_t>(0xD800 | point >> 10));
            emit(static_cast<std::uint16_t>(0xDC00 | (point & 0x3FF)));
            at += size;
        } else {
            emit(static_cast<std::uint16_t>(point));
            at += size;
        }
    }
}

}  // namespace

std::uint32_t Utf16Bytes(const char* text, std::size_t length) {
    std::uint32_t units = 0;
    ForEachUtf16Unit(text, length, [&units](std::uint16_t) { ++units; });
    // Two bytes per unit and no terminating zero; DumpStringBytes adds the count field and the
    // zero unit.
    return units * 2;
}

void DumpFile::Put(std::uint32_t rva, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    // Loops over short writes at rva + done. EINTR retries without losing progress; a negative
    // result or 0 bytes written clears ok_ and ends the loop.
    while (ok_ && done < size) {
        const ssize_t wrote = pwrite(fd_, bytes + done, size - done, rva + done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        ok_ = wrote > 0;
        done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
}

void DumpFile::PutMemory(std::uint32_t rva, std::uint64_t address, std::uint64_t size) {
    std::uint64_t done = 0;
    while (ok_ && done < size) {
        const std::size_t chunk =
            static_cast<std::size_t>(size - done < kStagingBytes ? size - done : kStagingBytes);
        // The system call itself: sanitizers would take raw stack and data bytes for misuse.
        const long wrote = syscall(SYS_pwrite64, fd_, address + done, chunk, rva + done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A failed raw write leaves ok_ alone; the whole chunk is written as zeros through Put
        // instead, and only a failure there clears ok_.
        if (wrote <= 0) {  // the kernel found the memory unreadable
            std::memset(staging_, 0, chunk);
            Put(static_cast<std::uint32_t>(rva + done), staging_, chunk);
            done += chunk;
        } else {
            done += static_cast<std::uint64_t>(wrote);
        }
    }
}

void DumpFile::PutString(std::uint32_t rva, const char* text, std::size_t length) {
    // The count is derived with the same walk as the units written after it, so the two agree.
    const std::uint32_t bytes = Utf16Bytes(text, length);
    Put(rva, &bytes, sizeof(bytes));
    std::uint32_t at = rva + sizeof(bytes);
    std::size_t filled = 0;
    ForEachUtf16Unit(text, length, [&](std::uint16_t unit) {
        std::memcpy(staging_ + filled, &unit, sizeof(unit));
        filled += sizeof(unit);
        // kStagingBytes is even and each unit is 2 bytes, so a full buffer is hit exactly and a
        // unit never straddles two flushes.
        if (filled == kStagingBytes) {
            Put(at, staging_, filled);
            at += static_cast<std::uint32_t>(filled);
            filled = 0;
        }
    });
    // filled is even and below kStagingBytes here, so the zero unit always fits behind the last
    // units.
    const std::uint16_t end = 0;
    std::memcpy(staging_ + filled, &end, sizeof(end));
    Put(at, staging_, filled + sizeof(end));
}

}  // namespace norvik
