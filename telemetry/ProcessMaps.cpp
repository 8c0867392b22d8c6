/*
 * Reads /proc/self/maps into a fixed text buffer using only open and read, then splits it into
 * lines and parses each line into a MappedRange. A range's path is stored as an offset and length
 * into that same text, so Path, MapsFile and SamePath read text_, and ranges hold only until the
 * next Read. Read clears the range count before reading, so a failed read leaves no ranges.
 */
#include "telemetry/ProcessMaps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace norvik {
namespace {

// Reads a hexadecimal number at `at`, moving past it.
std::uint64_t ReadHex(const char*& at, const char* end) {
    std::uint64_t value = 0;
    for (; at < end; ++at) {
        const char c = *at;
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

// Moves past the rest of the current field and the spaces after it, landing on the next field, or
// on end when nothing follows.
void SkipField(const char*& at, const char* end) {
    while (at < end && *at != ' ') {
        ++at;
    }
    while (at < end && *at == ' ') {
        ++at;
    }
}

// "start-end perms offset dev inode   path"
bool ParseLine(const char* line, const char* end, const char* text, MappedRange& range) {
    const char* at = line;
    range.start = ReadHex(at, end);
    if (at >= end || *at != '-') {
        return false;
    }
    ++at;
    range.end = ReadHex(at, end);
    // The six characters needed are a space, four permission letters and a space. For " r-xp
    // 0000", readable and private are true, writable is false, and at lands on the offset.
    if (end - at < 6 || *at != ' ') {
        return false;
    }
    range.readable = at[1] == 'r';
    range.writable = at[2] == 'w';
    range.isPrivate = at[4] == 'p';
    at += 6;
    range.offset = ReadHex(at, end);
    // ReadHex stopped on the space after the offset; this passes over the spaces.
    SkipField(at, end);  // past the offset's end
    SkipField(at, end);  // device
    SkipField(at, end);  // inode
    range.pathAt = static_cast<std::uint32_t>(at - text);
    // A line with nothing after the inode gets length 0, which means no path.
    range.pathLength = static_cast<std::uint32_t>(end - at);
    // Empty or reversed ranges are dropped.
    return range.start < range.end;
}

}  // namespace

bool ProcessMaps::Read() {
    count_ = 0;
    if (!ReadText()) {
        textSize_ = 0;
        return false;
    }
    ParseText();
    return true;
}

bool ProcessMaps::ReadText() {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    textSize_ = 0;
    bool ended = false;
    while (textSize_ < kMaxText) {
        const ssize_t got = read(fd, text_ + textSize_, kMaxText - textSize_);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Only end of file counts as ended. A read error, or a full buffer ending the loop,
            // leaves the text cut off.
            ended = got == 0;
            break;
        }
        textSize_ += static_cast<std::size_t>(got);
    }
    close(fd);
    if (!ended) {  // cut off: keep whole lines only
        // Drops the partial last line, so a filled 4 MiB buffer ends on a newline.
        while (textSize_ > 0 && text_[textSize_ - 1] != '\n') {
            --textSize_;
        }
    }
    // An empty map counts as failure.
    return textSize_ > 0;
}

void ProcessMaps::ParseText() {
    const char* line = text_;
    const char* const textEnd = text_ + textSize_;
    // Unparseable lines take no slot; lines beyond kMaxRanges are ignored.
    while (line < textEnd && count_ < kMaxRanges) {
        const char* end = line;
        while (end < textEnd && *end != '\n') {
            ++end;
        }
        MappedRange range;
        if (ParseLine(line, end, text_, range)) {
            ranges_[count_++] = range;
        }
        line = end + 1;
    }
}

const MappedRange* ProcessMaps::Find(std::uint64_t address) const {
    // Linear scan; the first range that contains address wins.
    for (std::size_t index = 0; index < count_; ++index) {
        if (ranges_[index].start <= address && address < ranges_[index].end) {
            return &ranges_[index];
        }
    }
    return nullptr;
}

bool ProcessMaps::MapsFile(const MappedRange& range) const {
    // A leading '/' tells file paths apart from other names maps can show, such as bracketed ones.
    return range.pathLength > 0 && text_[range.pathAt] == '/';
}

bool ProcessMaps::SamePath(const MappedRange& first, const MappedRange& second) const {
    if (first.pathLength != second.pathLength) {
        return false;
    }
    for (std::uint32_t index = 0; index < first.pathLength; ++index) {
        if (text_[first.pathAt + index] != text_[second.pathAt + index]) {
            return false;
        }
    }
    return true;
}

}  // namespace norvik
