/*
 * Checks PlanRanges against a table of cases. PlanRanges turns the byte spans still missing from a
 * download into inclusive ranges, about one per parallel transfer. Each case gives the input
 * spans, the transfer count and the exact ranges expected, in order.
 */
#include "download/ResumePlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace norvik {
namespace {

// One mebibyte. Ranges are inclusive, so a span of n MiB ends at n * kPlanMiB - 1.
constexpr std::uint32_t kPlanMiB = 1048576;

TEST(ResumePlanTest, CutsTheMissingSpansIntoAboutOneRangePerTransfer) {
    struct Case {
        const char* name;
        std::vector<ByteRange> spans;
        int transfers;
        std::vector<ByteRange> expected;
    };
    // First case: 10485763 bytes over 4 transfers give parts of 2621440 bytes, and the last part
    // also takes the 3 bytes left over. Third case: the 1 MiB span is cut only in two halves of
    // 524288 bytes, despite 40 transfers.
    const Case cases[] = {
        {"one span in equal parts, the last one longer",
         {{0, 10 * kPlanMiB + 2}},
         4,
         {{0, 2621439}, {2621440, 5242879}, {5242880, 7864319}, {7864320, 10 * kPlanMiB + 2}}},
        {"parts after each span's share of the bytes",
         {{kPlanMiB, 2 * kPlanMiB - 1}, {4 * kPlanMiB, 7 * kPlanMiB - 1}},
         4,
         {{kPlanMiB, 2 * kPlanMiB - 1},
          {4 * kPlanMiB, 5 * kPlanMiB - 1},
          {5 * kPlanMiB, 6 * kPlanMiB - 1},
          {6 * kPlanMiB, 7 * kPlanMiB - 1}}},
        {"no part under 512000 bytes",
         {{0, 1}, {3 * kPlanMiB, 4 * kPlanMiB - 1}},
         40,
         {{0, 1},
          {3 * kPlanMiB, 3 * kPlanMiB + 524287},
          {3 * kPlanMiB + 524288, 4 * kPlanMiB - 1}}},
        {"more spans than transfers: the closest are joined, the leftmost on a tie",
         {{0, kPlanMiB - 1},
          {2 * kPlanMiB, 3 * kPlanMiB - 1},
          {3 * kPlanMiB + 10, 4 * kPlanMiB - 1},
          {6 * kPlanMiB, 7 * kPlanMiB - 1},
          {8 * kPlanMiB, 9 * kPlanMiB - 1}},
         3,
         {{0, 2 * kPlanMiB - 1},
          {2 * kPlanMiB, 4 * kPlanMiB - 1},
          {6 * kPlanMiB, 7 * kPlanMiB - 1},
          {8 * kPlanMiB, 9 * kPlanMiB - 1}}},
        {"nothing missing", {}, 4, {}},
    };
    for (const Case& test : cases) {
        // Labels any failed comparison with the case's name.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(PlanRanges(test.spans, test.transfers), test.expected);
    }
}

}  // namespace
}  // namespace norvik
