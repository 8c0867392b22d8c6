/*
 * Plans the ranges a resumed download fetches. Spans that are still missing are merged, closest
 * gap first, until there are no more spans than transfers. Each span is then cut into parts in
 * proportion to its share of the bytes.
 */
#include "download/ResumePlan.h"

#include <algorithm>
#include <cstdint>

namespace norvik {
namespace {

// Ranges are not cut smaller than the dispatcher's smallest split.
constexpr std::uint64_t kSmallestPart = 512000;

std::uint64_t Length(const ByteRange& span) {
    return std::uint64_t{span.last} - span.first + 1;
}

}  // namespace

std::vector<ByteRange> PlanRanges(std::vector<ByteRange> spans, int transfers) {
    const std::size_t most = static_cast<std::size_t>(std::max(transfers, 1));
    // A transfers value of 0 or less counts as 1. An empty list never enters this loop, and never
    // reaches the division by total below.
    while (spans.size() > most) {
        std::size_t closest = 0;
        // The gap of pair i is the distance from span i's last byte to span i+1's first. On ties
        // the lowest pair wins. For {0-9},{100-199},{205-300} with most 2, the gaps are 90 and 6,
        // so the merge gives {0-9},{100-300}.
        for (std::size_t i = 1; i + 1 < spans.size(); ++i) {
            if (spans[i + 1].first - spans[i].last <
                spans[closest + 1].first - spans[closest].last) {
                closest = i;
            }
        }
        spans[closest].last = spans[closest + 1].last;
        spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
    }
    std::uint64_t total = 0;
    for (const ByteRange& span : spans) {
        total += Length(span);
    }
    std::vector<ByteRange> ranges;
    for (const ByteRange& span : spans) {
        const std::uint64_t length = Length(span);
        // The share is rounded to nearest and capped by the 512000-byte floor. Example: a
        // 1500000-byte span out of 3000000 with most 4 gives (6000000+1500000)/3000000 = 2 parts
        // of 750000 bytes.
        const std::uint64_t parts =
            std::clamp<std::uint64_t>((length * most + total / 2) / total, 1,
                                      std::max<std::uint64_t>(length / kSmallestPart, 1));
        const std::uint64_t part = length / parts;
        for (std::uint64_t i = 0; i < parts; ++i) {
            const auto first = static_cast<std::uint32_t>(span.first + i * part);
            const auto last =
                i + 1 == parts ? span.last : static_cast<std::uint32_t>(first + part - 1);
            ranges.push_back({first, last});
        }
    }
    return ranges;
}

}  // namespace norvik
