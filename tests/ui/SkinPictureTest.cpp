/*
 * Checks how numbered fixture pictures from this suite's bundle are decoded. BMData::Load fills a
 * width, a height, a bitmap, and a vector of 0x00RRGGBB words laid out row by row from the top. A
 * later Load replaces the earlier picture, and a failed Load empties everything and logs why.
 * LoadSkinBitmap decodes a picture once and returns the same handle after that.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "ui/BMData.h"
#include "ui/SkinBitmap.h"

namespace norvik {
namespace {

// Fixture pictures of this suite's bundle.
constexpr int kGridPicture = 901;   // 4 × 3 RGB, (0, 0) = RGB(66,35,126)
constexpr int kAlphaPicture = 902;  // 2 × 2 RGBA, fully opaque
constexpr int kNotAPicture = 903;   // text bytes
constexpr int kNoSuchPicture = 999;

std::vector<std::uint32_t> GridPixels() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Red rises 60 per column, green 100 per row, and blue falls from 200 by 40 per
            // column; (3, 2) gives 180, 200, 80, which is 0x00B4C850.
            const int red = x * 60;
            const int green = y * 100;
            const int blue = 200 - x * 40;
            // Only (0, 0) breaks the pattern, which would give 0x000000C8 there.
            pixels.push_back(x == 0 && y == 0
                                 ? 0x0042237Eu
                                 : static_cast<std::uint32_t>((red << 16) | (green << 8) | blue));
        }
    }
    return pixels;
}

TEST(BMDataTest, LoadCopiesThePixelsAsRgbWordsRowsTopToBottom) {
    BMData picture;
    ASSERT_TRUE(picture.Load(kGridPicture));
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(picture.Height(), 3);
    ASSERT_NE(picture.Bitmap(), nullptr);
    EXPECT_EQ(picture.Pixels(), GridPixels());
    // Index 11 is row 2 × width 4 + column 3.
    EXPECT_EQ(picture.Bitmap()->Pixel(3, 2), GridPixels()[11]);
}

TEST(BMDataTest, PictureWithAnAlphaChannelKeepsItsColours) {
    BMData picture;
    ASSERT_TRUE(picture.Load(kAlphaPicture));
    // The top byte is zero although the picture is opaque, so alpha is not kept in the words.
    const std::vector<std::uint32_t> expected = {0x00FFFFFF, 0x00010203, 0x00FA8007, 0x00000000};
    EXPECT_EQ(picture.Pixels(), expected);
}

TEST(BMDataTest, SecondLoadReplacesTheFirstPicture) {
    BMData picture;
    ASSERT_TRUE(picture.Load(kGridPicture));
    ASSERT_TRUE(picture.Load(kAlphaPicture));
    EXPECT_EQ(picture.Width(), 2);
    EXPECT_EQ(picture.Height(), 2);
    EXPECT_EQ(picture.Pixels().size(), 4u);
    EXPECT_EQ(picture.Bitmap()->Width(), 2);
}

TEST(BMDataTest, MissingOrUnreadablePictureLeavesItEmptyWithALogLine) {
    testing::LogCapture log;
    for (int id : {kNoSuchPicture, kNotAPicture}) {
        BMData picture;
        // A good picture is loaded first, so the failed load must clear an existing one.
        ASSERT_TRUE(picture.Load(kGridPicture));
        EXPECT_FALSE(picture.Load(id)) << id;
        EXPECT_EQ(picture.Width(), 0);
        EXPECT_EQ(picture.Height(), 0);
        EXPECT_TRUE(picture.Pixels().empty());
        EXPECT_EQ(picture.Bitmap(), nullptr);
        EXPECT_EQ(LoadSkinBitmap(id), nullptr);
    }
    EXPECT_THAT(log.Messages(), ::testing::Contains("LoadSkinBitmap : no picture 999.\n"));
    EXPECT_THAT(log.Messages(),
                ::testing::Contains("LoadSkinBitmap : picture 903 is not a readable PNG.\n"));
}

TEST(SkinBitmapTest, ControlPictureIsDecodedOnceAndKept) {
    const BitmapHandle first = LoadSkinBitmap(kGridPicture);
    ASSERT_NE(first, nullptr);
    // The same handle comes back on the second call, so the picture is decoded only once.
    EXPECT_EQ(LoadSkinBitmap(kGridPicture), first);
    EXPECT_EQ(first->Pixel(0, 0), 0x0042237Eu);
}

}  // namespace
}  // namespace norvik
