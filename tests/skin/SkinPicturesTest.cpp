#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "system/ResourceStore.h"
#include "ui/BMData.h"
#include "ui/SkinBitmap.h"

namespace norvik {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFinishedKey = 0x42237E;  // RGB(66,35,126)
// The plain skin and the doubled one of doubled screens.
constexpr int kScales[] = {1, 2};

// One skin picture at a scale, loaded the way the window code loads it.
class Picture {
  public:
    explicit Picture(int id, int scale = 1) : loaded_(bitmap_.Load(id, scale)) {}

    bool Loaded() const { return loaded_; }
    int Scale() const { return bitmap_.Scale(); }
    // The size in client pixels.
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }
    // The size in the picture's own pixels.
    int PixelWidth() const { return bitmap_.Width() * bitmap_.Scale(); }
    int PixelHeight() const { return bitmap_.Height() * bitmap_.Scale(); }
    // The pixel of the picture's own as 0x00RRGGBB.
    std::uint32_t At(int x, int y) const {
        return bitmap_.Pixels()[static_cast<std::size_t>(y) * PixelWidth() + x];
    }

  private:
    BMData bitmap_;
    bool loaded_;
};

// What the PNG file of a resource says of itself (its IHDR chunk).
struct PngFacts {
    bool found = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = -1;  // 2 = RGB, 6 = RGB with alpha
};

PngFacts ReadPngFacts(const char* type, int id) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    PngFacts facts;
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!FindResource(type, id, &data, &size) || size < 26 ||
        std::memcmp(data, kSignature, sizeof kSignature) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0) {
        return facts;
    }
    auto bigEndian = [](const unsigned char* bytes) {
        return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | bytes[3];
    };
    facts.found = true;
    facts.width = bigEndian(data + 16);
    facts.height = bigEndian(data + 20);
    facts.colourType = data[25];
    return facts;
}

struct BitmapSize {
    int id;
    int width;
    int height;
};

constexpr BitmapSize kSizes[] = {
    {132, 311, 311}, {133, 255, 255}, {138, 206, 15},  {139, 206, 15}, {140, 17, 21},
    {142, 17, 21},   {143, 17, 21},   {144, 17, 21},   {146, 17, 21},  {147, 17, 21},
    {148, 17, 21},   {149, 17, 21},   {157, 14, 14},   {158, 14, 14},  {159, 14, 14},
    {160, 14, 14},   {165, 13, 7},    {166, 13, 7},    {167, 13, 7},   {168, 13, 7},
    {169, 26, 26},   {170, 26, 26},   {171, 26, 26},   {174, 100, 32}, {175, 30, 30},
    {176, 100, 32},  {177, 100, 32},  {178, 17, 21},   {179, 17, 21},  {180, 17, 21},
    {182, 311, 311}, {183, 311, 311}, {185, 622, 405}, {187, 180, 15}, {188, 229, 15},
    {190, 311, 311},
};

TEST(SkinPicturesTest, EveryBitmapHasItsSizeAndNoAlpha) {
    for (const BitmapSize& size : kSizes) {
        Picture picture(size.id);
        ASSERT_TRUE(picture.Loaded()) << size.id;
        EXPECT_EQ(picture.Width(), size.width) << size.id;
        EXPECT_EQ(picture.Height(), size.height) << size.id;
        EXPECT_EQ(ReadPngFacts("BITMAP", size.id).colourType, 2) << size.id;
    }
}

// Every picture is also drawn at twice the size, and it is the same drawing: each 2 × 2 block of
// the doubled one averages to the plain one's pixel, but for the finer anti-aliasing of edges.
TEST(SkinPicturesTest, EveryBitmapHasADoubledPictureOfTheSameDrawing) {
    for (const BitmapSize& size : kSizes) {
        const PngFacts doubled = ReadPngFacts(kDoubledBitmapType, size.id);
        ASSERT_TRUE(doubled.found) << size.id;
        EXPECT_EQ(doubled.width, static_cast<std::uint32_t>(2 * size.width)) << size.id;
        EXPECT_EQ(doubled.height, static_cast<std::uint32_t>(2 * size.height)) << size.id;
        EXPECT_EQ(doubled.colourType, 2) << size.id;
        Picture plain(size.id);
        Picture fine(size.id, 2);
        ASSERT_TRUE(plain.Loaded() && fine.Loaded()) << size.id;
        ASSERT_EQ(fine.Scale(), 2) << size.id;
        ASSERT_EQ(fine.Width(), size.width) << size.id;
        double difference = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                for (int shift : {0, 8, 16}) {
                    int block = 0;
                    for (int dy : {0, 1}) {
                        for (int dx : {0, 1}) {
                            block += (fine.At(2 * x + dx, 2 * y + dy) >> shift) & 0xFF;
                        }
                    }
                    difference += std::abs(block / 4.0 - ((plain.At(x, y) >> shift) & 0xFF));
                }
            }
        }
        // Grey levels per channel, on average over the picture; lettering is hinted anew at each
        // size (a title moved by one pixel differs by about 29).
        const bool lettered = size.id == 138 || size.id == 139 || size.id == 187 || size.id == 188;
        EXPECT_LT(difference / (3.0 * size.width * size.height), lettered ? 16.0 : 1.0) << size.id;
    }
}

TEST(SkinPicturesTest, WindowIconIsASquarePicture) {
    const PngFacts icon = ReadPngFacts("ICON", 107);
    ASSERT_TRUE(icon.found);
    EXPECT_EQ(icon.width, 256u);
    EXPECT_EQ(icon.height, 256u);
}

// A round picture copied with a colour key: its corners are the key, and neither its disc nor
// its ring holds a key pixel, which the copy would skip.
struct KeyedPicture {
    int id;
    std::uint32_t key;
    double centreX;
    double centreY;
    double discRadius;
    double ringInner;
    double ringOuter;
};

TEST(SkinPicturesTest, KeyedPicturesShowEveryPixelOfTheirDiscAndRing) {
    const KeyedPicture pictures[] = {
        {190, kWhite, 155.5, 155.5, 126, 142, 148},
        {183, kWhite, 155.5, 155.5, 126, 142, 148},
        {132, kWhite, 155.5, 155.5, 126, 142, 148},
        {133, kFinishedKey, 105.0, 127.5, 82, 94, 98},
    };
    for (int scale : kScales) {
        for (const KeyedPicture& keyed : pictures) {
            Picture picture(keyed.id, scale);
            ASSERT_TRUE(picture.Loaded()) << keyed.id;
            int right = picture.PixelWidth() - 1;
            int bottom = picture.PixelHeight() - 1;
            EXPECT_EQ(picture.At(0, 0), keyed.key) << keyed.id << " at " << scale;
            EXPECT_EQ(picture.At(right, 0), keyed.key) << keyed.id << " at " << scale;
            EXPECT_EQ(picture.At(0, bottom), keyed.key) << keyed.id << " at " << scale;
            EXPECT_EQ(picture.At(right, bottom), keyed.key) << keyed.id << " at " << scale;
            int keyInside = 0;
            for (int y = 0; y <= bottom; ++y) {
                for (int x = 0; x <= right; ++x) {
                    double d = std::hypot((x + 0.5) / scale - keyed.centreX,
                                          (y + 0.5) / scale - keyed.centreY);
                    bool mustShow =
                        d < keyed.discRadius || (d > keyed.ringInner && d < keyed.ringOuter);
                    if (mustShow && picture.At(x, y) == keyed.key) {
                        ++keyInside;
                    }
                }
            }
            EXPECT_EQ(keyInside, 0) << keyed.id << " at " << scale;
        }
    }
}

// The download sweep copies quarters of one picture over the other, so apart from the ring they
// must be the same picture.
TEST(SkinPicturesTest, StartAndRingPicturesDifferOnlyInTheRing) {
    for (int scale : kScales) {
        Picture start(190, scale);
        Picture ring(183, scale);
        ASSERT_TRUE(start.Loaded() && ring.Loaded());
        int differing = 0;
        for (int y = 0; y < 311 * scale; ++y) {
            for (int x = 0; x < 311 * scale; ++x) {
                double d = std::hypot((x + 0.5) / scale - 155.5, (y + 0.5) / scale - 155.5);
                bool inRing = d > 138 && d < 152;
                if (!inRing && start.At(x, y) != ring.At(x, y)) {
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0) << "at " << scale;
    }
}

// Control pictures are copied whole: their corners must be the colour the window shows there.
struct ControlCorner {
    int id;
    std::uint32_t colour;
};

TEST(SkinPicturesTest, ControlPicturesBlendIntoTheirSurroundings) {
    constexpr std::uint32_t kPage = 0xFFFFFF;
    constexpr std::uint32_t kOptionsArea = 0xFCFEFF;  // RGB(252,254,255)
    constexpr std::uint32_t kBottomBand = 0xF7FBFD;   // RGB(247,251,253)
    constexpr std::uint32_t kTitleBand = 0x4A47B5;    // RGB(74,71,181)
    const ControlCorner corners[] = {
        {138, kPage},        {187, kPage},        {140, kPage},        {144, kPage},
        {182, kPage},        {175, kPage},        {157, kOptionsArea}, {158, kOptionsArea},
        {159, kOptionsArea}, {160, kOptionsArea}, {169, kOptionsArea}, {170, kOptionsArea},
        {171, kOptionsArea}, {165, kBottomBand},  {166, kBottomBand},  {167, kBottomBand},
        {168, kBottomBand},  {174, kBottomBand},  {176, kBottomBand},  {177, kBottomBand},
        {179, kTitleBand},
    };
    for (int scale : kScales) {
        for (const ControlCorner& corner : corners) {
            Picture picture(corner.id, scale);
            ASSERT_TRUE(picture.Loaded()) << corner.id;
            int right = picture.PixelWidth() - 1;
            int bottom = picture.PixelHeight() - 1;
            EXPECT_EQ(picture.At(0, 0), corner.colour) << corner.id << " at " << scale;
            EXPECT_EQ(picture.At(right, 0), corner.colour) << corner.id << " at " << scale;
            EXPECT_EQ(picture.At(0, bottom), corner.colour) << corner.id << " at " << scale;
            EXPECT_EQ(picture.At(right, bottom), corner.colour) << corner.id << " at " << scale;
        }
    }
}

// Pictures of the finished page sit on the full-window background at fixed places.
struct PlaceOnBackground {
    int id;
    int x;
    int y;
};

TEST(SkinPicturesTest, FinishedPagePicturesContinueTheBackground) {
    const PlaceOnBackground places[] = {{139, 13, 10}, {188, 13, 10}, {148, 600, 0}, {149, 580, 0}};
    for (int scale : kScales) {
        Picture background(185, scale);
        ASSERT_TRUE(background.Loaded());
        for (const PlaceOnBackground& place : places) {
            Picture picture(place.id, scale);
            ASSERT_TRUE(picture.Loaded()) << place.id;
            int right = picture.PixelWidth() - 1;
            int bottom = picture.PixelHeight() - 1;
            for (auto [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}}) {
                EXPECT_EQ(picture.At(x, y), background.At(place.x * scale + x, place.y * scale + y))
                    << place.id << " at " << x << "," << y << ", scale " << scale;
            }
        }
    }
}

}  // namespace
}  // namespace norvik
