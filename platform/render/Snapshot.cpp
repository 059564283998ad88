#include "platform/render/Snapshot.h"

#include "platform/foundation/WorkerPool.h"
#include "platform/foundation/WriteTemporary.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace render {

namespace {

    // A snapshot is compressed in up to this many bands at once; each holds a compressor of ~256 kB.
    constexpr unsigned maxBands = 4;

    // The surface prepareSnapshot() is making, until a picture of its size takes it.
    class PreparedSurface {
    public:
        ~PreparedSurface()
        {
            if (m_surface.valid())
                cairo_surface_destroy(m_surface.get());
        }

        void start(int width, int height)
        {
            std::lock_guard lock(m_mutex);
            if (m_surface.valid())
                return;
            m_width = width;
            m_height = height;
            m_surface = std::async(std::launch::async, [width, height] {
                cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
                // Memory fresh from the system comes cleared but without pages; writing it gives them here,
                // rather than one by one under the painter.
                if (unsigned char* data = cairo_image_surface_get_data(surface)) {
                    std::memset(data, 0, static_cast<size_t>(cairo_image_surface_get_stride(surface)) * height);
                    cairo_surface_mark_dirty(surface);
                }
                return surface;
            });
        }

        // The prepared surface when it has this size (waiting for it if it is still being made), else null.
        cairo_surface_t* take(int width, int height)
        {
            std::lock_guard lock(m_mutex);
            if (!m_surface.valid() || width != m_width || height != m_height)
                return nullptr;
            cairo_surface_t* surface = m_surface.get();
            if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
                return surface;
            cairo_surface_destroy(surface);
            return nullptr;
        }

    private:
        std::mutex m_mutex;
        int m_width { 0 };
        int m_height { 0 };
        std::future<cairo_surface_t*> m_surface;
    };

    PreparedSurface& preparedSurface()
    {
        static PreparedSurface prepared;
        return prepared;
    }

    int pixelsFor(double points, double scale) { return static_cast<int>(std::ceil(points * scale)); }

    // Null when the view has no area.
    cairo_surface_t* paintToSurface(const ui::View& view, double scale)
    {
        // Layout and drawing are not const on a view (layout moves subviews, drawing may cache), though a
        // snapshot changes nothing that can be seen.
        auto& target = const_cast<ui::View&>(view);
        target.layoutIfNeeded();
        int width = pixelsFor(view.bounds().width(), scale);
        int height = pixelsFor(view.bounds().height(), scale);
        if (width <= 0 || height <= 0 || scale <= 0)
            return nullptr;
        cairo_surface_t* surface = preparedSurface().take(width, height);
        if (!surface)
            surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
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
        if (!alpha) {
            for (int x = 0; x < width; ++x) {
                uint32_t p = pixels[x];
                out[0] = static_cast<unsigned char>(p >> 16);
                out[1] = static_cast<unsigned char>(p >> 8);
                out[2] = static_cast<unsigned char>(p);
                out += 3;
            }
            return;
        }
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[x];
            unsigned a = p >> 24;
            unsigned channel[3] { (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF };
            for (unsigned c : channel)
                *out++ = static_cast<unsigned char>(a == 0xFF ? c : a == 0 ? 0 : (c * 255 + a / 2) / a);
            *out++ = static_cast<unsigned char>(a);
        }
    }

    // One band of rows, filtered and compressed on its own: a raw deflate stream that ends on a byte boundary
    // (a full flush) unless it is the last band, with the Adler-32 of its filtered bytes. Bands written one after
    // another make one zlib stream, so the picture is compressed on several cores at once; each band starts
    // without the previous band's history, which costs a little size, not speed.
    struct Band {
        int firstRow { 0 };
        int rows { 0 };
        bool last { false };
        std::vector<unsigned char> compressed;
        // Memory for the compressor and the rows being filtered, allocated by the thread that makes the bands:
        // a helper thread's own allocations would come from a fresh arena, page by page.
        std::unique_ptr<unsigned char[]> scratch;
        size_t scratchUsed { 0 };
        uLong adler { 0 };
        uLong length { 0 };
        bool ok { false };
    };

    constexpr size_t compressorBytes = 288 * 1024; // zlib's state at level 1 with its default memory level
    constexpr int sliceRows = 16;

    void* allocateFromBand(void* opaque, uInt items, uInt size)
    {
        auto& band = *static_cast<Band*>(opaque);
        size_t bytes = (static_cast<size_t>(items) * size + 15) & ~size_t(15);
        if (band.scratchUsed + bytes <= compressorBytes) {
            void* memory = band.scratch.get() + band.scratchUsed;
            band.scratchUsed += bytes;
            return memory;
        }
        return std::malloc(bytes);
    }

    void freeFromBand(void* opaque, void* memory)
    {
        auto& band = *static_cast<Band*>(opaque);
        auto address = reinterpret_cast<uintptr_t>(memory);
        auto scratch = reinterpret_cast<uintptr_t>(band.scratch.get());
        if (address < scratch || address >= scratch + compressorBytes)
            std::free(memory);
    }

    void compressBand(cairo_surface_t* surface, bool alpha, Band& band)
    {
        int width = cairo_image_surface_get_width(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        size_t pixelBytes = alpha ? 4 : 3;
        size_t rowBytes = 1 + static_cast<size_t>(width) * pixelBytes;
        z_stream stream {};
        stream.zalloc = allocateFromBand;
        stream.zfree = freeFromBand;
        stream.opaque = &band;
        // zlib's fastest level: a snapshot is written once, at the end of a run, where cairo's own writer
        // (zlib's default level, every filter tried) took four to five times as long, for a file a third smaller.
        if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        band.adler = adler32(0, nullptr, 0);
        // A few rows at a time, so that only the compressed bytes grow with the picture.
        unsigned char* filtered = band.scratch.get() + compressorBytes;
        int status = Z_OK;
        size_t produced = 0;
        for (int done = 0; done < band.rows && status == Z_OK;) {
            int rows = std::min(sliceRows, band.rows - done);
            for (int y = 0; y < rows; ++y) {
                unsigned char* row = filtered + static_cast<size_t>(y) * rowBytes;
                // The SUB filter: each byte less the same byte of the pixel to its left. A row needs nothing
                // of the row above, so bands are independent.
                row[0] = 1;
                packRow(
                    reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(band.firstRow + done + y) * stride),
                    width, alpha, row + 1);
                for (size_t i = rowBytes - 1; i > pixelBytes; --i)
                    row[i] = static_cast<unsigned char>(row[i] - row[i - pixelBytes]);
            }
            done += rows;
            size_t size = rowBytes * static_cast<size_t>(rows);
            band.adler = adler32_z(band.adler, filtered, size);
            band.length += static_cast<uLong>(size);
            stream.next_in = filtered;
            stream.avail_in = static_cast<uInt>(size);
            int flush = done < band.rows ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_FULL_FLUSH;
            do {
                if (produced + 65536 > band.compressed.size())
                    band.compressed.resize(std::max(produced + 65536, band.compressed.size() * 2));
                stream.next_out = band.compressed.data() + produced;
                stream.avail_out = static_cast<uInt>(band.compressed.size() - produced);
                status = deflate(&stream, flush);
                produced = band.compressed.size() - stream.avail_out;
            } while (status == Z_OK && stream.avail_out == 0);
            if (status == Z_BUF_ERROR)
                status = Z_OK; // nothing was left to compress or flush
        }
        band.compressed.resize(produced);
        band.ok = band.last ? status == Z_STREAM_END : status == Z_OK && stream.avail_in == 0;
        deflateEnd(&stream);
    }

    void putBigEndian(std::string& out, uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }

    void putChunk(std::string& out, const char* type, const unsigned char* data, size_t size)
    {
        putBigEndian(out, static_cast<uint32_t>(size));
        size_t start = out.size();
        out.append(type, 4);
        if (size > 0)
            out.append(reinterpret_cast<const char*>(data), size);
        uLong crc = crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const unsigned char*>(out.data() + start), size + 4);
        putBigEndian(out, static_cast<uint32_t>(crc));
    }

    // The file: signature, header, the bands as one zlib stream in IDAT chunks, end. False when zlib failed.
    bool encodePNG(cairo_surface_t* surface, std::string& out)
    {
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        bool alpha = !isOpaque(surface);
        // Bands of at least 64 rows, one per core up to four: a small picture is one band on this thread.
        unsigned cores = std::max(1u, std::min(maxBands, foundation::WorkerPool::usableCores()));
        int count = static_cast<int>(std::clamp<long>(height / 64, 1, cores));
        std::vector<Band> bands(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            bands[i].firstRow = static_cast<int>(static_cast<long>(height) * i / count);
            bands[i].rows = static_cast<int>(static_cast<long>(height) * (i + 1) / count) - bands[i].firstRow;
            bands[i].last = i == count - 1;
            size_t rowBytes = 1 + static_cast<size_t>(width) * (alpha ? 4 : 3);
            bands[i].scratch = std::make_unique_for_overwrite<unsigned char[]>(compressorBytes + rowBytes * sliceRows);
            bands[i].compressed.reserve(rowBytes * static_cast<size_t>(bands[i].rows) / 8 + 65536);
        }
        {
            std::vector<std::jthread> helpers;
            for (int i = 1; i < count; ++i)
                helpers.emplace_back([&, i] { compressBand(surface, alpha, bands[i]); });
            compressBand(surface, alpha, bands[0]);
        }
        uLong adler = adler32(0, nullptr, 0);
        for (auto& band : bands) {
            if (!band.ok)
                return false;
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
        }

        static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
        out.assign(reinterpret_cast<const char*>(signature), sizeof signature);
        std::string header;
        putBigEndian(header, static_cast<uint32_t>(width));
        putBigEndian(header, static_cast<uint32_t>(height));
        // 8 bits a channel, RGB or RGBA, deflate, filtered by row, not interlaced.
        header += { 8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0 };
        putChunk(out, "IHDR", reinterpret_cast<const unsigned char*>(header.data()), header.size());
        // The zlib header (deflate, 32 kB window, fastest level) opens the first chunk, the checksum ends the last.
        std::vector<unsigned char> first { 0x78, 0x01 };
        first.insert(first.end(), bands[0].compressed.begin(), bands[0].compressed.end());
        bands[0].compressed = std::move(first);
        for (int shift = 24; shift >= 0; shift -= 8)
            bands.back().compressed.push_back(static_cast<unsigned char>((adler >> shift) & 0xFF));
        for (auto& band : bands)
            putChunk(out, "IDAT", band.compressed.data(), band.compressed.size());
        putChunk(out, "IEND", nullptr, 0);
        return true;
    }

    bool writeSurface(cairo_surface_t* surface, const std::filesystem::path& path)
    {
        // Only a regular file (an older picture) is replaced: anything else at the path (a device, a pipe, a folder, a
        // link, wherever it leads) is no picture of ours, and the rename below would put the picture in its place.
        struct stat status { };
        if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return false;
        std::string encoded;
        if (!encodePNG(surface, encoded))
            return false;
        // A new file renamed into place: an older picture is replaced, never written through, and a picture cut short
        // by a crash is never left in its place.
        std::filesystem::path temporary;
        int fd = foundation::WriteTemporary::make(path, temporary);
        if (fd < 0)
            return false;
        bool written = foundation::WriteTemporary::writeAll(fd, encoded) && ::fchmod(fd, 0644) == 0;
        written = ::close(fd) == 0 && written;
        if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        ::unlink(temporary.c_str());
        return false;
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

void prepareSnapshot(ui::Size size, double scale)
{
    int width = pixelsFor(size.width, scale);
    int height = pixelsFor(size.height, scale);
    if (width > 0 && height > 0 && scale > 0)
        preparedSurface().start(width, height);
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
