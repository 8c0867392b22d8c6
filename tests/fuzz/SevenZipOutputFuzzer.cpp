// The 7-Zip console's output is read for progress and errors while an archive from the network
// is extracted; file names inside the archive appear in it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "package/SevenZipOutputReader.h"

namespace {

using Events = std::vector<std::pair<int, std::int32_t>>;

constexpr int kProgress = 0;
constexpr int kError = 1;

void RecordError(void* context, std::int32_t code) {
    static_cast<Events*>(context)->emplace_back(kError, code);
}

void RecordProgress(void* context, std::int32_t value, std::int32_t /*high*/) {
    static_cast<Events*>(context)->emplace_back(kProgress, value);
}

Events ReadInPieces(const char* output, std::size_t size, std::size_t pieceSize) {
    Events events;
    norvik::SevenZipOutputReader reader(&events, RecordError, RecordProgress);
    for (std::size_t offset = 0; offset < size; offset += pieceSize) {
        reader.Consume(output + offset, size - offset < pieceSize ? size - offset : pieceSize);
    }
    reader.Finish();
    return events;
}

bool ArePlausible(const Events& events) {
    std::int32_t lastPercent = 0;
    int archiveErrorEvents = 0;
    for (const auto& [kind, value] : events) {
        if (kind == kProgress) {
            if (value <= 0 || value == lastPercent) {
                return false;
            }
            lastPercent = value;
        } else if (value == 262 && ++archiveErrorEvents > 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks how the pipe cuts the rest; the events must not depend on it.
    const std::size_t pieceSize = data[0] % 64 + 1;
    const char* output = reinterpret_cast<const char*>(data + 1);
    const Events whole = ReadInPieces(output, size - 1, size);
    const Events pieces = ReadInPieces(output, size - 1, pieceSize);
    if (whole != pieces || !ArePlausible(whole)) {
        __builtin_trap();
    }
    return 0;
}
