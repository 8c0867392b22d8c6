/*
 * Wraps a cairo RGB24 image surface as a picture with a logical width and height and a scale, so
 * the pixel buffer is width×scale by height×scale. Direct pixel access goes through View, with
 * Flush before reading raw memory and MarkDirty after writing it, so cairo drawing and raw access
 * agree. Raw copies go through ClipCopy and mask each pixel with kPixelMask to keep the top byte
 * zero. FromPng decodes from memory through a bounded stream reader, and MakeWindowPicture builds
 * a white picture that keeps an older picture's content.
 */
#include "platform/window/PixelSurface.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/window/CairoHandles.h"
#include "platform/window/ColorRef.h"

namespace norvik {
namespace {

// A read cursor over an in-memory PNG; offset never passes size, because ReadPngBytes advances it
// only after its bounds check.
struct PngReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    // Testing against the bytes left (size - offset) cannot overflow the way offset + length
    // could. A read that runs past the end fails the whole decode instead of padding it.
    if (length > reader->size - reader->offset) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Checking the signature first means null or non-PNG data returns null before cairo sees it.
bool HasPngSignature(const unsigned char* data, std::size_t size) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data != nullptr && size >= sizeof(kSignature) &&
           std::memcmp(data, kSignature, sizeof(kSignature)) == 0;
}

// Clips a copy of width × height pixels so that both rectangles lie inside their pictures.
bool ClipCopy(const PixelView& source, int& sourceX, int& sourceY, const PixelView& target, int& x,
              int& y, int& width, int& height) {
    // Each negative origin shrinks the copy and moves the other rectangle's origin by the same
    // amount, so pixels stay paired: sourceX -3, x 10, width 20 gives sourceX 0, x 13, width 17.
    if (sourceX < 0) {
        width += sourceX;
        x -= sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        height += sourceY;
        y -= sourceY;
        sourceY = 0;
    }
    if (x < 0) {
        width += x;
        sourceX -= x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        sourceY -= y;
        y = 0;
    }
    // Clamps to both right edges: a source 100 wide with sourceX 90 allows at most 10 columns. The
    // result may be zero or negative, which returns false.
    width = std::min({width, source.width - sourceX, target.width - x});
    height = std::min({height, source.height - sourceY, target.height - y});
    return width > 0 && height > 0 && source.pixels != nullptr && target.pixels != nullptr;
}

}  // namespace

void CopyPixelRect(const PixelView& source, int sourceX, int sourceY, const PixelView& target,
                   int x, int y, int width, int height) {
    if (!ClipCopy(source, sourceX, sourceY, target, x, y, width, height)) {
        return;
    }
    for (int row = 0; row < height; ++row) {
        // Strides are counted in pixels, not bytes, since View divides cairo's byte stride by 4.
        const std::uint32_t* from = source.pixels + (sourceY + row) * source.stride + sourceX;
        std::uint32_t* to = target.pixels + (y + row) * target.stride + x;
        for (int column = 0; column < width; ++column) {
            to[column] = from[column] & kPixelMask;
        }
    }
}

void CopyPixelRectKeyed(const PixelView& source, int sourceX, int sourceY, const PixelView& target,
                        int x, int y, int width, int height, std::uint32_t key) {
    if (!ClipCopy(source, sourceX, sourceY, target, x, y, width, height)) {
        return;
    }
    // The key is masked like the pixels so that the top byte never affects the match. Pixels equal
    // to the key leave the target unchanged.
    key &= kPixelMask;
    for (int row = 0; row < height; ++row) {
        const std::uint32_t* from = source.pixels + (sourceY + row) * source.stride + sourceX;
        std::uint32_t* to = target.pixels + (y + row) * target.stride + x;
        for (int column = 0; column < width; ++column) {
            const std::uint32_t pixel = from[column] & kPixelMask;
            if (pixel != key) {
                to[column] = pixel;
            }
        }
    }
}

// On a bad size or a cairo failure it returns before setting surface_, and every method below
// treats a null surface_ as an empty picture. For example, 200×100 at scale 2 makes a 400×200
// buffer, and the device scale lets cairo drawing use logical coordinates.
PixelSurface::PixelSurface(int width, int height, int scale) {
    if (width <= 0 || height <= 0 || scale <= 0) {
        return;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_set_device_scale(surface, scale, scale);
    surface_ = surface;
    width_ = width;
    height_ = height;
    scale_ = scale;
}

PixelSurface::~PixelSurface() {
    if (surface_ != nullptr) {
        cairo_surface_destroy(surface_);
    }
}

std::unique_ptr<PixelSurface> PixelSurface::FromPng(const unsigned char* data, std::size_t size,
                                                    int scale) {
    if (!HasPngSignature(data, size) || scale <= 0) {
        return nullptr;
    }
    PngReader reader{data, size, 0};
    // cairo reports a failed decode as a surface with an error status, which is checked next.
    CairoSurfacePtr decoded(cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader));
    if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    const int width = cairo_image_surface_get_width(decoded.get());
    const int height = cairo_image_surface_get_height(decoded.get());
    // The decoded size must divide evenly by the scale: 400×200 at scale 2 becomes a 200×100
    // picture, while 401×200 is rejected.
    if (width % scale != 0 || height % scale != 0) {
        return nullptr;
    }
    auto picture = std::make_unique<PixelSurface>(width / scale, height / scale, scale);
    // This catches a constructor that failed and left the picture empty.
    if (picture->Width() * scale != width || picture->Height() * scale != height) {
        return nullptr;
    }
    CairoContextPtr context(cairo_create(picture->surface_));
    // The SOURCE operator replaces pixels instead of blending the PNG over the buffer. Giving the
    // decoded surface the same device scale maps it one to one onto the buffer.
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_surface_set_device_scale(decoded.get(), scale, scale);
    cairo_set_source_surface(context.get(), decoded.get(), 0, 0);
    cairo_paint(context.get());
    // The context is released and the surface flushed before the raw pixels are touched, so all of
    // cairo's drawing is already in the buffer.
    context.reset();
    // cairo leaves the unused top byte of RGB24 pixels undefined; pictures promise zero there.
    picture->Flush();
    const PixelView view = picture->View();
    for (int y = 0; y < view.height; ++y) {
        std::uint32_t* row = view.pixels + y * view.stride;
        for (int x = 0; x < view.width; ++x) {
            row[x] &= kPixelMask;
        }
    }
    picture->MarkDirty();
    return picture;
}

// Coordinates are buffer pixels, not logical ones. An out-of-range point returns 0, which is the
// same value as a black pixel.
std::uint32_t PixelSurface::Pixel(int x, int y) const {
    const PixelView view = View();
    if (x < 0 || y < 0 || x >= view.width || y >= view.height) {
        return 0;
    }
    Flush();
    return view.pixels[y * view.stride + x] & kPixelMask;
}

std::vector<std::uint32_t> PixelSurface::CopyPixels() const {
    const PixelView view = View();
    // The size is computed in size_t so that width × height does not overflow int. The copy's
    // stride equals its width, so rows are packed.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(view.width) * view.height);
    if (pixels.empty()) {
        return pixels;
    }
    Flush();
    PixelView target{pixels.data(), view.width, view.height, view.width};
    CopyPixelRect(view, 0, 0, target, 0, 0, view.width, view.height);
    return pixels;
}

void PixelSurface::SetPixels(const std::uint32_t* pixels, std::size_t count) {
    const PixelView view = View();
    if (pixels == nullptr || view.width == 0) {
        return;
    }
    // Only whole rows are taken, up to the height: width 100 with count 250 copies 2 rows.
    const int rows = static_cast<int>(std::min<std::size_t>(count / view.width, view.height));
    Flush();
    // The source is only read; the view type is shared with writable buffers.
    PixelView source{const_cast<std::uint32_t*>(pixels), view.width, rows, view.width};
    CopyPixelRect(source, 0, 0, view, 0, 0, view.width, rows);
    MarkDirty();
}

void PixelSurface::CopyAreaFrom(const PixelSurface& source, const PixelRect& area) {
    if (source.surface_ == nullptr || surface_ == nullptr) {
        return;
    }
    source.Flush();
    // At equal scales the logical area is turned into buffer coordinates (left 10 at scale 2
    // becomes 20) and copied raw.
    if (source.scale_ == scale_) {
        Flush();
        CopyPixelRect(source.View(), area.left * scale_, area.top * scale_, View(),
                      area.left * scale_, area.top * scale_, area.Width() * scale_,
                      area.Height() * scale_);
        MarkDirty();
        return;
    }
    // At different scales cairo resamples through the two device scales. The clip limits the fill
    // to area in logical coordinates, while the fill covers the whole source.
    CairoContextPtr context(cairo_create(surface_));
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(context.get(), source.surface_, 0, 0);
    cairo_rectangle(context.get(), area.left, area.top, area.Width(), area.Height());
    cairo_clip(context.get());
    cairo_rectangle(context.get(), 0, 0, source.width_, source.height_);
    cairo_fill(context.get());
    context.reset();
    Flush();
}

// A copy is kept only if it has the same logical size at another scale. Anything else is ignored,
// and the copy already held stays.
void PixelSurface::AddScaledCopy(std::unique_ptr<PixelSurface> copy) {
    if (copy && copy->scale_ != scale_ && copy->width_ == width_ && copy->height_ == height_) {
        scaledCopy_ = std::move(copy);
    }
}

// With no matching copy, the picture itself is returned.
const PixelSurface& PixelSurface::ForScale(int scale) const {
    return scaledCopy_ && scaledCopy_->scale_ == scale ? *scaledCopy_ : *this;
}

PixelView PixelSurface::View() const {
    if (surface_ == nullptr) {
        return {};
    }
    // The view spans the whole scaled buffer, and cairo's stride in bytes is divided by 4 to count
    // pixels.
    return {reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_)),
            width_ * scale_, height_ * scale_, cairo_image_surface_get_stride(surface_) / 4};
}

void PixelSurface::Flush() const {
    if (surface_ != nullptr) {
        cairo_surface_flush(surface_);
    }
}

void PixelSurface::MarkDirty() {
    if (surface_ != nullptr) {
        cairo_surface_mark_dirty(surface_);
    }
}

bool PixelSurface::WritePng(const std::string& path) const {
    return surface_ != nullptr &&
           cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The new picture is filled white, then the old picture's full area is copied in and clipped to
// the new size. A window that grows keeps its old content at the top left, with white beyond it.
std::unique_ptr<PixelSurface> MakeWindowPicture(int width, int height, const PixelSurface* old,
                                                int scale) {
    auto picture = std::make_unique<PixelSurface>(width, height, scale);
    const PixelView view = picture->View();
    for (int y = 0; y < view.height; ++y) {
        std::fill_n(view.pixels + y * view.stride, view.width, PixelOf(255, 255, 255));
    }
    picture->MarkDirty();
    if (old != nullptr) {
        picture->CopyAreaFrom(*old, {0, 0, old->Width(), old->Height()});
    }
    return picture;
}

}  // namespace norvik
