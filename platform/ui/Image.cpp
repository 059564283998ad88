/*
 * Decodes PNG and JPEG bytes into premultiplied ARGB32 pixels held in a shared Data, and finds
 * pictures by name in the resource directory. A named picture is read and sized from its header at
 * once, then decoded on worker threads. Whichever thread first moves its Pending from Queued to
 * Decoding does the work; a drawing that needs the pixels sooner decodes them or waits on its own
 * thread. A weak map shares one Data per file, and a bounded recency list keeps small ones alive.
 * letGoOfPicturesNotShown frees pixels not drawn in the current frame, so they decode again when
 * next needed. Size caps are checked before any buffer is allocated, and pictures asked for at a
 * covering size are averaged down while they decode.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/ProgramFolder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cairo.h>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <png.h>
#include <sstream>
#include <turbojpeg.h>
#include <unistd.h>
#include <utility>

namespace ui {

namespace {

    std::mutex s_directoryMutex;
    std::filesystem::path s_resourceDirectory;

    // Pictures looked up by name that something still holds: a cell that loads its placeholder on every
    // reuse, or fifty rows with the same badge, share one decoded copy instead of decoding the file again.
    std::mutex s_namedMutex;
    // The entries are weak, so the map never keeps a picture alive. Expired entries are pruned
    // once it reaches 1024, and when pictures are let go of.
    std::map<std::filesystem::path, std::weak_ptr<const void>> s_named;

    // The small named pictures asked for last are held here too, so that a page built again (a menu whose
    // cells are made anew on a return to it) finds its icons decoded when no view held them in between: at
    // most Image::keptUndrawnBytes of pixels and keptRecentCount pictures together, the one asked for longest
    // ago going first. Under s_namedMutex.
    struct Recent {
        std::shared_ptr<const void> data;
        size_t bytes;
    };
    constexpr size_t keptRecentCount { 256 };
    std::deque<Recent> s_recent;
    size_t s_recentBytes { 0 };

    void keepRecent(std::shared_ptr<const void> data, size_t bytes)
    {
        // A picture asked for again moves to the front. Its old entry and bytes are removed first,
        // so it is never counted twice.
        if (auto found
            = std::find_if(s_recent.begin(), s_recent.end(), [&](const Recent& recent) { return recent.data == data; });
            found != s_recent.end()) {
            s_recentBytes -= found->bytes;
            s_recent.erase(found);
        }
        // A picture larger than the whole byte bound is not kept, but any older entry for it has
        // already been removed.
        if (bytes > Image::keptUndrawnBytes)
            return;
        s_recent.push_front({ std::move(data), bytes });
        s_recentBytes += bytes;
        // Evicts from the back, the oldest request, until both bounds hold. With 256 entries
        // already kept, adding one more drops the last.
        while (s_recentBytes > Image::keptUndrawnBytes || s_recent.size() > keptRecentCount) {
            s_recentBytes -= s_recent.back().bytes;
            s_recent.pop_back();
        }
    }

    // Advanced by frameBegins. Each Data's drawnInFrame is compared against it to tell what is on
    // screen.
    std::atomic<uint64_t> s_frame { 0 };
    std::atomic<size_t> s_filesDecoded { 0 };
    // How often each file was decoded, and how often of those by the thread that asked, for tests.
    struct TimesDecoded {
        size_t total { 0 };
        size_t whereAsked { 0 };
    };
    std::mutex s_decodedMutex;
    std::map<std::filesystem::path, TimesDecoded> s_timesDecoded;
    // Set on the decoder threads.
    thread_local bool t_decoderThread { false };

    // Native-endian 0xAARRGGBB words are B, G, R, A bytes in memory on a little-endian machine.
    constexpr int nativePixelFormat = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;

    // Compares the eight bytes every PNG file starts with.
    bool isPng(const std::string& bytes) { return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

    bool isJpeg(const std::string& bytes)
    {
        // Only the first three bytes are checked, which is enough to choose the JPEG decoder; that
        // decoder rejects anything it cannot parse.
        return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF
            && static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
    }

    // What a header may claim for the picture to be decoded at all, at any size.
    bool fitsSourceCap(long long width, long long height)
    {
        // The product is computed in long long, so two int-sized sides cannot overflow it. Zero or
        // negative sizes are refused.
        return width > 0 && height > 0 && width <= Image::maxSourceDimension && height <= Image::maxSourceDimension
            && width * height <= Image::maxSourcePixels();
    }

    // What a header may claim for the picture to be decoded at its full size.
    bool fitsDecodingCap(int width, int height)
    {
        // Stricter than fitsSourceCap. A picture beyond maxDecodedDimension can still be decoded
        // reduced, but never at full size.
        return fitsSourceCap(width, height) && width <= Image::maxDecodedDimension
            && height <= Image::maxDecodedDimension;
    }

    uint32_t bigEndian32(const std::string& bytes, size_t offset)
    {
        auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
        // Most significant byte first.
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    }

    // The size a PNG or JPEG header gives, when it is within the decoding cap.
    std::optional<std::pair<int, int>> sizeInHeader(const std::string& bytes)
    {
        auto size = Image::pixelSizeInHeader(bytes);
        if (!size || !fitsDecodingCap(size->first, size->second))
            return std::nullopt;
        return size;
    }

    struct ReadCursor {
        const std::string* bytes;
        size_t offset { 0 };
    };

    cairo_status_t readFromString(void* closure, unsigned char* data, unsigned int length)
    {
        auto* cursor = static_cast<ReadCursor*>(closure);
        // The remaining byte count is compared, so a read past the end fails instead of copying
        // from outside the string.
        if (cursor->bytes->size() - cursor->offset < length)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, cursor->bytes->data() + cursor->offset, length);
        cursor->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }

    cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
    {
        // Never fails: the whole encoded stream builds up in the string.
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }

    // Copies any cairo image surface into tightly packed premultiplied ARGB32 words.
    bool copyPixels(cairo_surface_t* surface, int& width, int& height, std::vector<uint32_t>& pixels, bool& opaque)
    {
        width = cairo_image_surface_get_width(surface);
        height = cairo_image_surface_get_height(surface);
        if (width <= 0 || height <= 0)
            return false;
        // The surface read from: either the original, or a converted copy that is destroyed at the
        // end.
        cairo_surface_t* argb = surface;
        cairo_format_t format = cairo_image_surface_get_format(surface);
        // 16-bit and grey PNGs come in other formats; painting converts them.
        if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
            argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_t* cr = cairo_create(argb);
            cairo_set_source_surface(cr, surface, 0, 0);
            // SOURCE replaces the destination pixels, alpha included, instead of blending over
            // them.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            format = CAIRO_FORMAT_ARGB32;
        }
        cairo_surface_flush(argb);
        // cairo rows can be padded out to the stride, so each row is copied on its own into
        // exactly width words.
        const unsigned char* data = cairo_image_surface_get_data(argb);
        int stride = cairo_image_surface_get_stride(argb);
        bool ok = data != nullptr;
        if (ok) {
            pixels.resize(static_cast<size_t>(width) * height);
            for (int y = 0; y < height; ++y)
                std::memcpy(&pixels[static_cast<size_t>(y) * width], data + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(width) * 4);
            // RGB24 leaves the top byte undefined: the picture is opaque.
            opaque = format == CAIRO_FORMAT_RGB24;
            if (opaque) {
                for (auto& pixel : pixels)
                    pixel |= 0xFF000000u;
            }
        }
        if (argb != surface)
            cairo_surface_destroy(argb);
        return ok;
    }

    bool decodePng(const std::string& bytes, int& width, int& height, std::vector<uint32_t>& pixels, bool& opaque)
    {
        // The header must pass the decoding cap before cairo allocates a surface for the picture.
        if (!sizeInHeader(bytes))
            return false;
        ReadCursor cursor { &bytes };
        cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readFromString, &cursor);
        bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS
            && copyPixels(surface, width, height, pixels, opaque);
        cairo_surface_destroy(surface);
        return ok;
    }

    bool decodeJpeg(const std::string& bytes, int& width, int& height, std::vector<uint32_t>& pixels)
    {
        tjhandle handle = tjInitDecompress();
        if (!handle)
            return false;
        auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
        auto size = static_cast<unsigned long>(bytes.size());
        int subsampling = 0;
        int colorspace = 0;
        // The header is read and capped before the pixel buffer is allocated.
        bool ok = tjDecompressHeader3(handle, source, size, &width, &height, &subsampling, &colorspace) == 0
            && fitsDecodingCap(width, height);
        if (ok) {
            pixels.assign(static_cast<size_t>(width) * height, 0);
            // A pitch of width*4 packs the rows, and the decoder writes straight into the 32-bit
            // words.
            ok = tjDecompress2(handle, source, size, reinterpret_cast<unsigned char*>(pixels.data()), width, width * 4,
                     height, nativePixelFormat, 0)
                == 0;
        }
        tjDestroy(handle);
        return ok;
    }

    // PNG or JPEG bytes into pixels; false when they are neither or don't decode.
    bool decodeBytes(const std::string& bytes, int& width, int& height, std::vector<uint32_t>& pixels, bool& opaque)
    {
        // The format is chosen by the leading bytes, not by any file name.
        if (isPng(bytes))
            return decodePng(bytes, width, height, pixels, opaque);
        if (!isJpeg(bytes))
            return false;
        opaque = true; // the decoder fills every alpha byte
        return decodeJpeg(bytes, width, height, pixels);
    }

    // The smallest size with the proportions of width x height that covers coverWidth x coverHeight; the
    // size itself when it is no larger (or nothing is to be covered).
    std::pair<int, int> coveringSize(int width, int height, int coverWidth, int coverHeight)
    {
        // When neither side is to be covered, the full size is kept.
        if (coverWidth <= 0 && coverHeight <= 0)
            return { width, height };
        // A cover side of zero or less counts as 1, so the other side decides. 4000x3000 covering
        // 400x400 gives factors 0.1 and 0.133; the larger, 0.133, wins.
        double factor = std::max(static_cast<double>(std::max(coverWidth, 1)) / width,
            static_cast<double>(std::max(coverHeight, 1)) / height);
        // Never enlarges: a cover larger than the picture keeps it at full size.
        if (factor >= 1)
            return { width, height };
        auto side = [factor](int length) {
            // The tiny epsilon keeps a product that should be whole, such as 400 with float error,
            // from rounding up to 401. 4000 and 3000 at 0.1333 give 534x400. The clamp keeps each
            // side between 1 and the source size.
            return std::clamp(static_cast<int>(std::ceil(length * factor - 1e-6)), 1, length);
        };
        return { side(width), side(height) };
    }

    // Averages the pixels of a picture into a smaller one: every source pixel falls in the box of one target
    // pixel, and a target pixel is the mean of its box (premultiplied, so that clear pixels do not darken
    // it). Rows that come top to bottom are summed one target row at a time; rows in any order (the passes of an
    // interlaced PNG) need sums for the whole target.
    class BoxReducer {
    public:
        BoxReducer(int sourceWidth, int sourceHeight, int width, int height, bool rowsInOrder)
            : m_sourceHeight(sourceHeight)
            , m_width(width)
            , m_height(height)
            , m_rowsInOrder(rowsInOrder)
            , m_columnOf(static_cast<size_t>(sourceWidth))
            , m_sums(static_cast<size_t>(width) * (rowsInOrder ? 1 : height) * 5, 0)
            , m_pixels(static_cast<size_t>(width) * height, 0)
        {
            // Source column x lands in target column floor(x*width/sourceWidth). With 534 columns
            // onto 400, source columns 0 and 1 go to target 0 and column 2 goes to target 1.
            for (int x = 0; x < sourceWidth; ++x)
                m_columnOf[static_cast<size_t>(x)] = static_cast<int>(static_cast<long long>(x) * width / sourceWidth);
        }

        // count premultiplied ARGB32 pixels of source row y, at columns x0, x0 + step, ...
        void add(int y, int x0, int step, int count, const uint32_t* argb)
        {
            // Rows map to target rows the same way columns do.
            int row = static_cast<int>(static_cast<long long>(y) * m_height / m_sourceHeight);
            // In order, reaching a new target row first writes out the finished one, so only one
            // row of sums is in use.
            if (m_rowsInOrder && row != m_openRow) {
                flush();
                m_openRow = row;
            }
            uint64_t* sums = &m_sums[static_cast<size_t>(m_rowsInOrder ? 0 : row) * m_width * 5];
            for (int i = 0; i < count; ++i) {
                uint64_t* box = sums + static_cast<size_t>(m_columnOf[static_cast<size_t>(x0 + i * step)]) * 5;
                uint32_t pixel = argb[i];
                // Each channel is summed on its own in 64 bits, so a box of many values at 255
                // cannot overflow.
                box[0] += pixel >> 24;
                box[1] += pixel >> 16 & 0xFF;
                box[2] += pixel >> 8 & 0xFF;
                box[3] += pixel & 0xFF;
                box[4] += 1;
            }
        }

        std::vector<uint32_t> finish()
        {
            flush();
            return std::move(m_pixels);
        }

    private:
        void flush()
        {
            // In order, only the open row is written (none before the first add); otherwise every
            // target row is.
            int first = m_rowsInOrder ? m_openRow : 0;
            int rows = m_rowsInOrder ? (m_openRow >= 0 ? 1 : 0) : m_height;
            for (int r = 0; r < rows; ++r) {
                uint64_t* sums = &m_sums[static_cast<size_t>(m_rowsInOrder ? 0 : r) * m_width * 5];
                uint32_t* out = &m_pixels[static_cast<size_t>(first + r) * m_width];
                for (int x = 0; x < m_width; ++x) {
                    uint64_t* box = sums + static_cast<size_t>(x) * 5;
                    // A target pixel that no source pixel reached stays 0, fully transparent.
                    if (box[4] == 0)
                        continue;
                    // A rounded mean: a sum of 3 over a count of 2 gives (3+1)/2 = 2.
                    auto mean
                        = [&](int channel) { return static_cast<uint32_t>((box[channel] + box[4] / 2) / box[4]); };
                    out[x] = mean(0) << 24 | mean(1) << 16 | mean(2) << 8 | mean(3);
                    // Sums are cleared as they are written, so the one-row buffer can take the
                    // next target row.
                    std::fill(box, box + 5, 0);
                }
            }
            m_openRow = -1;
        }

        int m_sourceHeight;
        int m_width;
        int m_height;
        bool m_rowsInOrder;
        int m_openRow { -1 };
        std::vector<int> m_columnOf;
        std::vector<uint64_t> m_sums;
        std::vector<uint32_t> m_pixels;
    };

    // A JPEG into width x height pixels: decoded at the smallest of the decoder's reduced scales that still
    // covers them, then averaged down to them.
    bool decodeJpegReduced(const std::string& bytes, int width, int height, std::vector<uint32_t>& pixels)
    {
        tjhandle handle = tjInitDecompress();
        if (!handle)
            return false;
        auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
        auto size = static_cast<unsigned long>(bytes.size());
        int sourceWidth = 0;
        int sourceHeight = 0;
        int subsampling = 0;
        int colorspace = 0;
        bool ok = tjDecompressHeader3(handle, source, size, &sourceWidth, &sourceHeight, &subsampling, &colorspace) == 0
            && fitsSourceCap(sourceWidth, sourceHeight);
        if (ok) {
            int scaledWidth = sourceWidth;
            int scaledHeight = sourceHeight;
            int count = 0;
            tjscalingfactor* factors = tjGetScalingFactors(&count);
            // Chooses, among the decoder's scaling factors, the one that still covers the target
            // with the fewest pixels. Factors above 1 are skipped, and full size is the fallback.
            for (int i = 0; factors && i < count; ++i) {
                if (factors[i].num > factors[i].denom)
                    continue;
                int w = TJSCALED(sourceWidth, factors[i]);
                int h = TJSCALED(sourceHeight, factors[i]);
                // 4000x3000 for a 534x400 target: if the decoder offers 1/4 and 1/8, the 1/4 scale
                // gives 1000x750, which covers, while 1/8 gives 500x375, which does not. So
                // 1000x750 is decoded and then averaged down.
                if (w >= width && h >= height
                    && static_cast<long long>(w) * h < static_cast<long long>(scaledWidth) * scaledHeight) {
                    scaledWidth = w;
                    scaledHeight = h;
                }
            }
            std::vector<uint32_t> scaled(static_cast<size_t>(scaledWidth) * scaledHeight, 0);
            ok = tjDecompress2(handle, source, size, reinterpret_cast<unsigned char*>(scaled.data()), scaledWidth,
                     scaledWidth * 4, scaledHeight, nativePixelFormat, 0)
                == 0;
            // The reducer is skipped when a scale lands exactly on the target.
            if (ok && scaledWidth == width && scaledHeight == height) {
                pixels = std::move(scaled);
            } else if (ok) {
                // Rows come top to bottom here, so the reducer keeps a single row of sums.
                BoxReducer reducer(scaledWidth, scaledHeight, width, height, true);
                for (int y = 0; y < scaledHeight; ++y)
                    reducer.add(y, 0, 1, scaledWidth, &scaled[static_cast<size_t>(y) * scaledWidth]);
                pixels = reducer.finish();
            }
        }
        tjDestroy(handle);
        return ok;
    }

    // A PNG read row by row (pass by pass when interlaced) straight into the reducer; see decodePngReduced.
    struct PngReading {
        const std::string* bytes;
        size_t offset { 0 };
        int width { 0 };
        int height { 0 };
        int targetWidth { 0 };
        int targetHeight { 0 };
        bool opaque { false };
        std::unique_ptr<BoxReducer> reducer;
        std::vector<unsigned char> row;
        std::vector<uint32_t> argb;
    };

    void readPngBytes(png_structp png, png_bytep data, size_t length)
    {
        auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
        // A read past the end raises a libpng error, which jumps back to readPng.
        if (reading->bytes->size() - reading->offset < length)
            png_error(png, "cut off");
        std::memcpy(data, reading->bytes->data() + reading->offset, length);
        reading->offset += length;
    }

    // Errors never return into libpng: control jumps back to the setjmp in readPng, which then
    // returns false.
    [[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    // Warnings are dropped.
    void pngWarned(png_structp, png_const_charp) { }

    // libpng leaves by longjmp on any error: this frame holds nothing that needs destroying.
    [[gnu::noinline]] void readPngRows(png_structp png, png_infop info, PngReading& reading)
    {
        png_set_read_fn(png, &reading, readPngBytes);
        // libpng itself refuses larger dimensions when it reads the header.
        png_set_user_limits(png, Image::maxSourceDimension, Image::maxSourceDimension);
        // Text and colour-profile chunks are not for a bomb to fill memory with.
        png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
        png_read_info(png, info);
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int depth = 0;
        int colorType = 0;
        int interlace = 0;
        png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
        // The reducer is sized from the header parsed earlier, so the stream must agree with it.
        if (static_cast<int>(width) != reading.width || static_cast<int>(height) != reading.height)
            png_error(png, "size differs from the header read before");
        bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        // Opaque only with no alpha channel and no transparency chunk, decided before the
        // transforms below add an alpha.
        reading.opaque = (colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency;
        // Everything into 8-bit RGBA.
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (hasTransparency)
            png_set_tRNS_to_alpha(png);
        if (depth == 16)
            png_set_strip_16(png);
        if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(png);
        if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        // After the transforms every row must be width RGBA bytes; anything else aborts the read.
        if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
            png_error(png, "unexpected row format");
        reading.row.resize(static_cast<size_t>(width) * 4);
        reading.argb.resize(width);
        bool interlaced = interlace == PNG_INTERLACE_ADAM7;
        reading.reducer = std::make_unique<BoxReducer>(
            reading.width, reading.height, reading.targetWidth, reading.targetHeight, !interlaced);
        // Without interlace handling libpng gives each pass's rows as they are: every pixel of the picture
        // comes once, in one of the passes.
        for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
            png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
            png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
            if (columns == 0 || rows == 0)
                continue;
            int x0 = interlaced ? PNG_PASS_START_COL(pass) : 0;
            // Within a pass, pixel x of a row is source column x0 + x*xStep, and row r is source
            // row y0 + r*yStep.
            int xStep = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
            int y0 = interlaced ? PNG_PASS_START_ROW(pass) : 0;
            int yStep = interlaced ? 1 << PNG_PASS_ROW_SHIFT(pass) : 1;
            for (png_uint_32 r = 0; r < rows; ++r) {
                png_read_row(png, reading.row.data(), nullptr);
                const unsigned char* rgba = reading.row.data();
                for (png_uint_32 x = 0; x < columns; ++x, rgba += 4) {
                    uint32_t alpha = rgba[3];
                    // Premultiplies with rounding: channel 255 at alpha 128 gives
                    // (255*128+127)/255 = 128.
                    auto premultiplied = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
                    reading.argb[x] = alpha << 24 | premultiplied(rgba[0]) << 16 | premultiplied(rgba[1]) << 8
                        | premultiplied(rgba[2]);
                }
                reading.reducer->add(
                    y0 + static_cast<int>(r) * yStep, x0, xStep, static_cast<int>(columns), reading.argb.data());
            }
        }
    }

    bool readPng(png_structp png, png_infop info, PngReading& reading)
    {
        // A libpng error comes back here with a nonzero value, and the read is reported as failed.
        if (setjmp(png_jmpbuf(png)))
            return false;
        readPngRows(png, info, reading);
        return true;
    }

    // A PNG into width x height pixels without ever holding its full-size pixels.
    bool decodePngReduced(const std::string& bytes, int sourceWidth, int sourceHeight, int width, int height,
        std::vector<uint32_t>& pixels, bool& opaque)
    {
        PngReading reading { &bytes };
        reading.width = sourceWidth;
        reading.height = sourceHeight;
        reading.targetWidth = width;
        reading.targetHeight = height;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        bool ok = info && readPng(png, info, reading);
        // Runs on both the success and the failure path.
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        // The reducer is null when reading failed before it was made.
        if (!ok || !reading.reducer)
            return false;
        pixels = reading.reducer->finish();
        opaque = reading.opaque;
        return true;
    }

    // Two helpers for the pictures the screens name: a screen being built asks for a few dozen, decoded while
    // it goes on laying out its text.
    foundation::WorkerPool& namedPictureDecoders()
    {
        static foundation::WorkerPool pool(2);
        return pool;
    }

    void submitDecoding(std::function<void()> job)
    {
        namedPictureDecoders().submit([job = std::move(job)] {
            // Marks the worker thread, so decode can count the decodings done on the thread that
            // asked.
            t_decoderThread = true;
            job();
        });
    }

    std::optional<std::string> readFile(const std::filesystem::path& file)
    {
        std::ifstream stream(file, std::ios::binary);
        if (!stream)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        // A read that fails partway gives no bytes at all rather than part of the file.
        if (stream.bad())
            return std::nullopt;
        return bytes.str();
    }

    double scaleOfFile(const std::filesystem::path& file)
    {
        std::string stem = file.stem().string();
        if (stem.ends_with("@3x"))
            return 3;
        if (stem.ends_with("@2x"))
            return 2;
        return 1;
    }

    bool isFile(const std::filesystem::path& path)
    {
        std::error_code error;
        // The error_code overload treats a missing or unreadable path as not a file, without
        // throwing.
        return std::filesystem::is_regular_file(path, error);
    }

}

// A named picture's file, until its pixels are decoded. Whoever moves it from Queued to Decoding decodes it.
struct Image::Pending {
    enum State { Queued, Decoding, Finished };
    // Queued: the pixels are not there yet. Decoding: one thread owns the bytes and pixels.
    // Finished: the pixels can be read by anyone who loaded Finished with acquire.
    std::atomic<int> state { Queued };
    std::mutex mutex;
    std::condition_variable finished;
    // Emptied once the pixels are decoded; read again from the file when the pixels have been let
    // go of.
    std::string bytes;
    std::filesystem::path file;
};

Image::Data::Data() = default;
Image::Data::~Data() = default;

Image Image::fromPixels(int width, int height, std::vector<uint32_t> argb, double scale)
{
    // Refuses buffers of the wrong length, and any scale that is not positive; !(scale > 0) also
    // catches NaN.
    if (width <= 0 || height <= 0 || argb.size() != static_cast<size_t>(width) * height || !(scale > 0))
        return {};
    auto data = std::make_shared<Data>();
    data->width = width;
    data->height = height;
    data->scale = scale;
    data->pixels = std::move(argb);
    Image image;
    image.m_data = std::move(data);
    return image;
}

Image Image::fromData(const std::string& bytes, double scale)
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool opaque = false;
    if (!decodeBytes(bytes, width, height, pixels, opaque))
        return {};
    Image image = fromPixels(width, height, std::move(pixels), scale);
    // opaque is set afterwards through a const cast, because the Data is shared as const.
    if (!image.isEmpty())
        std::const_pointer_cast<Data>(image.m_data)->opaque = opaque;
    return image;
}

long long Image::maxSourcePixels()
{
    constexpr long long million { 1000 * 1000 };
    auto text = foundation::Settings::shared().get("image_max_megapixels");
    long long megapixels { 0 };
    if (text) {
        auto [end, problem] = std::from_chars(text->data(), text->data() + text->size(), megapixels);
        // The setting must be a whole number from 1 to a million, with nothing after it; anything
        // else falls back to defaultMaxMegapixels. "40" allows 40,000,000 pixels. It is read again
        // on every call.
        if (problem != std::errc {} || end != text->data() + text->size() || megapixels <= 0 || megapixels > million)
            megapixels = 0;
    }
    return (megapixels > 0 ? megapixels : defaultMaxMegapixels) * million;
}

std::optional<std::pair<int, int>> Image::pixelSizeInHeader(const std::string& bytes)
{
    if (isPng(bytes)) {
        // Width and height are read at offsets 16 and 20, and only when the chunk type at offset
        // 12 is IHDR.
        if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0)
            return std::nullopt;
        uint32_t width = bigEndian32(bytes, 16);
        uint32_t height = bigEndian32(bytes, 20);
        // Sizes beyond int are refused, so they fit the int pair.
        if (width > static_cast<uint32_t>(std::numeric_limits<int>::max())
            || height > static_cast<uint32_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return std::pair { static_cast<int>(width), static_cast<int>(height) };
    }
    if (!isJpeg(bytes))
        return std::nullopt;
    // For a JPEG the decoder parses the header. No cap is applied here; callers apply their own.
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return std::nullopt;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    bool read = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling, &colorspace)
        == 0;
    tjDestroy(handle);
    if (!read)
        return std::nullopt;
    return std::pair { width, height };
}

Image Image::fromData(const std::string& bytes, int coverWidth, int coverHeight, double scale)
{
    auto size = pixelSizeInHeader(bytes);
    // Only the source cap applies here: a picture too large to decode in full may still be decoded
    // reduced.
    if (!size || !fitsSourceCap(size->first, size->second) || !(scale > 0))
        return {};
    auto [sourceWidth, sourceHeight] = *size;
    auto [width, height] = coveringSize(sourceWidth, sourceHeight, coverWidth, coverHeight);
    // With no reduction needed, the plain path decodes it, under the full decoding cap.
    if (width == sourceWidth && height == sourceHeight)
        return fromData(bytes, scale);
    std::vector<uint32_t> pixels;
    bool opaque = true; // the JPEG decoder fills every alpha byte
    bool decoded = isPng(bytes) ? decodePngReduced(bytes, sourceWidth, sourceHeight, width, height, pixels, opaque)
                                : decodeJpegReduced(bytes, width, height, pixels);
    if (!decoded)
        return {};
    // Fewer pixels over the same points.
    Image image = fromPixels(width, height, std::move(pixels), scale * width / sourceWidth);
    if (!image.isEmpty())
        std::const_pointer_cast<Data>(image.m_data)->opaque = opaque;
    return image;
}

Image Image::fromFile(const std::filesystem::path& file)
{
    auto bytes = readFile(file);
    if (!bytes)
        return {};
    // The scale comes from the file name's @2x or @3x suffix.
    Image image = fromData(*bytes, scaleOfFile(file));
    if (image.isEmpty())
        foundation::Log::debug("image file does not decode: " + file.string());
    return image;
}

void Image::setResourceDirectory(const std::filesystem::path& dir)
{
    std::lock_guard lock(s_directoryMutex);
    s_resourceDirectory = dir;
}

std::filesystem::path Image::resourceDirectory()
{
    // Lookup order: the resources_dir setting, then setResourceDirectory, then a resources folder
    // beside the program, then one in the working directory. If none exists, the path beside the
    // program is returned anyway.
    if (auto setting = foundation::Settings::shared().get("resources_dir"); setting && !setting->empty())
        return *setting;
    {
        std::lock_guard lock(s_directoryMutex);
        if (!s_resourceDirectory.empty())
            return s_resourceDirectory;
    }
    auto besideExecutable = foundation::programFolder() / "resources";
    std::error_code error;
    if (std::filesystem::is_directory(besideExecutable, error))
        return besideExecutable;
    if (std::filesystem::is_directory("resources", error))
        return std::filesystem::absolute("resources", error);
    return besideExecutable;
}

Image Image::named(const std::string& name)
{
    if (name.empty())
        return {};
    // Registered once, at the first lookup, so that Memory::onGivingBack can call
    // letGoOfPicturesNotShown.
    static const bool lettingGo = [] {
        foundation::Memory::onGivingBack([] { letGoOfPicturesNotShown(); });
        return true;
    }();
    (void)lettingGo;
    auto directory = resourceDirectory();
    std::vector<std::filesystem::path> candidates;
    // "bg" finds "bg@2x.png" or "bg.png"; "bg.png" prefers "bg@2x.png"; anything else is a file name ("123.jpg").
    if (name.ends_with(".png")) {
        auto stem = name.substr(0, name.size() - 4);
        // A name that already says @2x or @3x is only tried as given.
        if (!stem.ends_with("@2x") && !stem.ends_with("@3x"))
            candidates.push_back(directory / (stem + "@2x.png"));
    } else {
        candidates.push_back(directory / (name + "@2x.png"));
        candidates.push_back(directory / (name + ".png"));
    }
    // The name as given is always the last candidate.
    candidates.push_back(directory / name);
    for (auto& candidate : candidates) {
        if (!isFile(candidate))
            continue;
        Image image;
        {
            std::lock_guard lock(s_namedMutex);
            // A Data still held anywhere is shared. lock gives null once its last holder is gone.
            if (auto found = s_named.find(candidate); found != s_named.end())
                image.m_data = std::static_pointer_cast<const Data>(found->second.lock());
        }
        if (image.isEmpty()) {
            // This only queues the decoding; the image gets the header size and the pending bytes
            // at once.
            image = decodedLater(candidate);
            // An unreadable file, or a header outside the decoding cap, moves on to the next
            // candidate.
            if (image.isEmpty())
                continue;
            std::lock_guard lock(s_namedMutex);
            // Expired entries are pruned only once the map has grown to 1024.
            if (s_named.size() >= 1024)
                std::erase_if(s_named, [](const auto& entry) { return entry.second.expired(); });
            s_named[candidate] = image.m_data;
        }
        // Only pictures under the isLarge threshold join the recent list, counted at their full
        // decoded size even before they are decoded.
        if (!isLarge(image.pixelWidth(), image.pixelHeight())) {
            std::lock_guard lock(s_namedMutex);
            keepRecent(image.m_data, static_cast<size_t>(image.pixelWidth()) * image.pixelHeight() * sizeof(uint32_t));
        }
        // The name as asked for, not the file that was found.
        image.m_name = name;
        return image;
    }
    foundation::Log::debug("no image named \"" + name + "\" in " + directory.string());
    return {};
}

Image Image::decodedLater(const std::filesystem::path& file)
{
    auto bytes = readFile(file);
    // Only the header is parsed now. Unrecognised bytes, or a size outside the decoding cap, give
    // an empty image.
    auto size = bytes ? sizeInHeader(*bytes) : std::nullopt;
    if (!size)
        return {};
    auto data = std::make_shared<Data>();
    data->width = size->first;
    data->height = size->second;
    data->scale = scaleOfFile(file);
    data->pending = std::make_unique<Pending>();
    data->pending->bytes = std::move(*bytes);
    data->pending->file = file;
    // The job holds the Data weakly, so a picture dropped before its turn is never decoded.
    submitDecoding([weak = std::weak_ptr<const Data>(data)] {
        if (auto data = weak.lock())
            decode(*data);
    });
    Image image;
    image.m_data = std::move(data);
    return image;
}

void Image::startDecodingThreads() { namedPictureDecoders().start(); }

void Image::decode(const Data& data)
{
    auto& pending = *data.pending;
    {
        std::unique_lock lock(pending.mutex);
        // Another thread is decoding it, so this one waits instead of decoding it twice.
        if (pending.state == Pending::Decoding)
            pending.finished.wait(lock, [&] { return pending.state == Pending::Finished; });
        // Already finished, or finished while waiting: nothing is left to do.
        if (pending.state == Pending::Finished)
            return;
        // The state moves from Queued under the mutex, so only one thread takes on the decoding.
        pending.state = Pending::Decoding;
    }
    // Only this thread touches the bytes and the pixels until the state says Finished.
    auto& decoding = const_cast<Data&>(data);
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool opaque = false;
    // Pixels let go of are decoded again from the file.
    if (pending.bytes.empty()) {
        if (auto bytes = readFile(pending.file))
            pending.bytes = std::move(*bytes);
    }
    s_filesDecoded.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(s_decodedMutex);
        auto& times = s_timesDecoded[pending.file];
        ++times.total;
        if (!t_decoderThread)
            ++times.whereAsked;
    }
    // A failed decode, or pixels of a size other than the header's, yields transparent pixels of
    // the header's size. The pixel count then still matches width times height.
    if (!decodeBytes(pending.bytes, width, height, pixels, opaque) || width != data.width || height != data.height) {
        foundation::Log::warning("image file does not decode: " + pending.file.string());
        pixels.assign(static_cast<size_t>(data.width) * data.height, 0);
        opaque = false;
    }
    decoding.pixels = std::move(pixels);
    decoding.opaque = opaque;
    // Swapping with an empty string frees the buffer's capacity; a later redecode reads the file
    // again.
    std::string().swap(pending.bytes);
    {
        std::lock_guard lock(pending.mutex);
        // Stored under the mutex, so a waiter checking its predicate cannot miss the notification.
        // The release pairs with the acquire loads of readers.
        pending.state.store(Pending::Finished, std::memory_order_release);
    }
    pending.finished.notify_all();
}

const Image::Data* Image::decoded() const
{
    if (!m_data)
        return nullptr;
    // Every access stamps the current frame; letGoOfPicturesNotShown reads the stamp to keep what
    // is on screen.
    m_data->drawnInFrame.store(s_frame.load(std::memory_order_relaxed), std::memory_order_relaxed);
    // Pixels not ready yet are decoded, or waited for, on this thread, so the caller gets pixels
    // either way.
    if (m_data->pending && m_data->pending->state.load(std::memory_order_acquire) != Pending::Finished)
        decode(*m_data);
    return m_data.get();
}

size_t Image::filesDecoded() { return s_filesDecoded.load(std::memory_order_relaxed); }

size_t Image::timesDecoded(const std::filesystem::path& file)
{
    std::lock_guard lock(s_decodedMutex);
    auto found = s_timesDecoded.find(file);
    return found == s_timesDecoded.end() ? 0 : found->second.total;
}

size_t Image::timesDecodedWhereAsked(const std::filesystem::path& file)
{
    std::lock_guard lock(s_decodedMutex);
    auto found = s_timesDecoded.find(file);
    return found == s_timesDecoded.end() ? 0 : found->second.whereAsked;
}

void Image::holdDecoding(bool held) { namedPictureDecoders().hold(held); }

void Image::waitForDecoding() { namedPictureDecoders().waitUntilIdle(); }

bool Image::isDecoded() const
{
    // No data, or no pending file (an image built from pixels or bytes), counts as decoded.
    return !m_data || !m_data->pending || m_data->pending->state.load(std::memory_order_acquire) == Pending::Finished;
}

void Image::whenDecoded(std::function<void()> done) const
{
    if (isDecoded()) {
        // done always runs later on the main loop, never inside this call.
        foundation::RunLoop::main().post(std::move(done));
        return;
    }
    // Queued behind the picture's own decoding: it finds the pixels decoded, waits for the decoder decoding
    // them, or decodes them here when they were let go since.
    submitDecoding([data = m_data, done = std::move(done)]() mutable {
        // Unlike the first decoding job, this one holds the Data strongly, so the picture survives
        // until done is posted.
        if (data->pending->state.load(std::memory_order_acquire) != Pending::Finished)
            decode(*data);
        foundation::RunLoop::main().post(std::move(done));
    });
}

void Image::frameBegins() { s_frame.fetch_add(1, std::memory_order_relaxed); }

uint64_t Image::currentFrame() { return s_frame.load(std::memory_order_relaxed); }

bool Image::drawnInTheLastFrame() const
{
    // True only if something asked for the pixels since the last frameBegins.
    return m_data && m_data->drawnInFrame.load(std::memory_order_relaxed) == s_frame.load(std::memory_order_relaxed);
}

size_t Image::letGoOfPicturesNotShown()
{
    // Each with the frame that last drew it.
    std::vector<std::pair<uint64_t, std::shared_ptr<const Data>>> notShown;
    {
        std::lock_guard lock(s_namedMutex);
        std::erase_if(s_named, [](const auto& entry) { return entry.second.expired(); });
        auto frame = s_frame.load(std::memory_order_relaxed);
        for (auto& [file, held] : s_named) {
            auto data = std::static_pointer_cast<const Data>(held.lock());
            auto drawn = data ? data->drawnInFrame.load(std::memory_order_relaxed) : frame;
            // Only named pictures with a pending file can be let go of, because they can be read
            // again.
            if (data && data->pending && drawn != frame)
                notShown.emplace_back(drawn, std::move(data));
        }
    }
    // The small ones drawn last stay, within the bound; the others decode again when next drawn.
    std::stable_sort(
        notShown.begin(), notShown.end(), [](const auto& one, const auto& other) { return one.first > other.first; });
    size_t kept = 0;
    size_t bytes = 0;
    for (auto& entry : notShown) {
        auto& data = entry.second;
        auto& pending = *data->pending;
        // Holding the mutex keeps a decode from starting on this picture while its pixels are
        // released.
        std::lock_guard lock(pending.mutex);
        // Pictures still queued or being decoded, or already without pixels, are skipped.
        if (pending.state.load(std::memory_order_acquire) != Pending::Finished || data->pixels.empty())
            continue;
        size_t size = data->pixels.size() * sizeof(uint32_t);
        // Small pictures are kept while their total fits keptUndrawnBytes. With a 4 MB bound and
        // three small 1.5 MB pictures, the two drawn most recently stay and the third is let go.
        if (!isLarge(data->width, data->height) && kept + size <= keptUndrawnBytes) {
            kept += size;
            continue;
        }
        auto& letGo = const_cast<Data&>(*data);
        bytes += size;
        // Back to Queued, so the next decoded() sees it unfinished and reads the file again.
        pending.state.store(Pending::Queued, std::memory_order_release);
        // Swapping with an empty vector frees the capacity, which clear would keep.
        std::vector<uint32_t>().swap(letGo.pixels);
    }
    return bytes;
}

bool Image::isOpaque() const
{
    // Decodes first, because opacity is only known once the pixels are.
    auto* data = decoded();
    return data && data->opaque;
}

Size Image::size() const
{
    if (isEmpty())
        return {};
    // Points are pixels divided by scale: 200 pixels at scale 2 is 100 points.
    return { m_data->width / m_data->scale, m_data->height / m_data->scale };
}

const std::vector<uint32_t>& Image::pixels() const
{
    static const std::vector<uint32_t> none;
    auto* data = decoded();
    // An empty image returns a static empty vector, so the reference stays valid.
    return data ? data->pixels : none;
}

std::string Image::pngData() const
{
    if (isEmpty())
        return {};
    // cairo wants writable memory even to read it; ARGB32 rows of any width need no padding.
    std::vector<uint32_t> copy = pixels();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.data()),
        CAIRO_FORMAT_ARGB32, m_data->width, m_data->height, m_data->width * 4);
    std::string bytes;
    if (cairo_surface_write_to_png_stream(surface, appendToString, &bytes) != CAIRO_STATUS_SUCCESS)
        bytes.clear();
    cairo_surface_destroy(surface);
    return bytes;
}

std::string Image::jpegData(double quality) const
{
    if (isEmpty())
        return {};
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    // Quality from 0 to 1 maps to 1 to 100, with NaN meaning the best: 0.85 gives 85, and 0 gives
    // 1.
    int jpegQuality = static_cast<int>(std::lround(std::clamp(std::isnan(quality) ? 1.0 : quality, 0.0, 1.0) * 100));
    jpegQuality = std::max(jpegQuality, 1);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Premultiplied colours taken as they are put transparent parts on black, as the phone does.
    int result = tjCompress2(handle, reinterpret_cast<const unsigned char*>(pixels().data()), m_data->width,
        m_data->width * 4, m_data->height, nativePixelFormat, &buffer, &size, TJSAMP_420, jpegQuality, 0);
    std::string bytes;
    if (result == 0 && buffer)
        bytes.assign(reinterpret_cast<const char*>(buffer), size);
    // The buffer the compressor allocated is freed on both the success and the failure path.
    tjFree(buffer);
    tjDestroy(handle);
    return bytes;
}

}
