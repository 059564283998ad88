#include "platform/render/Snapshot.h"

#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/View.h"

#include <cairo.h>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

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

    bool isOpaque(cairo_surface_t* surface)
    {
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < height; ++y) {
            auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                if (pixels[x] >> 24 != 0xFF)
                    return false;
            }
        }
        return true;
    }

    // One row of premultiplied native ARGB words as PNG's RGB or straight-alpha RGBA bytes.
    void packRow(const uint32_t* pixels, int width, bool alpha, unsigned char* out)
    {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[x];
            unsigned a = p >> 24;
            unsigned channel[3] { (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF };
            for (unsigned c : channel)
                *out++ = static_cast<unsigned char>(!alpha || a == 0xFF ? c : a == 0 ? 0 : (c * 255 + a / 2) / a);
            if (alpha)
                *out++ = static_cast<unsigned char>(a);
        }
    }

    // libpng reports errors by longjmp: nothing here has a destructor, and nothing set after setjmp is read
    // after the jump.
    bool encodeRows(png_structp png, png_infop info, cairo_surface_t* surface, bool alpha, unsigned char* row)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // zlib's fastest level with the SUB filter: a snapshot is written once, at the end of a run, where
        // cairo's own writer (zlib's default level, every filter tried) took four to five times as long as
        // this, for a file a third smaller.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
            alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
            PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            packRow(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride), width, alpha, row);
            png_write_row(png, row);
        }
        png_write_end(png, info);
        return true;
    }

    bool writeSurface(cairo_surface_t* surface, const std::filesystem::path& path)
    {
        bool alpha = !isOpaque(surface);
        std::vector<unsigned char> row(static_cast<size_t>(cairo_image_surface_get_width(surface)) * (alpha ? 4 : 3));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        bool written = false;
        if (info) {
            png_init_io(png, file);
            written = encodeRows(png, info, surface, alpha, row.data());
        }
        png_destroy_write_struct(&png, info ? &info : nullptr);
        written = std::fclose(file) == 0 && written;
        return written;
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
    bool written = writeSurface(surface, path);
    cairo_surface_destroy(surface);
    return written;
}

}
