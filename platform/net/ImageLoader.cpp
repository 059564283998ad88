#include "platform/net/ImageLoader.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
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

    std::optional<std::string> readCacheFile(const fs::path& file, size_t maxBytes)
    {
        std::error_code error;
        auto size = fs::file_size(file, error);
        if (error || size > maxBytes)
            return std::nullopt;
        std::ifstream stream(file, std::ios::binary);
        if (!stream)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        if (stream.bad())
            return std::nullopt;
        return bytes.str();
    }

    // Written under a name of its own and renamed into place, so that a reader never sees half a file.
    void writeCacheFile(const fs::path& file, const std::string& bytes)
    {
        static std::atomic<uint64_t> counter { 0 };
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        fs::path temporary = file;
        temporary += ".part" + std::to_string(++counter);
        {
            std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
            stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!stream) {
                stream.close();
                fs::remove(temporary, error);
                foundation::Log::warning("ImageLoader: cannot write to the picture cache");
                return;
            }
        }
        fs::rename(temporary, file, error);
        if (error) {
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
    // files being written (".part") are left alone.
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
            if (!it->is_regular_file(ignored) || it->path().filename().string().find(".part") != std::string::npos)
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

    // Decoded pictures by address; the least recently used ones leave first when over the limit.
    class MemoryCache {
    public:
        std::optional<ui::Image> get(const std::string& url)
        {
            auto it = m_index.find(url);
            if (it == m_index.end())
                return std::nullopt;
            m_order.splice(m_order.begin(), m_order, it->second);
            return it->second->second;
        }

        void put(const std::string& url, const ui::Image& image)
        {
            remove(url);
            // A picture larger than the whole cache would only push everything else out.
            if (imageBytes(image) > m_limit)
                return;
            m_order.emplace_front(url, image);
            m_index[url] = m_order.begin();
            m_bytes += imageBytes(image);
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
            m_bytes -= imageBytes(it->second->second);
            m_order.erase(it->second);
            m_index.erase(it);
        }

        void trim()
        {
            while (m_bytes > m_limit && !m_order.empty())
                remove(m_order.back().first);
        }

        std::list<std::pair<std::string, ui::Image>> m_order;
        std::unordered_map<std::string, std::list<std::pair<std::string, ui::Image>>::iterator> m_index;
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
        return cacheDirectory.empty() ? foundation::AppHome::caches() / "Images" : cacheDirectory;
    }

    uint64_t load(const std::string& url, Completion completion, Caching caching = Caching::MemoryAndDisk)
    {
        uint64_t ticket = ++lastTicket;
        waiters.emplace(ticket, Waiter { url, std::move(completion) });
        if (!isWebURL(url)) {
            foundation::Log::info("ImageLoader: refused an address that is not http or https");
            answerLater(ticket, {});
            return ticket;
        }
        if (auto image = memory.get(url)) {
            answerLater(ticket, *image);
            return ticket;
        }
        auto [it, added] = fetches.try_emplace(url);
        it->second.tickets.push_back(ticket);
        if (caching == Caching::MemoryOnly)
            it->second.keepOnDisk = false;
        if (added && caching == Caching::MemoryOnly) {
            it->second.stage = Stage::Queued;
            queue.push_back(url);
            startDownloads();
        } else if (added) {
            lookOnDisk(url);
        }
        return ticket;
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

    void lookOnDisk(const std::string& url)
    {
        fs::path file = resolvedCacheDirectory() / cacheFileName(url);
        std::weak_ptr<Core> weak = weak_from_this();
        workers.submit([weak, url, file, maxBytes = maxBodyBytes, generation = generation] {
            ui::Image image;
            if (auto bytes = readCacheFile(file, maxBytes)) {
                image = ui::Image::fromData(*bytes);
                // Damaged or from a loader with other limits: fetch it again.
                if (image.isEmpty()) {
                    std::error_code error;
                    fs::remove(file, error);
                } else {
                    touch(file);
                }
            }
            foundation::RunLoop::main().post([weak, url, image = std::move(image), generation] {
                if (auto core = weak.lock(); core && core->generation == generation)
                    core->lookedOnDisk(url, image);
            });
        });
    }

    void lookedOnDisk(const std::string& url, const ui::Image& image)
    {
        if (!image.isEmpty()) {
            memory.put(url, image);
            finish(url, image);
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
        fs::path file = resolvedCacheDirectory() / cacheFileName(url);
        std::weak_ptr<Core> weak = weak_from_this();
        workers.submit([weak, url, file, keepOnDisk, limit = diskCacheBytes, body = result.response->body,
                           generation = generation] {
            ui::Image image = ui::Image::fromData(body);
            // Only what decodes is kept, so an error page is fetched again next time.
            if (!image.isEmpty() && keepOnDisk) {
                writeCacheFile(file, body);
                trimCacheFolder(file.parent_path(), limit);
            }
            foundation::RunLoop::main().post([weak, url, image = std::move(image), generation] {
                if (auto core = weak.lock(); core && core->generation == generation)
                    core->decoded(url, image);
            });
        });
    }

    void decoded(const std::string& url, const ui::Image& image)
    {
        if (image.isEmpty()) {
            fail(url, "not a picture, or too large");
            return;
        }
        memory.put(url, image);
        finish(url, image);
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
        [weak](const std::string& url, std::function<void(const ui::Image&)> completion) -> uint64_t {
            auto core = weak.lock();
            return core ? core->load(url, std::move(completion)) : 0;
        },
        [weak](uint64_t ticket) {
            if (auto core = weak.lock())
                core->cancel(ticket);
        });
    ui::Carousel::setDefaultImageLoader([weak](const std::string& url, std::function<void(ui::Image)> completion) {
        if (auto core = weak.lock())
            core->load(url, [completion = std::move(completion)](const ui::Image& image) { completion(image); });
    });
}

uint64_t ImageLoader::load(const std::string& url, Completion completion, Caching caching)
{
    return m_core->load(url, std::move(completion), caching);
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

int ImageLoader::pendingDownloads() const { return static_cast<int>(m_core->fetches.size()); }

}
