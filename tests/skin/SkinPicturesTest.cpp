#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/ResourceStore.h"

namespace norvik {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFinishedKey = 0x42237E;  // RGB(66,35,126)

// One embedded PNG, decoded by cairo the way the window code reads it.
class Picture {
  public:
    Picture(const char* type, int id) {
        const unsigned char* data = nullptr;
        if (!FindResource(type, id, &data, &stream_.size)) {
            return;
        }
        stream_.data = data;
        surface_ = cairo_image_surface_create_from_png_stream(&Picture::Read, &stream_);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface_);
            surface_ = nullptr;
        }
    }
    ~Picture() {
        if (surface_ != nullptr) {
            cairo_surface_destroy(surface_);
        }
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Loaded() const { return surface_ != nullptr; }
    cairo_format_t Format() const { return cairo_image_surface_get_format(surface_); }
    int Width() const { return cairo_image_surface_get_width(surface_); }
    int Height() const { return cairo_image_surface_get_height(surface_); }
    // The pixel as 0x00RRGGBB.
    std::uint32_t At(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }

  private:
    struct Stream {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        std::size_t offset = 0;
    };
    static cairo_status_t Read(void* closure, unsigned char* out, unsigned int length) {
        auto* stream = static_cast<Stream*>(closure);
        if (stream->size - stream->offset < length) {
            return CAIRO_STATUS_READ_ERROR;
        }
        std::memcpy(out, stream->data + stream->offset, length);
        stream->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }

    Stream stream_;
    cairo_surface_t* surface_ = nullptr;
};

struct BitmapSize {
    int id;
    int width;
    int height;
};

TEST(SkinPicturesTest, EveryBitmapHasItsSizeAndNoAlpha) {
    const BitmapSize sizes[] = {
        {132, 311, 311}, {133, 255, 255}, {138, 206, 15},  {139, 206, 15}, {140, 17, 21},
        {142, 17, 21},   {143, 17, 21},   {144, 17, 21},   {146, 17, 21},  {147, 17, 21},
        {148, 17, 21},   {149, 17, 21},   {157, 14, 14},   {158, 14, 14},  {159, 14, 14},
        {160, 14, 14},   {165, 13, 7},    {166, 13, 7},    {167, 13, 7},   {168, 13, 7},
        {169, 26, 26},   {170, 26, 26},   {171, 26, 26},   {174, 100, 32}, {175, 30, 30},
        {176, 100, 32},  {177, 100, 32},  {178, 17, 21},   {179, 17, 21},  {180, 17, 21},
        {182, 311, 311}, {183, 311, 311}, {185, 622, 405}, {187, 180, 15}, {188, 229, 15},
        {190, 311, 311},
    };
    for (const BitmapSize& size : sizes) {
        Picture picture("BITMAP", size.id);
        ASSERT_TRUE(picture.Loaded()) << size.id;
        EXPECT_EQ(picture.Format(), CAIRO_FORMAT_RGB24) << size.id;
        EXPECT_EQ(picture.Width(), size.width) << size.id;
        EXPECT_EQ(picture.Height(), size.height) << size.id;
    }
}

TEST(SkinPicturesTest, WindowIconIsASquarePicture) {
    Picture icon("ICON", 107);
    ASSERT_TRUE(icon.Loaded());
    EXPECT_EQ(icon.Width(), 256);
    EXPECT_EQ(icon.Height(), 256);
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
    for (const KeyedPicture& keyed : pictures) {
        Picture picture("BITMAP", keyed.id);
        ASSERT_TRUE(picture.Loaded()) << keyed.id;
        int right = picture.Width() - 1;
        int bottom = picture.Height() - 1;
        EXPECT_EQ(picture.At(0, 0), keyed.key) << keyed.id;
        EXPECT_EQ(picture.At(right, 0), keyed.key) << keyed.id;
        EXPECT_EQ(picture.At(0, bottom), keyed.key) << keyed.id;
        EXPECT_EQ(picture.At(right, bottom), keyed.key) << keyed.id;
        int keyInside = 0;
        for (int y = 0; y <= bottom; ++y) {
            for (int x = 0; x <= right; ++x) {
                double d = std::hypot(x + 0.5 - keyed.centreX, y + 0.5 - keyed.centreY);
                bool mustShow =
                    d < keyed.discRadius || (d > keyed.ringInner && d < keyed.ringOuter);
                if (mustShow && picture.At(x, y) == keyed.key) {
                    ++keyInside;
                }
            }
        }
        EXPECT_EQ(keyInside, 0) << keyed.id;
    }
}

// The download sweep copies quarters of one picture over the other, so apart from the ring they
// must be the same picture.
TEST(SkinPicturesTest, StartAndRingPicturesDifferOnlyInTheRing) {
    Picture start("BITMAP", 190);
    Picture ring("BITMAP", 183);
    ASSERT_TRUE(start.Loaded() && ring.Loaded());
    int differing = 0;
    for (int y = 0; y < 311; ++y) {
        for (int x = 0; x < 311; ++x) {
            double d = std::hypot(x + 0.5 - 155.5, y + 0.5 - 155.5);
            bool inRing = d > 138 && d < 152;
            if (!inRing && start.At(x, y) != ring.At(x, y)) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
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
    for (const ControlCorner& corner : corners) {
        Picture picture("BITMAP", corner.id);
        ASSERT_TRUE(picture.Loaded()) << corner.id;
        int right = picture.Width() - 1;
        int bottom = picture.Height() - 1;
        EXPECT_EQ(picture.At(0, 0), corner.colour) << corner.id;
        EXPECT_EQ(picture.At(right, 0), corner.colour) << corner.id;
        EXPECT_EQ(picture.At(0, bottom), corner.colour) << corner.id;
        EXPECT_EQ(picture.At(right, bottom), corner.colour) << corner.id;
    }
}

// Pictures of the finished page sit on the full-window background at fixed places.
struct PlaceOnBackground {
    int id;
    int x;
    int y;
};

TEST(SkinPicturesTest, FinishedPagePicturesContinueTheBackground) {
    Picture background("BITMAP", 185);
    ASSERT_TRUE(background.Loaded());
    const PlaceOnBackground places[] = {{139, 13, 10}, {188, 13, 10}, {148, 600, 0}, {149, 580, 0}};
    for (const PlaceOnBackground& place : places) {
        Picture picture("BITMAP", place.id);
        ASSERT_TRUE(picture.Loaded()) << place.id;
        int right = picture.Width() - 1;
        int bottom = picture.Height() - 1;
        for (auto [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}}) {
            EXPECT_EQ(picture.At(x, y), background.At(place.x + x, place.y + y))
                << place.id << " at " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace norvik
