#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/PixelRect.h"

typedef struct _cairo_surface cairo_surface_t;

namespace norvik {

// Rows of 0x00RRGGBB pixels in memory owned by someone else; stride counts pixels.
struct PixelView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Copies width × height pixels from (sourceX, sourceY) of source to (x, y) of target, clipped
// to both pictures. Pixels are copied unchanged, the unused top byte cleared.
void CopyPixelRect(const PixelView& source, int sourceX, int sourceY, const PixelView& target,
                   int x, int y, int width, int height);

// The same, skipping every source pixel whose low 24 bits equal key (a colour-keyed copy).
void CopyPixelRectKeyed(const PixelView& source, int sourceX, int sourceY, const PixelView& target,
                        int x, int y, int width, int height, std::uint32_t key);

// A picture of 0x00RRGGBB pixels held in a cairo RGB24 image surface: the stand-in for a
// bitmap. Its size is given in client pixels; on a doubled screen (scale 2) it holds twice as
// many pixels each way, and what is drawn on it through cairo (fills, text, other pictures) is
// drawn at that finer grain. Not shared between threads while one of them changes it.
class PixelSurface {
  public:
    // A black picture of the size in client pixels, scale × scale pixels each; an empty one
    // (0 × 0) when the size or the scale is not positive or the memory cannot be had.
    PixelSurface(int width, int height, int scale = 1);
    ~PixelSurface();
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    // Decodes a PNG file held in memory as a picture of that scale (a file of twice the size
    // for scale 2); null when the bytes are not a readable PNG or its size is no multiple of the
    // scale. Pictures are opaque: a pixel's alpha, if the file has one, is not kept.
    static std::unique_ptr<PixelSurface> FromPng(const unsigned char* data, std::size_t size,
                                                 int scale = 1);

    // The size in client pixels.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Pixels per client pixel, each way.
    int Scale() const { return scale_; }

    // The pixel at (x, y) of the picture's own pixels (client coordinates times the scale) as
    // 0x00RRGGBB; 0 outside the picture.
    std::uint32_t Pixel(int x, int y) const;
    // Every pixel of the picture's own, rows top to bottom, as 0x00RRGGBB.
    std::vector<std::uint32_t> CopyPixels() const;
    // Replaces the pixels by count values of the picture's own grain, rows top to bottom; a
    // short array fills the first rows only.
    void SetPixels(const std::uint32_t* pixels, std::size_t count);
    // Copies the area (client pixels) of source onto the same area of this picture, clipped to
    // both: pixel for pixel at the same scale, otherwise resampled.
    void CopyAreaFrom(const PixelSurface& source, const PixelRect& area);

    // Keeps the same picture drawn at another scale, used by ForScale; a picture of this scale
    // or of another size is not kept.
    void AddScaledCopy(std::unique_ptr<PixelSurface> copy);
    // This picture as drawn at the scale: a kept copy of that scale, else this one.
    const PixelSurface& ForScale(int scale) const;

    // Direct access to the picture's own pixels for software drawing: Flush before reading what
    // cairo drew, MarkDirty after writing through the view.
    PixelView View() const;
    void Flush() const;
    void MarkDirty();

    // The cairo surface, for the drawing layer and the window hosts.
    cairo_surface_t* Cairo() const { return surface_; }

    // Writes the picture as a PNG file; false on failure.
    bool WritePng(const std::string& path) const;

  private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int scale_ = 1;
    std::unique_ptr<PixelSurface> scaledCopy_;
};

// A window's picture of width × height client pixels at the scale: white, with old's picture at
// its top-left corner when old is given (the picture the window showed before a resize).
std::unique_ptr<PixelSurface> MakeWindowPicture(int width, int height,
                                                const PixelSurface* old = nullptr, int scale = 1);

}  // namespace norvik
