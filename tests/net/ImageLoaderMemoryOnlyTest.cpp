/*
 * Checks ImageLoader's MemoryOnly caching on the shared ImageLoaderFixture: a picture loaded that
 * way stays in the memory cache but no file is written to the cache folder, even when an ordinary
 * load shares its download. loadNow waits on the main loop for one answer, and cachedFiles counts
 * the entries in cacheDir.
 */
#include "tests/net/ImageLoaderTestSupport.h"

#include <filesystem>

using namespace imageloadertest;
using net::ImageLoader;

namespace {

class ImageLoaderMemoryOnlyTest : public ImageLoaderFixture {
protected:
    // Loads with the given caching and waits for the answer.
    ui::Image loadNow(const std::string& address, ImageLoader::Caching caching)
    {
        // The answer lives in a shared_ptr owned by the callback, so an answer that comes after a
        // timed-out wait still writes to live memory.
        auto answer = std::make_shared<std::optional<ui::Image>>();
        loader->load(address, [answer](const ui::Image& image) { *answer = image; }, caching);
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return answer->has_value(); })) << address;
        return answer->value_or(ui::Image());
    }

    size_t cachedFiles() const
    {
        size_t count { 0 };
        // A missing folder sets the error and gives the end iterator, so the count is zero instead
        // of throwing.
        std::error_code ignored;
        for (auto it = std::filesystem::directory_iterator(cacheDir, ignored);
             it != std::filesystem::directory_iterator(); ++it)
            ++count;
        return count;
    }
};

TEST_F(ImageLoaderMemoryOnlyTest, MemoryOnlyPictureNeverReachesTheDiskButIsKeptInMemory)
{
    ui::Image sent = picture(12, 12, 3);
    server.script("pmw/CODE1", pngReply(sent));
    const auto address = url("pmw/CODE1");

    EXPECT_EQ(loadNow(address, ImageLoader::Caching::MemoryOnly).pixels(), sent.pixels());
    EXPECT_EQ(cachedFiles(), 0u);
    // The memory cache answers the second time, without the server.
    EXPECT_EQ(loadNow(address, ImageLoader::Caching::MemoryOnly).pixels(), sent.pixels());
    EXPECT_EQ(requestsTo("pmw/CODE1"), 1u);
    loader->clearMemoryCache();
    // After clearMemoryCache the load goes to the server again, the count of 2 below showing that
    // MemoryOnly left nothing on the disk to answer from.
    EXPECT_FALSE(loadNow(address, ImageLoader::Caching::MemoryOnly).isEmpty());
    EXPECT_EQ(requestsTo("pmw/CODE1"), 2u);
    EXPECT_EQ(cachedFiles(), 0u);
}

TEST_F(ImageLoaderMemoryOnlyTest, SharedDownloadIsNotWrittenWhenOneLoadIsMemoryOnly)
{
    server.handle("pmw/CODE2", [this](const operatorstub::RecordedRequest&) {
        // Holding the answer until both loads are made makes the MemoryOnly load join the first
        // one's download, as the single request shows; that one MemoryOnly load keeps the shared
        // result off the disk.
        gate.wait();
        return pngReply(picture(8, 8, 5));
    });
    const auto address = url("pmw/CODE2");
    auto first = std::make_shared<std::optional<ui::Image>>();
    auto second = std::make_shared<std::optional<ui::Image>>();
    loader->load(address, [first](const ui::Image& image) { *first = image; });
    loader->load(address, [second](const ui::Image& image) { *second = image; }, ImageLoader::Caching::MemoryOnly);
    gate.open();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return first->has_value() && second->has_value(); }));
    EXPECT_FALSE(first->value().isEmpty());
    EXPECT_EQ(requestsTo("pmw/CODE2"), 1u);
    EXPECT_EQ(cachedFiles(), 0u);

    // An ordinary load of another address still keeps its file.
    server.script("files/plain.png", pngReply(picture(4, 4)));
    // MemoryAndDisk writes its file, so the empty folder above comes from the MemoryOnly load and
    // not from a disk cache that writes nothing.
    EXPECT_FALSE(loadNow(url("files/plain.png"), ImageLoader::Caching::MemoryAndDisk).isEmpty());
    EXPECT_EQ(cachedFiles(), 1u);
}

}
