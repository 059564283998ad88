// Renders one of the app's SVG drawings into the picture file that the screens load by name.
//
//   svg2png <drawing.svg> <output.png|output.jpg> [scale]
//
// The drawing's width and height are its size in points; the picture gets scale pixels to the point
// (2 unless given). A ".jpg" output is encoded as JPEG at quality 90 over white, since JPEG keeps no
// transparency; anything else is written as PNG with its transparency.

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <turbojpeg.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

constexpr int jpegQuality = 90;

int fail(const std::string& message)
{
    std::fprintf(stderr, "svg2png: %s\n", message.c_str());
    return 1;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool writeJpeg(cairo_surface_t* surface, const std::string& path)
{
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Cairo's ARGB32 words are B, G, R, A bytes in memory on a little-endian machine.
    int pixelFormat = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;
    tjhandle compressor = tjInitCompress();
    if (!compressor)
        return false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Full chroma keeps the edges of coloured lettering clean.
    bool ok = tjCompress2(compressor, cairo_image_surface_get_data(surface), width, stride, height, pixelFormat,
                  &buffer, &size, TJSAMP_444, jpegQuality, 0)
        == 0;
    if (ok) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(size));
        ok = static_cast<bool>(file);
    }
    tjFree(buffer);
    tjDestroy(compressor);
    return ok;
}

}

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return fail("usage: svg2png <drawing.svg> <output.png|output.jpg> [scale]");
    std::string input = argv[1];
    std::string output = argv[2];
    double scale = argc == 4 ? std::strtod(argv[3], nullptr) : 2;
    if (!(scale > 0 && scale <= 8))
        return fail("scale must be above 0 and at most 8");
    bool jpeg = endsWith(output, ".jpg") || endsWith(output, ".jpeg");

    GError* error = nullptr;
    Handle handle(rsvg_handle_new_from_file(input.c_str(), &error));
    if (!handle) {
        std::string message = input + ": " + (error ? error->message : "cannot be read");
        g_clear_error(&error);
        return fail(message);
    }

    double width = 0;
    double height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || width <= 0 || height <= 0)
        return fail(input + ": the drawing needs a width and a height");
    int pixelWidth = static_cast<int>(std::lround(width * scale));
    int pixelHeight = static_cast<int>(std::lround(height * scale));

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return fail(
            input + ": cannot make a " + std::to_string(pixelWidth) + " x " + std::to_string(pixelHeight) + " picture");
    Context context(cairo_create(surface.get()));
    if (jpeg) {
        cairo_set_source_rgb(context.get(), 1, 1, 1);
        cairo_paint(context.get());
    }
    cairo_scale(context.get(), scale, scale);
    RsvgRectangle viewport { 0, 0, width, height };
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
        std::string message = input + ": " + (error ? error->message : "does not render");
        g_clear_error(&error);
        return fail(message);
    }
    context.reset();

    bool written = jpeg ? writeJpeg(surface.get(), output)
                        : cairo_surface_write_to_png(surface.get(), output.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!written)
        return fail(output + ": cannot be written");
    return 0;
}
