#pragma once

#include "platform/ui/Image.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace net {

// Fetches pictures by web address (http and https only) with a bounded memory cache and a bounded disk cache in
// the app home's caches folder. Pictures are decoded at most at the pixels they are drawn at, and both caches
// hold them at that size: a large picture on a small view costs the view's pixels, not the picture's. Bodies are
// decoded off the main thread; a few downloads run at a time and the rest wait their turn; requests for an address
// already being fetched share that download. A body that is not a picture (an error page, HTML, a cut-off file), too
// large, too many pixels, or that doesn't arrive in time gives an empty image. Use it from the main thread.
class ImageLoader {
public:
    // completion runs on the main run loop with the picture, or an empty ui::Image when there is none
    // (failure, not a picture, too big, time-out).
    using Completion = std::function<void(const ui::Image& image)>;

    static constexpr size_t defaultMaxBodyBytes { 10 * 1024 * 1024 };
    static constexpr int defaultMaxConcurrent { 4 };
    static constexpr std::chrono::milliseconds defaultTimeout { std::chrono::seconds(20) };
    // The pictures kept for later, less what the painter keeps of scaled copies.
    static constexpr size_t defaultMemoryCacheBytes { ui::Image::keptPicturesBytes - ui::Image::keptScaledCopiesBytes };
    // The disk cache's size unless the setting "image_disk_cache_mb" gives another.
    static constexpr size_t defaultDiskCacheMegabytes { 100 };

    ImageLoader();
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    static ImageLoader& shared();
    // Installs the shared loader as ui::ImageView's and ui::Carousel's URL loader (at start-up and in tests).
    static void install();

    // Where a downloaded picture may be kept. A picture that is a credential (a pickup code) must never reach
    // the disk: a memory-only load neither reads nor writes the disk cache, and a download it shares with
    // other loads is not written either.
    enum class Caching { MemoryAndDisk, MemoryOnly };

    // The device pixels a picture will fill (a view's bounds at the screen's scale), asked once its bytes are
    // in hand, when the view asking has as a rule been laid out. Zero, or no function: not known; then the
    // screen's pixels stand in.
    using DrawnPixels = std::function<ui::Size()>;

    // Returns a ticket for cancel(); the completion of a cancelled ticket never runs. A memory-cache hit
    // still completes on a later turn of the run loop, never inside load(). A picture is decoded no larger
    // than needed to cover the pixels drawnAt gives (ui::Image::fromData), and the caches keep it at that
    // size; a later load that needs more pixels than the picture kept fetches it again.
    uint64_t load(const std::string& url, Completion completion, Caching caching = Caching::MemoryAndDisk,
        DrawnPixels drawnAt = {});
    void cancel(uint64_t ticket);

    // Where downloaded bodies are kept, one file per address named by a hash of it. Empty (the default)
    // means the "Images" folder in the app home's caches, looked up and checked at each use (a link or anything
    // else in its place is kept aside and a folder made anew: foundation::AppHome::keptFolder).
    void setCacheDirectory(const std::filesystem::path& directory);
    std::filesystem::path cacheDirectory() const;
    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds timeout() const;
    // Downloads running at once; later ones queue. At least 1.
    void setMaxConcurrent(int count);
    int maxConcurrent() const;
    // A longer body aborts its download. At least 1.
    void setMaxBodyBytes(size_t bytes);
    size_t maxBodyBytes() const;
    // Decoded pixels kept in memory, in bytes; the least recently used pictures go first.
    void setMemoryCacheLimit(size_t bytes);
    size_t memoryCacheLimit() const;
    void clearMemoryCache();
    // Bytes the disk cache keeps at most. After each picture it writes, the files used longest ago (a file is
    // used when it is written or read back) are removed off the main thread until the rest fits.
    void setDiskCacheLimit(size_t bytes);
    size_t diskCacheLimit() const;
    // Removes the disk cache's files too.
    void clearDiskCache();
    // Removes the files that writes of the disk cache left half written when the app ended during them (each is
    // written to the writer's temporary, foundation::WriteTemporary, and renamed into place); the cache's files and
    // anything else are left. Only while nothing loads: at start, once the app holds its home. The number removed.
    size_t removeLeftoverParts();

    // Addresses being fetched (from the disk cache or the network, queued or under way); for tests.
    int pendingDownloads() const;

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

}
