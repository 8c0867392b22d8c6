#pragma once

#include <vector>

#include "download/DownloadImage.h"

namespace norvik {

// Cuts the spans of a file still to fetch into ranges for about `transfers` transfers. Spans
// closest to each other are joined (their kept bytes between are fetched again) until there are no
// more spans than transfers; then each span is cut into equal parts, as many as its share of the
// bytes asks for, at least one, none under 512000 bytes. Spans are in order and do not touch; so
// are the ranges.
std::vector<ByteRange> PlanRanges(std::vector<ByteRange> spans, int transfers);

}  // namespace norvik
