#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace norvik {
namespace {

TEST(TextCodecTest, WideAndUtf8RoundTrip) {
    const std::wstring wide = L"Norvik 安装 Größe \U0001F600";
    EXPECT_EQ(ToNarrow(wide),
              "Norvik \xE5\xAE\x89\xE8\xA3\x85 Gr\xC3\xB6\xC3\x9F"
              "e \xF0\x9F\x98\x80");
    EXPECT_EQ(ToWide(ToNarrow(wide)), wide);
}

TEST(TextCodecTest, BrokenUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(ToWide("a\xFF"
                     "b"),
              L"a\uFFFDb");
    EXPECT_EQ(ToWide("\xE5\xAE"), L"\uFFFD");      // cut short
    EXPECT_EQ(ToWide("\xC0\xAF"), L"\uFFFD");      // overlong '/'
    EXPECT_EQ(ToWide("\xED\xA0\x80"), L"\uFFFD");  // surrogate
}

}  // namespace
}  // namespace norvik
