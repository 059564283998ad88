#include "platform/net/ImageLoader.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/KeptFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/foundation/WriteTemporary.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace net {

namespace fs = std::filesystem;

namespace {

    std::string lowerCased(std::string_view text)
    {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    }

    // Only web addresses with a host: "file:", "data:" and the like never reach the transfer.
    bool isWebURL(const std::string& url)
    {
        std::string_view text(url);
        size_t separator = text.find("://");
        if (separator == std::string_view::npos)
            return false;
        std::string scheme = lowerCased(text.substr(0, separator));
        if (scheme != "http" && scheme != "https")
            return false;
        std::string_view rest = text.substr(separator + 3);
        return !rest.empty() && rest.find_first_of("/?#") != 0;
    }

    // The address as it may be logged: scheme, host and path. Queries and fragments carry tokens, and
    // "user:password@" credentials; none of them goes to the log.
    std::string loggableURL(const std::string& url)
    {
        std::string_view text(url);
        text = text.substr(0, text.find_first_of("?#"));
        size_t separator = text.find("://");
        if (separator == std::string_view::npos)
            return std::string(text);
        size_t authorityStart = separator + 3;
        size_t pathStart = std::min(text.find('/', authorityStart), text.size());
        std::string_view authority = text.substr(authorityStart, pathStart - authorityStart);
        if (size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        std::string out;
        out.append(text.substr(0, authorityStart)).append(authority).append(text.substr(pathStart));
        // A line of the log is one line: control characters in the path cannot forge others.
        for (auto& c : out) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        }
        return out;
    }

    // The cache file of an address: a digest, so the address itself is never written to the disk.
    std::string cacheFileName(const std::string& url)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string digest = foundation::Crypto::sha1Raw(url);
        std::string name;
        for (unsigned char c : digest) {
            name.push_back(digits[c >> 4]);
            name.push_back(digits[c & 0xF]);
        }
        return name;
    }

    // The cache file's bytes, or nothing. Only a regular file is read, opened without waiting; anything else in its
    // place (a pipe, a device, a folder, a link to one) is damage, kept aside, and the picture is fetched again.
    std::optional<std::string> readCacheFile(const fs::path& file, size_t maxBytes)
    {
        auto read = foundation::KeptFile::read(file, maxBytes);
        if (read.kind == foundation::KeptFile::Bytes::Kind::Read)
            return std::move(read.bytes);
        if (read.kind == foundation::KeptFile::Bytes::Kind::NotAFile
            || (read.kind == foundation::KeptFile::Bytes::Kind::Failed && read.error == EISDIR)) {
            foundation::Log::warning("ImageLoader: a cached picture is not a file");
            foundation::KeptFile::moveAside(file);
        }
        return std::nullopt;
    }

    // A cache file holds the body as it came when the picture was decoded at its full size, or else the
    // smaller picture that was decoded, after a line naming the full size (so that it keeps its size in points).
    constexpr std::string_view reducedMark { "brellisk-reduced " };

    struct CacheFile {
        std::string picture;
        bool whole { true };
        int sourceWidth { 0 };
        int sourceHeight { 0 };
        int width { 0 };
        int height { 0 };
    };

    std::optional<CacheFile> parseCacheFile(std::string bytes)
    {
        CacheFile file;
        if (std::string_view(bytes).starts_with(reducedMark)) {
            size_t end = bytes.find('\n');
            if (end == std::string::npos)
                return std::nullopt;
            std::string_view line = std::string_view(bytes).substr(reducedMark.size(), end - reducedMark.size());
            size_t space = line.find(' ');
            if (space == std::string_view::npos)
                return std::nullopt;
            auto number = [](std::string_view text, int& value) {
                auto [at, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
                return problem == std::errc {} && at == text.data() + text.size() && value > 0;
            };
            if (!number(line.substr(0, space), file.sourceWidth) || !number(line.substr(space + 1), file.sourceHeight))
                return std::nullopt;
            file.whole = false;
            file.picture = bytes.substr(end + 1);
        } else {
            file.picture = std::move(bytes);
        }
        auto size = ui::Image::pixelSizeInHeader(file.picture);
        if (!size)
            return std::nullopt;
        std::tie(file.width, file.height) = *size;
        if (file.whole) {
            file.sourceWidth = file.width;
            file.sourceHeight = file.height;
        }
        return file;
    }

    // What the disk keeps of a picture decoded smaller than its body: the smaller picture, as PNG when it
    // has transparent parts and as JPEG otherwise.
    std::string reducedCacheFile(const ui::Image& image, int sourceWidth, int sourceHeight)
    {
        std::string picture = image.isOpaque() ? image.jpegData(0.9) : image.pngData();
        if (picture.empty())
            return {};
        return std::string(reducedMark) + std::to_string(sourceWidth) + " " + std::to_string(sourceHeight) + "\n"
            + picture;
    }

    // A cache file's name: the forty hex digits of its address's digest (cacheFileName).
    bool isCacheName(std::string_view name)
    {
        return name.size() == 40 && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        });
    }

    // Written to the writer's temporary (foundation::WriteTemporary) and renamed into place, so that a reader never
    // sees half a file.
    void writeCacheFile(const fs::path& file, const std::string& bytes)
    {
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        fs::path temporary;
        int fd = foundation::WriteTemporary::make(file, temporary);
        if (fd < 0) {
            foundation::Log::warning("ImageLoader: cannot write to the picture cache");
            return;
        }
        bool written = foundation::WriteTemporary::writeAll(fd, bytes);
        written = ::close(fd) == 0 && written;
        if (written)
            fs::rename(temporary, file, error);
        if (!written || error) {
            fs::remove(temporary, error);
            foundation::Log::warning("ImageLoader: cannot write to the picture cache");
        }
    }

    // Marks the file as just used: the disk cache lets go of the files used longest ago first.
    void touch(const fs::path& file)
    {
        std::error_code error;
        fs::last_write_time(file, fs::file_time_type::clock::now(), error);
    }

    // Removes the files used longest ago until the folder holds no more than limit bytes. Runs on a worker;
    // files being written (the writer's temporaries) are left alone.
    void trimCacheFolder(const fs::path& folder, uintmax_t limit)
    {
        static std::mutex trimming;
        std::lock_guard lock(trimming);
        struct Entry {
            fs::path path;
            fs::file_time_type used;
            uintmax_t size;
        };
        std::vector<Entry> entries;
        uintmax_t total { 0 };
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code ignored;
            if (!it->is_regular_file(ignored) || foundation::WriteTemporary::isName(it->path().filename().string()))
                continue;
            auto size = it->file_size(ignored);
            auto used = it->last_write_time(ignored);
            if (ignored)
                continue;
            entries.push_back({ it->path(), used, size });
            total += size;
        }
        if (total <= limit)
            return;
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
        for (auto& entry : entries) {
            if (total <= limit)
                break;
            std::error_code ignored;
            if (fs::remove(entry.path, ignored))
                total -= entry.size;
        }
    }

    size_t defaultDiskCacheBytes()
    {
        constexpr size_t kMegabyte { 1024 * 1024 };
        auto text = foundation::Settings::shared().get("image_disk_cache_mb");
        size_t megabytes { ImageLoader::defaultDiskCacheMegabytes };
        if (text) {
            size_t value { 0 };
            auto [end, problem] = std::from_chars(text->data(), text->data() + text->size(), value);
            if (problem == std::errc {} && end == text->data() + text->size() && value <= 1024 * 1024)
                megabytes = value;
            else
                foundation::Log::warning("image_disk_cache_mb is not a whole number of megabytes; the default is used");
        }
        return megabytes * kMegabyte;
    }

    size_t imageBytes(const ui::Image& image)
    {
        return static_cast<size_t>(image.pixelWidth()) * static_cast<size_t>(image.pixelHeight()) * 4;
    }

    // A decoded picture, and whether it has all the pixels of its body (else it was decoded smaller).
    struct Kept {
        ui::Image image;
        bool whole { true };

        bool covers(ui::Size pixels) const
        {
            return whole || (image.pixelWidth() >= pixels.width && image.pixelHeight() >= pixels.height);
        }
    };

    // Decoded pictures by address; the least recently used ones leave first when over the limit.
    class MemoryCache {
    public:
        bool contains(const std::string& url) const { return m_index.contains(url); }

        std::optional<Kept> get(const std::string& url)
        {
            auto it = m_index.find(url);
            if (it == m_index.end())
                return std::nullopt;
            m_order.splice(m_order.begin(), m_order, it->second);
            return it->second->second;
        }

        void put(const std::string& url, const Kept& kept)
        {
            remove(url);
            // A picture larger than the whole cache would only push everything else out.
            if (imageBytes(kept.image) > m_limit)
                return;
            m_order.emplace_front(url, kept);
            m_index[url] = m_order.begin();
            m_bytes += imageBytes(kept.image);
            trim();
        }

        void clear()
        {
            m_order.clear();
            m_index.clear();
            m_bytes = 0;
        }

        void setLimit(size_t bytes)
        {
            m_limit = bytes;
            trim();
        }
        size_t limit() const { return m_limit; }

    private:
        void remove(const std::string& url)
        {
            auto it = m_index.find(url);
            if (it == m_index.end())
                return;
            m_bytes -= imageBytes(it->second->second.image);
            m_order.erase(it->second);
            m_index.erase(it);
        }

        void trim()
        {
            while (m_bytes > m_limit && !m_order.empty())
                remove(m_order.back().first);
        }

        std::list<std::pair<std::string, Kept>> m_order;
        std::unordered_map<std::string, std::list<std::pair<std::string, Kept>>::iterator> m_index;
        size_t m_bytes { 0 };
        size_t m_limit { ImageLoader::defaultMemoryCacheBytes };
    };

}

// Everything but the worker pool's jobs lives on the main thread. Jobs and transfers hold the core only
// weakly and post their results back to the main run loop, so a loader that is gone just drops them.
struct ImageLoader::Core : std::enable_shared_from_this<Core> {
    enum class Stage { LookingOnDisk, Queued, Downloading, Decoding };

    struct Waiter {
        std::string url;
        Completion completion;
        DrawnPixels drawnAt;
        bool memoryOnly { false };
    };

    // The one fetch of an address that every waiting ticket shares.
    struct Fetch {
        Stage stage { Stage::LookingOnDisk };
        std::vector<uint64_t> tickets;
        bool keepOnDisk { true };
    };

    fs::path cacheDirectory;
    std::chrono::milliseconds timeout { defaultTimeout };
    int maxConcurrent { defaultMaxConcurrent };
    size_t maxBodyBytes { defaultMaxBodyBytes };
    size_t diskCacheBytes { defaultDiskCacheBytes() };

    uint64_t lastTicket { 0 };
    std::map<uint64_t, Waiter> waiters;
    std::map<std::string, Fetch> fetches;
    std::deque<std::string> queue;
    int downloading { 0 };
    // Counts forget(): an answer posted before it belongs to loads that are gone.
    uint64_t generation { 0 };
    MemoryCache memory;
    // A few threads for reading the disk cache, decoding and writing, so the main thread only hands
    // finished pictures out. Last member: destroyed first, so no job runs once the rest is gone.
    foundation::WorkerPool workers { 4 };

    fs::path resolvedCacheDirectory() const
    {
        // The home's folder is checked at each use, as the home's other kept folders are: a link in its place is
        // damage, kept aside, never followed.
        return cacheDirectory.empty() ? foundation::AppHome::keptFolder("Caches/Images") : cacheDirectory;
    }

    // The pixels a waiting view needs now; the screen's when it doesn't tell.
    static ui::Size pixelsFor(const Waiter& waiter)
    {
        ui::Size pixels = waiter.drawnAt ? waiter.drawnAt() : ui::Size();
        if (pixels.width > 0 && pixels.height > 0)
            return { std::ceil(pixels.width), std::ceil(pixels.height) };
        ui::Size screen = ui::Window::screenSize();
        double scale = ui::Window::screenScale();
        return { std::ceil(screen.width * scale), std::ceil(screen.height * scale) };
    }

    // What covers every view waiting for the address.
    ui::Size pixelsFor(const std::string& url) const
    {
        ui::Size pixels;
        auto fetch = fetches.find(url);
        if (fetch != fetches.end()) {
            for (uint64_t ticket : fetch->second.tickets) {
                if (auto waiter = waiters.find(ticket); waiter != waiters.end()) {
                    ui::Size needed = pixelsFor(waiter->second);
                    pixels = { std::max(pixels.width, needed.width), std::max(pixels.height, needed.height) };
                }
            }
        }
        return pixels.width > 0 ? pixels : pixelsFor(Waiter {});
    }

    uint64_t load(const std::string& url, Completion completion, Caching caching, DrawnPixels drawnAt)
    {
        uint64_t ticket = ++lastTicket;
        waiters.emplace(
            ticket, Waiter { url, std::move(completion), std::move(drawnAt), caching == Caching::MemoryOnly });
        if (!isWebURL(url)) {
            foundation::Log::info("ImageLoader: refused an address that is not http or https");
            answerLater(ticket, {});
            return ticket;
        }
        if (memory.contains(url)) {
            answerFromMemoryLater(ticket);
            return ticket;
        }
        join(ticket);
        return ticket;
    }

    // Adds the ticket to the fetch of its address, starting one (on the disk, or the network for memory-only
    // loads) when none is under way.
    void join(uint64_t ticket)
    {
        auto waiter = waiters.find(ticket);
        if (waiter == waiters.end())
            return;
        const std::string& url = waiter->second.url;
        auto [it, added] = fetches.try_emplace(url);
        it->second.tickets.push_back(ticket);
        if (waiter->second.memoryOnly)
            it->second.keepOnDisk = false;
        if (added && waiter->second.memoryOnly) {
            it->second.stage = Stage::Queued;
            queue.push_back(url);
            startDownloads();
        } else if (added) {
            lookOnDisk(url);
        }
    }

    void cancel(uint64_t ticket)
    {
        auto waiter = waiters.find(ticket);
        if (waiter == waiters.end())
            return;
        std::string url = std::move(waiter->second.url);
        waiters.erase(waiter);
        auto fetch = fetches.find(url);
        if (fetch == fetches.end())
            return;
        std::erase(fetch->second.tickets, ticket);
        // A download nobody waits for any more gives its place in the queue up; one under way finishes and
        // fills the caches.
        if (fetch->second.tickets.empty() && fetch->second.stage == Stage::Queued) {
            std::erase(queue, url);
            fetches.erase(fetch);
        }
    }

    void answerLater(uint64_t ticket, ui::Image image)
    {
        std::weak_ptr<Core> weak = weak_from_this();
        foundation::RunLoop::main().post([weak, ticket, image = std::move(image), generation = generation] {
            if (auto core = weak.lock(); core && core->generation == generation)
                core->answer(ticket, image);
        });
    }

    // On the next turn, when the view asking has been laid out: the kept picture if it has pixels enough for
    // the view, else a fetch for a larger one.
    void answerFromMemoryLater(uint64_t ticket)
    {
        std::weak_ptr<Core> weak = weak_from_this();
        foundation::RunLoop::main().post([weak, ticket, generation = generation] {
            auto core = weak.lock();
            if (!core || core->generation != generation)
                return;
            auto waiter = core->waiters.find(ticket);
            if (waiter == core->waiters.end())
                return;
            auto kept = core->memory.get(waiter->second.url);
            if (kept && kept->covers(pixelsFor(waiter->second)))
                core->answer(ticket, kept->image);
            else
                core->join(ticket);
        });
    }

    void answer(uint64_t ticket, const ui::Image& image)
    {
        auto waiter = waiters.find(ticket);
        if (waiter == waiters.end())
            return;
        Completion completion = std::move(waiter->second.completion);
        waiters.erase(waiter);
        if (completion)
            completion(image);
    }

    // Answers every ticket waiting for url. A completion may start new loads, so the fetch is gone first.
    void finish(const std::string& url, const ui::Image& image)
    {
        auto fetch = fetches.find(url);
        if (fetch == fetches.end())
            return;
        std::vector<uint64_t> tickets = std::move(fetch->second.tickets);
        fetches.erase(fetch);
        auto self = shared_from_this();
        for (uint64_t ticket : tickets)
            answer(ticket, image);
    }

    // Reads the address's cache file on a worker; the main thread then decides whether it has pixels enough.
    void lookOnDisk(const std::string& url)
    {
        fs::path file = resolvedCacheDirectory() / cacheFileName(url);
        std::weak_ptr<Core> weak = weak_from_this();
        workers.submit([weak, url, file, maxBytes = maxBodyBytes, generation = generation] {
            std::optional<CacheFile> found;
            if (auto bytes = readCacheFile(file, maxBytes)) {
                found = parseCacheFile(std::move(*bytes));
                // Damaged or from a loader with other limits: fetch it again.
                if (!found) {
                    std::error_code error;
                    fs::remove(file, error);
                }
            }
            foundation::RunLoop::main().post([weak, url, found = std::move(found), generation]() mutable {
                if (auto core = weak.lock(); core && core->generation == generation)
                    core->lookedOnDisk(url, std::move(found));
            });
        });
    }

    void lookedOnDisk(const std::string& url, std::optional<CacheFile> found)
    {
        auto fetch = fetches.find(url);
        if (fetch == fetches.end())
            return;
        if (fetch->second.tickets.empty()) {
            fetches.erase(fetch);
            return;
        }
        ui::Size pixels = pixelsFor(url);
        // A smaller copy serves only views it covers; a larger view has the body fetched again.
        if (found && (found->whole || (found->width >= pixels.width && found->height >= pixels.height))) {
            fetch->second.stage = Stage::Decoding;
            decodeCacheFile(url, std::move(*found), pixels);
            return;
        }
        fetch->second.stage = Stage::Queued;
        queue.push_back(url);
        startDownloads();
    }

    void decodeCacheFile(const std::string& url, CacheFile found, ui::Size pixels)
    {
        fs::path file = resolvedCacheDirectory() / cacheFileName(url);
        std::weak_ptr<Core> weak = weak_from_this();
        workers.submit([weak, url, file, found = std::move(found), pixels, generation = generation] {
            Kept kept;
            if (found.whole) {
                kept.image = ui::Image::fromData(
                    found.picture, static_cast<int>(pixels.width), static_cast<int>(pixels.height));
                kept.whole = kept.image.pixelWidth() == found.sourceWidth;
            } else {
                kept.image = ui::Image::fromData(found.picture, static_cast<double>(found.width) / found.sourceWidth);
                kept.whole = false;
            }
            std::error_code error;
            if (kept.image.isEmpty())
                fs::remove(file, error);
            else
                touch(file);
            foundation::RunLoop::main().post([weak, url, kept = std::move(kept), generation] {
                if (auto core = weak.lock(); core && core->generation == generation)
                    core->decodedFromDisk(url, kept);
            });
        });
    }

    void decodedFromDisk(const std::string& url, const Kept& kept)
    {
        if (!kept.image.isEmpty()) {
            memory.put(url, kept);
            finish(url, kept.image);
            return;
        }
        auto fetch = fetches.find(url);
        if (fetch == fetches.end())
            return;
        if (fetch->second.tickets.empty()) {
            fetches.erase(fetch);
            return;
        }
        fetch->second.stage = Stage::Queued;
        queue.push_back(url);
        startDownloads();
    }

    void startDownloads()
    {
        while (downloading < maxConcurrent && !queue.empty()) {
            std::string url = std::move(queue.front());
            queue.pop_front();
            auto fetch = fetches.find(url);
            if (fetch == fetches.end())
                continue;
            fetch->second.stage = Stage::Downloading;
            ++downloading;
            HttpRequest request;
            request.url = url;
            request.timeout = timeout;
            request.maxBodySize = maxBodyBytes;
            std::weak_ptr<Core> weak = weak_from_this();
            HttpClient::send(std::move(request), [weak, url, generation = generation](const HttpResult& result) {
                if (auto core = weak.lock(); core && core->generation == generation)
                    core->downloaded(url, result);
            });
        }
    }

    void downloaded(const std::string& url, const HttpResult& result)
    {
        --downloading;
        startDownloads();
        auto fetch = fetches.find(url);
        if (!result.response) {
            std::string reason = result.error.kind == HttpError::Kind::TimedOut ? "timed out" : result.error.message;
            fail(url, reason);
            return;
        }
        long status = result.response->status;
        if (status < 200 || status >= 300) {
            fail(url, "status " + std::to_string(status));
            return;
        }
        bool keepOnDisk { fetch != fetches.end() && fetch->second.keepOnDisk };
        if (fetch != fetches.end())
            fetch->second.stage = Stage::Decoding;
        ui::Size pixels = pixelsFor(url);
        fs::path file = resolvedCacheDirectory() / cacheFileName(url);
        std::weak_ptr<Core> weak = weak_from_this();
        workers.submit([weak, url, file, keepOnDisk, pixels, limit = diskCacheBytes, body = result.response->body,
                           generation = generation] {
            Kept kept;
            kept.image = ui::Image::fromData(body, static_cast<int>(pixels.width), static_cast<int>(pixels.height));
            auto source = ui::Image::pixelSizeInHeader(body);
            kept.whole = source && kept.image.pixelWidth() == source->first;
            // Only what decodes is kept, so an error page is fetched again next time; and only the pixels that
            // were decoded.
            if (!kept.image.isEmpty() && keepOnDisk) {
                std::string bytes = kept.whole ? body : reducedCacheFile(kept.image, source->first, source->second);
                if (!bytes.empty()) {
                    writeCacheFile(file, bytes);
                    trimCacheFolder(file.parent_path(), limit);
                }
            }
            foundation::RunLoop::main().post([weak, url, kept = std::move(kept), generation] {
                if (auto core = weak.lock(); core && core->generation == generation)
                    core->decoded(url, kept);
            });
        });
    }

    void decoded(const std::string& url, const Kept& kept)
    {
        if (kept.image.isEmpty()) {
            fail(url, "not a picture, or too large");
            return;
        }
        memory.put(url, kept);
        finish(url, kept.image);
    }

    // The run loop dropped its queued work (tests between cases): the answers this core waits for are gone.
    void forget()
    {
        ++generation;
        waiters.clear();
        fetches.clear();
        queue.clear();
        downloading = 0;
    }

    void fail(const std::string& url, const std::string& reason)
    {
        foundation::Log::info("ImageLoader: no picture from " + loggableURL(url) + ": " + reason);
        finish(url, {});
    }
};

ImageLoader::ImageLoader()
    : m_core { std::make_shared<Core>() }
{
    // Results are posted to the main loop until the workers are joined, so that loop must outlive this
    // loader: made first, it is destroyed after a static loader.
    std::weak_ptr<Core> weak = m_core;
    foundation::RunLoop::main().addResetHandler([weak] {
        if (auto core = weak.lock())
            core->forget();
    });
}

ImageLoader::~ImageLoader() = default;

ImageLoader& ImageLoader::shared()
{
    static ImageLoader loader;
    return loader;
}

void ImageLoader::install()
{
    // Views may outlive the shared loader while the process exits; then they ask nothing of it.
    std::weak_ptr<Core> weak = shared().m_core;
    ui::ImageView::setURLLoader(
        [weak](const std::string& url, ui::ImageView::DrawnPixels drawnAt,
            std::function<void(const ui::Image&)> completion) -> uint64_t {
            auto core = weak.lock();
            return core ? core->load(url, std::move(completion), Caching::MemoryAndDisk, std::move(drawnAt)) : 0;
        },
        [weak](uint64_t ticket) {
            if (auto core = weak.lock())
                core->cancel(ticket);
        });
    ui::Carousel::setDefaultImageLoader(
        [weak](const std::string& url, std::function<ui::Size()> drawnAt, std::function<void(ui::Image)> completion) {
            if (auto core = weak.lock()) {
                core->load(
                    url, [completion = std::move(completion)](const ui::Image& image) { completion(image); },
                    Caching::MemoryAndDisk, std::move(drawnAt));
            }
        });
}

uint64_t ImageLoader::load(const std::string& url, Completion completion, Caching caching, DrawnPixels drawnAt)
{
    return m_core->load(url, std::move(completion), caching, std::move(drawnAt));
}

void ImageLoader::cancel(uint64_t ticket) { m_core->cancel(ticket); }

void ImageLoader::setCacheDirectory(const fs::path& directory) { m_core->cacheDirectory = directory; }

fs::path ImageLoader::cacheDirectory() const { return m_core->resolvedCacheDirectory(); }

void ImageLoader::setTimeout(std::chrono::milliseconds timeout) { m_core->timeout = timeout; }

std::chrono::milliseconds ImageLoader::timeout() const { return m_core->timeout; }

void ImageLoader::setMaxConcurrent(int count)
{
    m_core->maxConcurrent = std::max(count, 1);
    m_core->startDownloads();
}

int ImageLoader::maxConcurrent() const { return m_core->maxConcurrent; }

void ImageLoader::setMaxBodyBytes(size_t bytes) { m_core->maxBodyBytes = std::max<size_t>(bytes, 1); }

size_t ImageLoader::maxBodyBytes() const { return m_core->maxBodyBytes; }

void ImageLoader::setMemoryCacheLimit(size_t bytes) { m_core->memory.setLimit(bytes); }

size_t ImageLoader::memoryCacheLimit() const { return m_core->memory.limit(); }

void ImageLoader::clearMemoryCache() { m_core->memory.clear(); }

void ImageLoader::setDiskCacheLimit(size_t bytes) { m_core->diskCacheBytes = bytes; }

size_t ImageLoader::diskCacheLimit() const { return m_core->diskCacheBytes; }

void ImageLoader::clearDiskCache()
{
    std::error_code error;
    for (auto& entry : fs::directory_iterator(m_core->resolvedCacheDirectory(), error))
        fs::remove(entry.path(), error);
}

size_t ImageLoader::removeLeftoverParts()
{
    return foundation::WriteTemporary::removeLeftovers(m_core->resolvedCacheDirectory(), isCacheName);
}

int ImageLoader::pendingDownloads() const { return static_cast<int>(m_core->fetches.size()); }

}
