#pragma once

#include <cstddef>
#include <cstdint>

#include "telemetry/ProcessMaps.h"

namespace norvik {

// A loaded ELF file as a minidump lists it.
struct ElfModule {
    static constexpr std::size_t kMaxBuildIdBytes = 64;
    std::uint64_t base = 0;              // where its first byte is mapped
    std::uint64_t end = 0;               // end of its last mapping
    const MappedRange* range = nullptr;  // the mapping of its first byte, which names it
    std::uint8_t buildId[kMaxBuildIdBytes] = {};
    std::uint32_t buildIdSize = 0;  // 0: none found
};

// Every ELF file that the map shows mapped from its first byte, with its GNU build id, at most
// `capacity` of them; the count. Reads through the kernel, so a mapping that is gone or cut short
// is passed over rather than faulting; async-signal-safe.
std::size_t FindElfModules(const ProcessMaps& maps, ElfModule* modules, std::size_t capacity);

}  // namespace norvik
