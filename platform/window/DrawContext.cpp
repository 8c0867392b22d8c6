#include "platform/window/DrawContext.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/TextCodec.h"
#include "platform/window/CairoHandles.h"
#include "platform/window/TextFormat.h"

namespace norvik {
namespace {

// Made once and never freed: drawing threads may still run while the process ends.
const TextFont& DefaultFont() {
    static const TextFont* font = new TextFont(L"Liberation Sans", -16);
    return *font;
}

void SetSourceColour(cairo_t* context, COLORREF colour) {
    cairo_set_source_rgb(context, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0,
                         GetBValue(colour) / 255.0);
}

// Grey antialiasing and fixed metrics, so that the same text gives the same pixels everywhere.
void ConfigureTextRendering(PangoLayout* layout) {
    PangoContext* pangoContext = pango_layout_get_context(layout);
    FontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(pangoContext, options.get());
    pango_cairo_context_set_resolution(pangoContext, 96.0);
    pango_layout_context_changed(layout);
}

// The bottom (relative to the layout's top) of the last line that ends at or above limit.
int BottomOfWholeLines(PangoLayout* layout, int limit) {
    int bottom = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        const int lineBottom = PANGO_PIXELS_CEIL(line.y + line.height);
        if (lineBottom > limit) {
            break;
        }
        bottom = lineBottom;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return bottom;
}

}  // namespace

DrawContext::DrawContext(PixelSurface& target)
    : target_(target), context_(cairo_create(target.Cairo())) {}

DrawContext::~DrawContext() {
    cairo_destroy(context_);
    target_.Flush();
}

void DrawContext::FillSolid(const PixelRect& rect, COLORREF colour) {
    if (rect.IsEmpty()) {
        return;
    }
    CairoStateGuard guard(context_);
    cairo_set_operator(context_, CAIRO_OPERATOR_SOURCE);
    SetSourceColour(context_, colour);
    cairo_rectangle(context_, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(context_);
}

void DrawContext::Blit(const PixelSurface* picture, int x, int y, int width, int height) {
    if (picture == nullptr || picture->Cairo() == nullptr) {
        return;
    }
    width = std::min(width, picture->Width());
    height = std::min(height, picture->Height());
    if (width <= 0 || height <= 0) {
        return;
    }
    // On a doubled picture the doubled copy of the picture gives every pixel its own.
    const PixelSurface& source = picture->ForScale(target_.Scale());
    CairoStateGuard guard(context_);
    cairo_set_operator(context_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(context_, source.Cairo(), x, y);
    cairo_rectangle(context_, x, y, width, height);
    cairo_fill(context_);
}

int DrawContext::DrawText(const std::wstring& text, PixelRect& rect, unsigned format,
                          const TextFont* font, COLORREF colour) {
    GObjectPtr<PangoLayout> layout(pango_cairo_create_layout(context_));
    ConfigureTextRendering(layout.get());
    const TextFont& usedFont = font != nullptr ? *font : DefaultFont();
    pango_layout_set_font_description(layout.get(), usedFont.Description());
    if (usedFont.Underline()) {
        AttrListPtr attributes(pango_attr_list_new());
        pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout.get(), attributes.get());
    }

    const bool singleLine = (format & DT_SINGLELINE) != 0;
    const bool wrapped = !singleLine && (format & DT_WORDBREAK) != 0;
    const PangoAlignment alignment = (format & DT_CENTER) != 0  ? PANGO_ALIGN_CENTER
                                     : (format & DT_RIGHT) != 0 ? PANGO_ALIGN_RIGHT
                                                                : PANGO_ALIGN_LEFT;
    pango_layout_set_single_paragraph_mode(layout.get(), singleLine);
    pango_layout_set_alignment(layout.get(), alignment);
    if (wrapped) {
        pango_layout_set_width(layout.get(), std::max(rect.Width(), 0) * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    const std::string utf8 = ToNarrow(text);
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));

    PangoRectangle extent;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &extent);
    const int textHeight = extent.height;

    if ((format & DT_CALCRECT) != 0) {
        if (!wrapped) {
            rect.right = rect.left + extent.width;
        }
        rect.bottom = rect.top + textHeight;
        return textHeight;
    }

    // A wrapped layout is as wide as the rectangle and aligns its lines itself; otherwise the
    // text block is placed by the alignment flags.
    int x = rect.left;
    if (!wrapped) {
        x -= extent.x;
        if (alignment == PANGO_ALIGN_CENTER) {
            x += (rect.Width() - extent.width) / 2;
        } else if (alignment == PANGO_ALIGN_RIGHT) {
            x += rect.Width() - extent.width;
        }
    }
    int y = rect.top;
    if (singleLine && (format & DT_VCENTER) != 0) {
        y += (rect.Height() - textHeight) / 2;
    } else if (singleLine && (format & DT_BOTTOM) != 0) {
        y += rect.Height() - textHeight;
    }
    int clipBottom = rect.bottom;
    if (!singleLine && (format & DT_EDITCONTROL) != 0) {
        // A multi-line edit box never shows a line it cannot show whole.
        clipBottom = std::min(clipBottom, y + BottomOfWholeLines(layout.get(), rect.bottom - y));
    }
    if (rect.right <= rect.left || clipBottom <= rect.top) {
        return textHeight;
    }

    CairoStateGuard guard(context_);
    cairo_rectangle(context_, rect.left, rect.top, rect.Width(), clipBottom - rect.top);
    cairo_clip(context_);
    SetSourceColour(context_, colour);
    cairo_move_to(context_, x, y);
    pango_cairo_show_layout(context_, layout.get());
    return textHeight;
}

}  // namespace norvik

#if defined(__SANITIZE_THREAD__)
// Text is drawn from several threads (the UI thread, the setup window's paint thread), each with
// contexts of its own, while the libraries below share caches between them and hand work between
// threads through GLib's locks and queues, which ThreadSanitizer cannot see (they are built on
// futexes, not on the POSIX calls it watches): fontconfig's font matching for pango, the one
// shaping buffer pango lends to every thread (inside harfbuzz), cairo's glyph caches of shared
// font faces, GLib's slice allocator handing a thread's memory on to the next, and the texts
// that GIO's pool threads (started by GTK's widgets) make with g_malloc and g_strconcat and hand
// to the UI thread's main loop, which frees them. Every program that draws text carries this list.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libharfbuzz.so\n"
           "race:libcairo.so\n"
           "race:g_slice_alloc\n"
           "race:g_malloc\n"
           "race:g_strconcat\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration and the fonts it matched for pango's per-thread font maps
// until the process ends, where LeakSanitizer cannot see them; every program that draws text
// carries this list.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// The program's standard error says what the program says: the tally of suppressed leaks is not
// added to it at exit.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
