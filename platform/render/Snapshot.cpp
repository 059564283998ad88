#include "platform/render/Snapshot.h"

#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/View.h"

#include <cairo.h>
#include <cmath>
#include <cstring>

namespace render {

namespace {

    // Null when the view has no area.
    cairo_surface_t* paintToSurface(const ui::View& view, double scale)
    {
        // Layout and drawing are not const on a view (layout moves subviews, drawing may cache), though a
        // snapshot changes nothing that can be seen.
        auto& target = const_cast<ui::View&>(view);
        target.layoutIfNeeded();
        int width = static_cast<int>(std::ceil(view.bounds().width() * scale));
        int height = static_cast<int>(std::ceil(view.bounds().height() * scale));
        if (width <= 0 || height <= 0 || scale <= 0)
            return nullptr;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_t* cairo = cairo_create(surface);
        {
            CairoContext context(cairo, scale);
            Painter(context).paint(target);
        }
        cairo_destroy(cairo);
        cairo_surface_flush(surface);
        return surface;
    }

}

ui::Image snapshot(const ui::View& view, double scale)
{
    cairo_surface_t* surface = paintToSurface(view, scale);
    if (!surface)
        return {};
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels.data() + static_cast<size_t>(row) * width, data + static_cast<size_t>(row) * stride,
            static_cast<size_t>(width) * 4);
    cairo_surface_destroy(surface);
    return ui::Image::fromPixels(width, height, std::move(pixels), scale);
}

bool writePNG(const ui::View& view, const std::filesystem::path& path, double scale)
{
    cairo_surface_t* surface = paintToSurface(view, scale);
    if (!surface)
        return false;
    bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}
