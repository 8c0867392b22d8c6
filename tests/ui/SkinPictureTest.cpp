#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InstallLog.h"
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
            const int red = x * 60;
            const int green = y * 100;
            const int blue = 200 - x * 40;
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
    EXPECT_EQ(picture.Bitmap()->Pixel(3, 2), GridPixels()[11]);
}

TEST(BMDataTest, PictureWithAnAlphaChannelKeepsItsColours) {
    BMData picture;
    ASSERT_TRUE(picture.Load(kAlphaPicture));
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

std::vector<std::string> loggedLines;
int RememberLine(const char* message) {
    loggedLines.emplace_back(message);
    return 0;
}

TEST(BMDataTest, MissingOrUnreadablePictureLeavesItEmptyWithALogLine) {
    GetLog().SetLogCallback(RememberLine);
    for (int id : {kNoSuchPicture, kNotAPicture}) {
        BMData picture;
        ASSERT_TRUE(picture.Load(kGridPicture));
        EXPECT_FALSE(picture.Load(id)) << id;
        EXPECT_EQ(picture.Width(), 0);
        EXPECT_EQ(picture.Height(), 0);
        EXPECT_TRUE(picture.Pixels().empty());
        EXPECT_EQ(picture.Bitmap(), nullptr);
        EXPECT_EQ(LoadSkinBitmap(id), nullptr);
    }
    GetLog().SetLogCallback(nullptr);
    EXPECT_THAT(loggedLines, ::testing::Contains("LoadSkinBitmap : no picture 999.\n"));
    EXPECT_THAT(loggedLines,
                ::testing::Contains("LoadSkinBitmap : picture 903 is not a readable PNG.\n"));
}

TEST(SkinPictureTest, EveryPictureHasTheSizeOfItsRole) {
    struct Size {
        int id;
        int width;
        int height;
    };
    const Size sizes[] = {
        {132, 311, 311}, {133, 255, 255}, {138, 206, 15},  {139, 206, 15}, {140, 17, 21},
        {142, 17, 21},   {143, 17, 21},   {144, 17, 21},   {146, 17, 21},  {147, 17, 21},
        {148, 17, 21},   {149, 17, 21},   {157, 14, 14},   {158, 14, 14},  {159, 14, 14},
        {160, 14, 14},   {165, 13, 7},    {166, 13, 7},    {167, 13, 7},   {168, 13, 7},
        {169, 26, 26},   {170, 26, 26},   {171, 26, 26},   {174, 100, 32}, {175, 30, 30},
        {176, 100, 32},  {177, 100, 32},  {178, 17, 21},   {179, 17, 21},  {180, 17, 21},
        {182, 311, 311}, {183, 311, 311}, {185, 622, 405}, {187, 180, 15}, {188, 229, 15},
        {190, 311, 311},
    };
    for (const Size& size : sizes) {
        BMData picture;
        ASSERT_TRUE(picture.Load(size.id)) << size.id;
        EXPECT_EQ(picture.Width(), size.width) << size.id;
        EXPECT_EQ(picture.Height(), size.height) << size.id;
        EXPECT_EQ(picture.Pixels().size(), static_cast<std::size_t>(size.width) * size.height);
    }
}

TEST(SkinPictureTest, ColourKeysHoldAtTheCorners) {
    struct Key {
        int id;
        std::uint32_t key;
    };
    const Key keys[] = {{133, 0x0042237E}, {190, 0x00FFFFFF}, {132, 0x00FFFFFF}, {183, 0x00FFFFFF}};
    for (const Key& key : keys) {
        BMData picture;
        ASSERT_TRUE(picture.Load(key.id));
        const int w = picture.Width();
        const int h = picture.Height();
        for (const std::size_t corner : {std::size_t{0}, std::size_t(w - 1),
                                         std::size_t(w) * (h - 1), std::size_t(w) * h - 1}) {
            EXPECT_EQ(picture.Pixels()[corner], key.key) << key.id << " at " << corner;
        }
    }
}

TEST(SkinBitmapTest, ControlPictureIsDecodedOnceAndKept) {
    const BitmapHandle first = LoadSkinBitmap(kGridPicture);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadSkinBitmap(kGridPicture), first);
    EXPECT_EQ(first->Pixel(0, 0), 0x0042237Eu);
}

}  // namespace
}  // namespace norvik
