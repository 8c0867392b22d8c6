#include "download/ResumePlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace norvik {
namespace {

constexpr std::uint32_t kMiB = 1048576;

TEST(ResumePlanTest, CutsTheMissingSpansIntoAboutOneRangePerTransfer) {
    struct Case {
        const char* name;
        std::vector<ByteRange> spans;
        int transfers;
        std::vector<ByteRange> expected;
    };
    const Case cases[] = {
        {"one span in equal parts, the last one longer",
         {{0, 10 * kMiB + 2}},
         4,
         {{0, 2621439}, {2621440, 5242879}, {5242880, 7864319}, {7864320, 10 * kMiB + 2}}},
        {"parts after each span's share of the bytes",
         {{kMiB, 2 * kMiB - 1}, {4 * kMiB, 7 * kMiB - 1}},
         4,
         {{kMiB, 2 * kMiB - 1},
          {4 * kMiB, 5 * kMiB - 1},
          {5 * kMiB, 6 * kMiB - 1},
          {6 * kMiB, 7 * kMiB - 1}}},
        {"no part under 512000 bytes",
         {{0, 1}, {3 * kMiB, 4 * kMiB - 1}},
         40,
         {{0, 1}, {3 * kMiB, 3 * kMiB + 524287}, {3 * kMiB + 524288, 4 * kMiB - 1}}},
        {"more spans than transfers: the closest are joined, the leftmost on a tie",
         {{0, kMiB - 1},
          {2 * kMiB, 3 * kMiB - 1},
          {3 * kMiB + 10, 4 * kMiB - 1},
          {6 * kMiB, 7 * kMiB - 1},
          {8 * kMiB, 9 * kMiB - 1}},
         3,
         {{0, 2 * kMiB - 1},
          {2 * kMiB, 4 * kMiB - 1},
          {6 * kMiB, 7 * kMiB - 1},
          {8 * kMiB, 9 * kMiB - 1}}},
        {"nothing missing", {}, 4, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(PlanRanges(test.spans, test.transfers), test.expected);
    }
}

}  // namespace
}  // namespace norvik
