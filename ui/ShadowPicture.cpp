/*
 * Renders a drop-shadow picture for a rectangular window. The window's rows are recorded as column
 * spans in a picture padded by size on every side. When the soft edge is wider than the size, the
 * spans are eroded inward, and a round kernel is then stamped along the outline, each pixel
 * keeping its darkest value. The band inside the outline is then filled with solid shadow, and the
 * part under the window, moved back by the offsets, is cleared to transparent. Pixels are
 * premultiplied, with alpha in the top byte.
 */
#include "ui/ShadowPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace norvik {
namespace {

// Columns [start, end) of one row of the picture inside the shadowed outline.
struct Span {
    int start;
    int end;
    bool IsEmpty() const { return end <= start; }
};

// Each channel is scaled by alpha / 255 with integer division; for example, the default grey 50 at
// alpha 30 gives 50 * 30 / 255 = 5.
std::uint32_t ShadowPixel(COLORREF colour, int alpha) {
    return (static_cast<std::uint32_t>(alpha) << 24) |
           PixelOf(GetRValue(colour) * alpha / 255, GetGValue(colour) * alpha / 255,
                   GetBValue(colour) * alpha / 255);
}

// Every span narrows by one column on each side to the common part of it and its neighbours.
void Erode(std::vector<Span>& spans, int pictureWidth) {
    // A row beyond the picture counts as empty, its start past every column and its end before the
    // first, so the first and last rows always come out empty.
    const Span empty{pictureWidth, 0};
    // Reads from a copy so each row sees its neighbours as they were before this pass; on a
    // rectangle, each pass trims one row from top and bottom and one column from each side.
    const std::vector<Span> before = spans;
    for (std::size_t row = 0; row < spans.size(); ++row) {
        const Span& above = row > 0 ? before[row - 1] : empty;
        const Span& below = row + 1 < before.size() ? before[row + 1] : empty;
        spans[row] = {std::max({above.start, before[row].start, below.start}) + 1,
                      std::min({above.end, before[row].end, below.end}) - 1};
    }
}

class ShadowCanvas {
  public:
    ShadowCanvas(const ShadowLooks& looks, int width, int height)
        : looks_(looks),
          reach_(std::max(looks.sharpness, looks.size)),
          picture_{width + 2 * looks.size, height + 2 * looks.size, {}} {
        // Starts fully transparent; stamps only raise pixels and fills overwrite them.
        picture_.pixels.assign(static_cast<std::size_t>(picture_.width) * picture_.height, 0);
        MakeKernel();
    }

    // Lays the kernel centred on (x, y), keeping the larger value pixel by pixel.
    void Stamp(int x, int y) {
        // The kernel is a square of side 2 * reach + 1 centred on (x, y); its rows and columns
        // that fall outside the picture are skipped.
        const int side = 2 * reach_ + 1;
        for (int dy = -reach_; dy <= reach_; ++dy) {
            const int row = y + dy;
            if (row < 0 || row >= picture_.height) {
                continue;
            }
            const std::uint32_t* kernelRow = kernel_.data() + (dy + reach_) * side;
            std::uint32_t* target =
                picture_.pixels.data() + static_cast<std::size_t>(row) * picture_.width;
            for (int dx = -reach_; dx <= reach_; ++dx) {
                const int column = x + dx;
                if (column >= 0 && column < picture_.width) {
                    // Taking the maximum rather than a sum means overlapping stamps along an edge
                    // are never darker than one kernel.
                    target[column] = std::max(target[column], kernelRow[dx + reach_]);
                }
            }
        }
    }

    // Only columns are clipped, so the row must lie inside the picture.
    void Fill(int row, int from, int to, std::uint32_t pixel) {
        from = std::max(from, 0);
        to = std::min(to, picture_.width);
        std::uint32_t* target =
            picture_.pixels.data() + static_cast<std::size_t>(row) * picture_.width;
        for (int column = from; column < to; ++column) {
            target[column] = pixel;
        }
    }

    // Moves the picture out, so the canvas holds nothing afterwards.
    AlphaPicture Take() { return std::move(picture_); }

  private:
    // Alpha darkness inside the core, falling linearly over the soft edge, 0 beyond the reach.
    void MakeKernel() {
        const int side = 2 * reach_ + 1;
        // With the defaults (all 30), core is 0 and reach is 30: alpha is 30 at distance 0, (1 -
        // 15/31) * 30 = 15 at distance 15, 0 at 30 after truncation, and 0 in the square's corners
        // past the reach.
        const int core = looks_.size > looks_.sharpness ? looks_.size - looks_.sharpness : 0;
        kernel_.assign(static_cast<std::size_t>(side) * side, 0);
        for (int dy = -reach_; dy <= reach_; ++dy) {
            for (int dx = -reach_; dx <= reach_; ++dx) {
                const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                int alpha = 0;
                if (distance < core) {
                    alpha = looks_.darkness;
                } else if (distance <= reach_) {
                    alpha = static_cast<int>((1.0 - (distance - core) / (looks_.sharpness + 1)) *
                                             looks_.darkness);
                }
                kernel_[static_cast<std::size_t>(dy + reach_) * side + dx + reach_] =
                    ShadowPixel(looks_.colour, alpha);
            }
        }
    }

    const ShadowLooks& looks_;
    int reach_;
    AlphaPicture picture_;
    std::vector<std::uint32_t> kernel_;
};

}  // namespace

AlphaPicture RenderShadow(const ShadowLooks& looks, int width, int height) {
    const int size = looks.size;
    const int reach = std::max(looks.sharpness, size);
    const int pictureWidth = width + 2 * size;
    const int pictureHeight = height + 2 * size;
    // Returns nothing for an empty window, or for a negative size that leaves the padded picture
    // empty.
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        return {};
    }
    ShadowCanvas canvas(looks, width, height);

    // The window has no region of its own: every row of it is whole.
    std::vector<Span> spans(static_cast<std::size_t>(pictureHeight), Span{pictureWidth, 0});
    // Rows off the window stay empty, and window row r becomes picture row r + size with columns
    // size to width + size.
    for (int row = 0; row < height; ++row) {
        spans[static_cast<std::size_t>(row + size)] = {size, width + size};
    }
    // Each pass moves the outline in by one pixel. For example, sharpness 40 and size 30 give 10
    // passes, and the kernel's 40-pixel reach from the inset outline then ends 30 pixels outside
    // the window.
    for (int pass = 0; pass < looks.sharpness - size; ++pass) {
        Erode(spans, pictureWidth);
    }

    // The range holds every row a span can occupy after erosion: rows 30 to height + 29 with the
    // defaults, and 40 to height + 19 in the example above.
    for (int row = reach; row < pictureHeight - reach; ++row) {
        const Span& span = spans[static_cast<std::size_t>(row)];
        if (span.IsEmpty()) {
            continue;
        }
        const Span& above = spans[static_cast<std::size_t>(row - 1)];
        const Span& below = spans[static_cast<std::size_t>(row + 1)];
        // Stamps only outline columns. Where both neighbours start at the same column, only
        // span.start is stamped; on a top or bottom row, whose missing neighbour starts past every
        // column, the whole span is stamped.
        const int leftEnd = std::min(span.end, std::max(above.start, below.start) + 1);
        for (int x = span.start; x < leftEnd; ++x) {
            canvas.Stamp(x, row);
        }
        // The same from the right, starting no earlier than where the left run stopped, so no
        // column is stamped twice.
        const int rightStart = std::max(leftEnd, std::min(above.end, below.end) - 1);
        for (int x = rightStart; x < span.end; ++x) {
            canvas.Stamp(x, row);
        }
    }

    const std::uint32_t solid = ShadowPixel(looks.colour, looks.darkness);
    // Solid rows cover the span band moved up by yOffset and clamped to the picture; with the
    // defaults they are rows size to height + size.
    const int first = std::min(reach, std::max(0, size - looks.yOffset));
    const int limit =
        std::clamp(height + size - looks.yOffset, pictureHeight - reach, pictureHeight);
    for (int row = first; row < limit; ++row) {
        const Span& span = spans[static_cast<std::size_t>(row)];
        const int windowRow = row - size + looks.yOffset;
        // Rows outside the window's moved position are solid across their whole span.
        if (windowRow < 0 || windowRow >= height) {
            canvas.Fill(row, span.start, span.end, solid);
            continue;
        }
        // The cleared part is the window moved back by xOffset. With size 30 and xOffset 4,
        // columns 30 up to width + 26 are cleared, and the last 4 columns of each window row stay
        // solid.
        const int underStart = size - looks.xOffset;
        const int underEnd = width + size - looks.xOffset;
        canvas.Fill(row, span.start, std::min(span.end, underStart), solid);
        // Also overwrites the kernel stamped on the outline, so nothing shows under the window
        // itself.
        canvas.Fill(row, std::max(span.start, underStart), std::min(span.end, underEnd), 0);
        canvas.Fill(row, std::max(span.start, underEnd), span.end, solid);
    }
    return canvas.Take();
}

}  // namespace norvik
