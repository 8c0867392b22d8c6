#pragma once

#include <cstddef>
#include <cstdint>

namespace norvik {

// One line of /proc/self/maps.
struct MappedRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;  // into the mapped file
    bool readable = false;
    bool writable = false;
    bool isPrivate = false;
    std::uint32_t pathAt = 0;      // where its path starts in the maps text
    std::uint32_t pathLength = 0;  // 0: no path
};

// The process's memory map, read and parsed into fixed buffers: nothing is allocated and only
// async-signal-safe calls are made, so a crash handler can use it. Meant to live in static
// storage (it is several MiB).
class ProcessMaps {
  public:
    static constexpr std::size_t kMaxText = 4u << 20;
    static constexpr std::size_t kMaxRanges = 32768;

    // Reads /proc/self/maps afresh; false when it cannot be read. A map larger than the buffers
    // is cut after its last whole line that fits.
    bool Read();

    std::size_t Count() const { return count_; }
    const MappedRange& Range(std::size_t index) const { return ranges_[index]; }
    // The range holding address, or null.
    const MappedRange* Find(std::uint64_t address) const;
    // Whether the range maps a file (its path starts with '/').
    bool MapsFile(const MappedRange& range) const;
    // Whether both ranges carry the same path.
    bool SamePath(const MappedRange& first, const MappedRange& second) const;
    const char* Path(const MappedRange& range) const { return text_ + range.pathAt; }

    const char* Text() const { return text_; }
    std::size_t TextSize() const { return textSize_; }

  private:
    bool ReadText();
    void ParseText();

    char text_[kMaxText];
    MappedRange ranges_[kMaxRanges];
    std::size_t textSize_ = 0;
    std::size_t count_ = 0;
};

}  // namespace norvik
