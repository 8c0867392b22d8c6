/*
 * Checks that MakeGuidText gives fresh, well-formed identifiers and that Base64Encode matches the
 * standard test vectors.
 */
#include "system/Identifiers.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace norvik {
namespace {

TEST(IdentifiersTest, GuidTextIs32UpperCaseHexDigitsAndFreshEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string guid = MakeGuidText();
        // The pattern requires 32 upper-case hex digits, with '4' as the 13th and one of 8, 9, A
        // or B as the 17th. This is the random version-4 UUID layout without dashes.
        EXPECT_TRUE(
            std::regex_match(guid, std::regex("[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}")))
            << guid;
        seen.insert(guid);
    }
    // All 50 identifiers must be distinct.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(IdentifiersTest, Base64MatchesTheStandardVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"00-1b-21-aa-bb-cc", "MDAtMWItMjEtYWEtYmItY2M="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), encoded) << plain;
    }
    const unsigned char high[] = {0xFB, 0xFF, 0xBF};
    // These bytes split into the 6-bit groups 62, 63, 62, 63, which map to "+/+/". This covers the
    // last two alphabet entries. Three bytes give no padding.
    EXPECT_EQ(Base64Encode(high, sizeof high), "+/+/");
}

}  // namespace
}  // namespace norvik
