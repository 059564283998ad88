/*
 * Checks net::ImageLoader against the fixture's scripted operator stub: decoding on the main
 * thread, the memory and disk caches with their limits and clean-up, refusal of failed or
 * oversized replies, the body, time and concurrency caps, shared downloads, cancelled tickets,
 * allowed schemes, what the log shows, and decoding at the size a picture is drawn at. Each test
 * scripts replies with server.script or server.handle, loads through loadNow or start, and counts
 * requests per path with requestsTo. Handlers that must hold an answer wait on the fixture's gate
 * until the test opens it.
 */
#include "tests/net/ImageLoaderTestSupport.h"

#include "platform/foundation/Settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <map>
#include <thread>

using namespace imageloadertest;
using foundation::RunLoop;
using net::ImageLoader;

namespace {

class ImageLoaderTest : public ImageLoaderFixture { };

// With the error code a missing folder gives an empty list instead of throwing.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (auto& entry : std::filesystem::directory_iterator(folder, ignored))
        files.push_back(entry.path());
    return files;
}

bool mentions(const std::vector<std::string>& lines, const std::string& text)
{
    // True when any line holds the text anywhere inside it.
    return std::any_of(lines.begin(), lines.end(), [&](auto& line) { return line.find(text) != std::string::npos; });
}

// Whether a decoded picture is the one sent (JPEG only comes close).
bool sameSize(const ui::Image& a, const ui::Image& b)
{
    // An empty picture never matches, even another empty one.
    return !a.isEmpty() && a.pixelWidth() == b.pixelWidth() && a.pixelHeight() == b.pixelHeight();
}

}

TEST_F(ImageLoaderTest, PngAndJpegArriveDecodedOnTheMainThread)
{
    ui::Image sent = picture(40, 30);
    server.script("files/a.png", pngReply(sent));
    server.script("files/b.jpg", reply(200, "image/jpeg", sent.jpegData(0.9)));
    // A picture labelled as something else still decodes: its bytes decide.
    server.script("files/c", reply(200, "application/octet-stream", sent.pngData()));

    auto mainThread = std::this_thread::get_id();
    for (const char* path : { "files/a.png", "files/b.jpg", "files/c" }) {
        bool onMain = false;
        std::optional<ui::Image> got;
        loader->load(url(path), [&](const ui::Image& image) {
            // The loader is expected to answer on the thread that runs the main loop, which is
            // this test's thread.
            onMain = std::this_thread::get_id() == mainThread;
            got = image;
        });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return got.has_value(); })) << path;
        EXPECT_TRUE(sameSize(*got, sent)) << path;
        EXPECT_TRUE(onMain) << path;
    }
    // PNG is lossless, so exact pixels can be checked here, while the JPEG only passed the size
    // check.
    EXPECT_EQ(loadNow(*loader, url("files/a.png")).pixels(), sent.pixels()) << "PNG comes back exactly";
}

TEST_F(ImageLoaderTest, MemoryCacheAnswersWithoutTheServerButNeverInsideLoad)
{
    server.script("files/a.png", pngReply(picture(8, 8)));
    ui::Image first = loadNow(*loader, url("files/a.png"));
    ASSERT_FALSE(first.isEmpty());

    bool answered = false;
    ui::Image second;
    loader->load(url("files/a.png"), [&](const ui::Image& image) {
        answered = true;
        second = image;
    });
    // The picture is already in memory from the load above, yet the callback is posted and only
    // runs when drain turns the loop.
    EXPECT_FALSE(answered) << "a cached picture still comes on a later turn of the loop";
    RunLoop::main().drain();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(second == first) << "the same decoded picture, not a copy";
    EXPECT_EQ(requestsTo("files/a.png"), 1u);
}

TEST_F(ImageLoaderTest, DiskCacheOutlivesTheMemoryCacheAndTheLoader)
{
    ui::Image sent = picture(16, 12, 7);
    server.script("files/a.png", pngReply(sent));
    const std::string address = url("files/a.png?size=large&token=s3cr3t");
    ASSERT_FALSE(loadNow(*loader, address).isEmpty());

    loader->clearMemoryCache();
    EXPECT_EQ(loadNow(*loader, address).pixels(), sent.pixels());
    // Destroying the loader and making a fresh one on the same cacheDir leaves only the disk to
    // answer, and the request count stays at one.
    loader.reset();
    auto fresh = makeLoader();
    EXPECT_EQ(loadNow(*fresh, address).pixels(), sent.pixels());
    EXPECT_EQ(requestsTo("files/a.png"), 1u);

    // One file, named by a digest: neither the address nor any part of it is written down.
    auto files = filesIn(cacheDir);
    ASSERT_EQ(files.size(), 1u);
    std::string name = files[0].filename().string();
    // 40 lower-case hex digits, the spelling of a 20-byte digest.
    EXPECT_EQ(name.size(), 40u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;

    // Another address has its own file.
    server.script("files/b.png", pngReply(picture(4, 4)));
    ASSERT_FALSE(loadNow(*fresh, url("files/b.png")).isEmpty());
    EXPECT_EQ(filesIn(cacheDir).size(), 2u);
}

// A write of the disk cache that did not end (the app killed during it) leaves the writer's temporary beside the
// cache's files; nothing else would ever remove it, since the cache's trim leaves files being written alone. At start
// the leftovers go, and nothing else of the folder.
TEST_F(ImageLoaderTest, TheDiskCachesFilesLeftHalfWrittenAreRemovedAndNothingElse)
{
    namespace fs = std::filesystem;
    server.script("files/a.png", pngReply(picture(6, 6, 3)));
    ASSERT_FALSE(loadNow(*loader, url("files/a.png")).isEmpty());
    auto files = filesIn(cacheDir);
    ASSERT_EQ(files.size(), 1u);
    const std::string cached = files[0].filename().string();

    struct Entry {
        std::string name;
        enum Kind { File, Folder, Link } kind;
        bool leftover;
    };
    // The three removed are regular files named by a dot, a lower-case 40-digit hex name and
    // '.brellisk-write.' with a tail. An upper-case digit, a name that is not hex, a missing
    // leading dot, other suffixes, the bare suffix, a folder and a symlink all stay.
    const Entry entries[] = {
        { "." + cached + ".brellisk-write.p4Rt1x", Entry::File, true },
        { "." + cached + ".brellisk-write.000000", Entry::File, true },
        { ".0123456789abcdef0123456789abcdef01234567.brellisk-write.Ab3xZ9", Entry::File, true },
        { ".0123456789ABCDEF0123456789abcdef01234567.brellisk-write.Ab3xZ9", Entry::File, false },
        { ".notes.txt.brellisk-write.Ab3xZ9", Entry::File, false },
        { cached + ".brellisk-write.Ab3xZ9", Entry::File, false },
        { cached + ".part1", Entry::File, false },
        { cached + ".partial", Entry::File, false },
        { ".brellisk-write.Ab3xZ9", Entry::File, false },
        { "." + cached + ".brellisk-write.F0lder", Entry::Folder, false },
        { "." + cached + ".brellisk-write.L1nk3d", Entry::Link, false },
    };
    // The symlink points outside cacheDir; its target must survive, so the clean-up must not
    // follow links.
    auto outside = home.path() / "target";
    std::ofstream(outside) << "not the cache's";
    for (auto& entry : entries) {
        auto path = cacheDir / entry.name;
        if (entry.kind == Entry::Folder)
            fs::create_directories(path / "inside");
        else if (entry.kind == Entry::Link)
            fs::create_symlink(outside, path);
        else
            std::ofstream(path) << "\x89PNG half";
    }

    EXPECT_EQ(loader->removeLeftoverParts(), 3u);
    for (auto& entry : entries) {
        // symlink_status looks at the link itself, so a removed link is not mistaken for present
        // through its target.
        bool there = fs::exists(fs::symlink_status(cacheDir / entry.name));
        EXPECT_EQ(there, !entry.leftover) << entry.name;
    }
    EXPECT_TRUE(fs::exists(cacheDir / ("." + cached + ".brellisk-write.F0lder") / "inside"));
    EXPECT_TRUE(fs::exists(outside));
    // The cache's own file still answers, without the server.
    loader->clearMemoryCache();
    EXPECT_FALSE(loadNow(*loader, url("files/a.png")).isEmpty());
    EXPECT_EQ(requestsTo("files/a.png"), 1u);
}

TEST_F(ImageLoaderTest, DefaultDiskCacheIsInTheAppHomesCaches)
{
    ImageLoader plain;
    EXPECT_EQ(plain.cacheDirectory(), home.path() / "Caches" / "Images");
    server.script("files/a.png", pngReply(picture(4, 4)));
    ASSERT_FALSE(loadNow(plain, url("files/a.png")).isEmpty());
    EXPECT_EQ(filesIn(home.path() / "Caches" / "Images").size(), 1u);
}

TEST_F(ImageLoaderTest, DiskCacheKeepsToItsLimitByLettingGoOfTheFilesUsedLongestAgo)
{
    // Four addresses of the same picture, so every cache file has the same size.
    for (const char* name : { "a", "b", "c", "d" })
        server.script(std::string("files/") + name + ".png", pngReply(picture(8, 8)));
    std::map<std::string, std::filesystem::path> fileOf;
    auto loadNamed = [&](const std::string& name) {
        auto before = filesIn(cacheDir);
        ASSERT_FALSE(loadNow(*loader, url("files/" + name + ".png")).isEmpty()) << name;
        for (auto& file : filesIn(cacheDir)) {
            if (std::find(before.begin(), before.end(), file) == before.end())
                fileOf[name] = file;
        }
    };
    for (const char* name : { "a", "b", "c" })
        loadNamed(name);
    ASSERT_EQ(fileOf.size(), 3u);
    auto size = std::filesystem::file_size(fileOf["a"]);
    // Three times one file's size holds exactly the three files there now, so a fourth forces one
    // out.
    loader->setDiskCacheLimit(static_cast<size_t>(3 * size));
    EXPECT_EQ(loader->diskCacheLimit(), 3 * size);
    auto now = std::filesystem::file_time_type::clock::now();
    // Stamping times back gives the use order a, b, c without waiting; the outcome below shows the
    // cache ranks its files by this time.
    std::filesystem::last_write_time(fileOf["a"], now - std::chrono::minutes(30));
    std::filesystem::last_write_time(fileOf["b"], now - std::chrono::minutes(20));
    std::filesystem::last_write_time(fileOf["c"], now - std::chrono::minutes(10));

    // Reading a back from the disk is a use, so b is now the one used longest ago and the fourth picture
    // pushes it out.
    loader->clearMemoryCache();
    ASSERT_FALSE(loadNow(*loader, url("files/a.png")).isEmpty());
    EXPECT_EQ(requestsTo("files/a.png"), 1u);
    loadNamed("d");
    EXPECT_TRUE(std::filesystem::exists(fileOf["a"]));
    EXPECT_FALSE(std::filesystem::exists(fileOf["b"]));
    EXPECT_TRUE(std::filesystem::exists(fileOf["c"]));
    EXPECT_TRUE(std::filesystem::exists(fileOf["d"]));
    EXPECT_EQ(filesIn(cacheDir).size(), 3u);

    // A limit below one picture keeps nothing on the disk, and the picture still arrives.
    loader->setDiskCacheLimit(0);
    loader->clearMemoryCache();
    ASSERT_FALSE(loadNow(*loader, url("files/b.png")).isEmpty());
    EXPECT_TRUE(filesIn(cacheDir).empty());
}

TEST_F(ImageLoaderTest, TheDiskCacheLimitIsASetting)
{
    EXPECT_EQ(makeLoader()->diskCacheLimit(), ImageLoader::defaultDiskCacheMegabytes * 1024 * 1024);
    // image_disk_cache_mb is read in megabytes when a loader is made; a value that is not a number
    // falls back to the default.
    foundation::Settings::shared().set("image_disk_cache_mb", "5");
    EXPECT_EQ(makeLoader()->diskCacheLimit(), 5u * 1024 * 1024);
    foundation::Settings::shared().set("image_disk_cache_mb", "lots");
    EXPECT_EQ(makeLoader()->diskCacheLimit(), ImageLoader::defaultDiskCacheMegabytes * 1024 * 1024);
}

TEST_F(ImageLoaderTest, DamagedCacheFileIsFetchedAgain)
{
    ui::Image sent = picture(6, 6, 3);
    server.script("files/a.png", pngReply(sent));
    ASSERT_FALSE(loadNow(*loader, url("files/a.png")).isEmpty());
    auto files = filesIn(cacheDir);
    ASSERT_EQ(files.size(), 1u);
    // The file is cut down to a PNG-like opening and junk, so it still looks like a picture but
    // cannot be decoded.
    std::ofstream(files[0], std::ios::binary | std::ios::trunc) << "\x89PNG\r\n\x1a\n broken";

    auto fresh = makeLoader();
    // A fresh loader has an empty memory cache, so only the damaged file could answer; the second
    // request shows it was dropped for the server's copy.
    EXPECT_EQ(loadNow(*fresh, url("files/a.png")).pixels(), sent.pixels());
    EXPECT_EQ(requestsTo("files/a.png"), 2u);
}

TEST_F(ImageLoaderTest, MemoryCacheDropsTheLeastRecentlyUsedPicture)
{
    // Room for two 10 x 10 pictures.
    loader->setMemoryCacheLimit(2 * 10 * 10 * 4);
    for (const char* name : { "a", "b", "c" })
        server.script(std::string("files/") + name + ".png", pngReply(picture(10, 10)));
    ASSERT_FALSE(loadNow(*loader, url("files/a.png")).isEmpty());
    ASSERT_FALSE(loadNow(*loader, url("files/b.png")).isEmpty());
    ASSERT_FALSE(loadNow(*loader, url("files/a.png")).isEmpty()); // a is now the most recent
    ASSERT_FALSE(loadNow(*loader, url("files/c.png")).isEmpty()); // b leaves
    // Without the disk cache, only what the memory cache dropped asks the server again.
    loader->clearDiskCache();
    // a and c come from memory; b is loaded last so that its own eviction of a cannot change the
    // counts checked here.
    for (const char* name : { "a", "c", "b" })
        ASSERT_FALSE(loadNow(*loader, url(std::string("files/") + name + ".png")).isEmpty()) << name;
    EXPECT_EQ(requestsTo("files/a.png"), 1u);
    EXPECT_EQ(requestsTo("files/b.png"), 2u);
    EXPECT_EQ(requestsTo("files/c.png"), 1u);
}

TEST_F(ImageLoaderTest, WhatIsNotAPictureGivesAnEmptyImageAndIsNotKept)
{
    ui::Image sample = picture(64, 64);
    std::string jpeg = sample.jpegData(0.9);
    // A JPEG whose header claims 60000 x 60000 pixels.
    std::string forged = picture(16, 16).jpegData(0.9);
    size_t frame = forged.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // frame + 5 skips the two-byte marker, the two-byte length and the one-byte precision, landing
    // on the height and width fields.
    forged.replace(frame + 5, 4, "\xEA\x60\xEA\x60");

    struct Case {
        const char* name;
        operatorstub::Reply reply;
    };
    const Case cases[] = {
        { "html", reply(200, "text/html", "<html><body>Please sign in</body></html>") },
        { "404 with a picture body", reply(404, "image/png", sample.pngData()) },
        { "500", reply(500, "text/plain", "boom") },
        { "empty", reply(200, "image/png", "") },
        { "truncated jpeg", reply(200, "image/jpeg", jpeg.substr(0, jpeg.size() / 2)) },
        { "forged dimensions", reply(200, "image/jpeg", forged) },
        { "over 4096 pixels wide", pngReply(picture(4097, 2)) },
        { "over the body cap", reply(200, "image/png", std::string(ImageLoader::defaultMaxBodyBytes + 1, 'x')) },
    };
    for (auto& c : cases) {
        std::string path = std::string("files/") + c.name;
        std::replace(path.begin(), path.end(), ' ', '-');
        server.script(path, c.reply);
        // Each path is loaded twice and must reach the server twice, showing a failure is kept
        // neither in memory nor on disk.
        EXPECT_TRUE(loadNow(*loader, url(path)).isEmpty()) << c.name;
        // Nothing is kept: the next load asks again.
        EXPECT_TRUE(loadNow(*loader, url(path)).isEmpty()) << c.name;
        EXPECT_EQ(requestsTo(path), 2u) << c.name;
    }
    EXPECT_TRUE(filesIn(cacheDir).empty());
    EXPECT_TRUE(mentions(log(), "status 404"));
    EXPECT_TRUE(mentions(log(), "too large"));
    // Failed downloads leave no pending entry behind.
    EXPECT_EQ(loader->pendingDownloads(), 0);
}

TEST_F(ImageLoaderTest, BodyCapCountsEveryByte)
{
    std::string png = picture(20, 20).pngData();
    server.script("files/a.png", reply(200, "image/png", png));
    // One byte under the body's size fails and exactly its size passes, so the cap includes its
    // own value.
    loader->setMaxBodyBytes(png.size() - 1);
    EXPECT_TRUE(loadNow(*loader, url("files/a.png")).isEmpty());
    loader->setMaxBodyBytes(png.size());
    EXPECT_FALSE(loadNow(*loader, url("files/a.png")).isEmpty());
}

TEST_F(ImageLoaderTest, BodyWithoutALengthIsCutOffAtTheCap)
{
    // A server that streams without saying how much: only counting the bytes can stop it.
    constexpr size_t bound = 64 * 1024 * 1024;
    std::atomic<size_t> sent { 0 };
    httplib::Server endless;
    endless.Get("/endless.png", [&](const httplib::Request&, httplib::Response& response) {
        // Writes every chunk in one call, counting bytes handed to the sink, and stops when write
        // fails because the client has gone.
        response.set_chunked_content_provider("image/png", [&](size_t, httplib::DataSink& sink) {
            std::string chunk = std::string("\x89PNG\r\n\x1a\n").append(64 * 1024 - 8, 'x');
            while (sent < bound) {
                if (!sink.write(chunk.data(), chunk.size()))
                    return false;
                sent += chunk.size();
            }
            sink.done();
            return true;
        });
    });
    int port = endless.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { endless.listen_after_bind(); });
    // Waits for the server to run, since a stop() issued before that would leave the listening
    // thread blocked and the join below stuck.
    for (int i = 0; i < 1000 && !endless.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    EXPECT_TRUE(loadNow(*loader, "http://127.0.0.1:" + std::to_string(port) + "/endless.png").isEmpty());
    EXPECT_TRUE(mentions(log(), "too large"));
    endless.stop();
    serving.join();
    // Under 32 MiB, half the bound, shows the client broke off rather than reading to the end.
    EXPECT_LT(sent, bound / 2) << "the transfer stops soon after the cap";
}

TEST_F(ImageLoaderTest, AnswerThatTakesTooLongIsAFailure)
{
    server.handle("files/slow.png", [this](const operatorstub::RecordedRequest&) {
        gate.wait();
        return pngReply(picture(4, 4));
    });
    // 300 ms against a handler that waits on the gate, so the loader's timeout must end the
    // download.
    loader->setTimeout(std::chrono::milliseconds(300));
    EXPECT_TRUE(loadNow(*loader, url("files/slow.png")).isEmpty());
    EXPECT_TRUE(mentions(log(), "timed out"));
    EXPECT_EQ(loader->pendingDownloads(), 0);
}

TEST_F(ImageLoaderTest, OnlySoManyDownloadsRunAtOnce)
{
    std::atomic<int> inside { 0 };
    std::atomic<int> most { 0 };
    for (int cap : { 1, ImageLoader::defaultMaxConcurrent }) {
        SCOPED_TRACE(cap);
        // A new gate each round, captured by value, since the gate from the round before is
        // already open.
        auto held = std::make_shared<Gate>();
        inside = 0;
        most = 0;
        server.clearScripts();
        server.clearRequests();
        constexpr int count = 10;
        for (int i = 0; i < count; ++i) {
            server.handle("files/" + std::to_string(i) + ".png", [&, held, i](const operatorstub::RecordedRequest&) {
                // The compare-exchange loop raises most to now only while now is larger, retrying
                // when another handler raised it meanwhile, so most keeps the highest count seen.
                int now = ++inside;
                int seen = most;
                while (now > seen && !most.compare_exchange_weak(seen, now)) { }
                held->wait();
                --inside;
                return pngReply(picture(4, 4, static_cast<uint32_t>(i)));
            });
        }
        // A fresh loader with a cleared disk cache, since the paths repeat each round and files
        // from the round before would answer without the server.
        auto fresh = makeLoader();
        fresh->setMaxConcurrent(cap);
        fresh->clearDiskCache();
        std::vector<std::shared_ptr<std::optional<ui::Image>>> answers;
        for (int i = 0; i < count; ++i)
            answers.push_back(start(*fresh, url("files/" + std::to_string(i) + ".png")));
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return inside == cap; }));
        // After cap handlers are inside, 300 ms more shows no further request starts;
        // pendingDownloads still counts all ten, the queued ones included.
        runFor(std::chrono::milliseconds(300));
        EXPECT_EQ(server.requests().size(), static_cast<size_t>(cap)) << "the rest wait their turn";
        EXPECT_EQ(fresh->pendingDownloads(), count);

        held->open();
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return std::all_of(answers.begin(), answers.end(), [](auto& a) { return a->has_value(); }); }));
        EXPECT_EQ(most, cap);
        // Each answer carries its own seed, so downloads that waited their turn did not get their
        // answers mixed up.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ((*answers[i])->pixels(), picture(4, 4, static_cast<uint32_t>(i)).pixels()) << i;
        EXPECT_EQ(fresh->pendingDownloads(), 0);
    }
}

TEST_F(ImageLoaderTest, RequestsForOneAddressShareOneDownload)
{
    std::atomic<int> arrived { 0 };
    server.handle("files/shared.png", [this, &arrived](const operatorstub::RecordedRequest&) {
        ++arrived;
        gate.wait();
        return pngReply(picture(5, 5));
    });
    std::vector<std::shared_ptr<std::optional<ui::Image>>> answers;
    for (int i = 0; i < 3; ++i)
        answers.push_back(start(*loader, url("files/shared.png")));
    // Three loads begin before the first request arrives and a fourth joins while the handler
    // waits; all four share one pending download.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return arrived == 1; }));
    answers.push_back(start(*loader, url("files/shared.png"))); // joins the download under way
    runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(loader->pendingDownloads(), 1);
    gate.open();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return std::all_of(answers.begin(), answers.end(), [](auto& a) { return a->has_value(); }); }));
    for (auto& answer : answers) {
        EXPECT_FALSE((*answer)->isEmpty());
        EXPECT_TRUE(**answer == **answers[0]);
    }
    EXPECT_EQ(arrived, 1);
}

TEST_F(ImageLoaderTest, CancelledTicketsAreNeverAnswered)
{
    std::atomic<int> arrived { 0 };
    server.handle("files/held.png", [this, &arrived](const operatorstub::RecordedRequest&) {
        ++arrived;
        gate.wait();
        return pngReply(picture(5, 5));
    });
    server.script("files/queued.png", pngReply(picture(3, 3)));
    server.script("files/early.png", pngReply(picture(3, 3)));
    server.script("files/cached.png", pngReply(picture(2, 2)));
    ASSERT_FALSE(loadNow(*loader, url("files/cached.png")).isEmpty());
    // With one slot, held.png's download takes it and queued.png must wait.
    loader->setMaxConcurrent(1);

    int cancelledAnswers = 0;
    auto count = [&](const ui::Image&) { ++cancelledAnswers; };
    // One of two waiters for a download under way.
    uint64_t held = loader->load(url("files/held.png"), count);
    auto kept = start(*loader, url("files/held.png"));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return arrived == 1; }));
    loader->cancel(held);
    // Downloads that never get their turn: one still looking on the disk, one waiting in the queue.
    loader->cancel(loader->load(url("files/early.png"), count));
    uint64_t queued = loader->load(url("files/queued.png"), count);
    runFor(std::chrono::milliseconds(200));
    // held.png and queued.png; early.png was cancelled while still on the disk and counts no more.
    EXPECT_EQ(loader->pendingDownloads(), 2);
    loader->cancel(queued);
    EXPECT_EQ(loader->pendingDownloads(), 1);
    // A memory-cache hit cancelled before the loop turns.
    loader->cancel(loader->load(url("files/cached.png"), count));
    // A refused address.
    loader->cancel(loader->load("ftp://example.invalid/a.png", count));
    // An unknown ticket is ignored.
    loader->cancel(987654321); // not a ticket: nothing happens

    gate.open();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return kept->has_value(); }));
    runFor(std::chrono::milliseconds(200));
    EXPECT_FALSE((*kept)->isEmpty());
    EXPECT_EQ(cancelledAnswers, 0);
    EXPECT_EQ(requestsTo("files/queued.png"), 0u);
    EXPECT_EQ(requestsTo("files/early.png"), 0u);
    EXPECT_EQ(loader->pendingDownloads(), 0);
}

TEST_F(ImageLoaderTest, OnlyWebAddressesAreFetched)
{
    // A real picture on the disk: a file address must not reach it.
    auto local = home.path() / "local.png";
    std::ofstream(local, std::ios::binary) << picture(4, 4).pngData();
    server.script("files/a.png", pngReply(picture(4, 4)));
    std::string hostAndPort = url("").substr(std::string("http://").size());

    // Empty, schemeless, scheme-relative, hostless, local-path and non-http addresses must all
    // give an empty image with no request; the local one is a real PNG, so only refusal keeps it
    // out.
    const std::string refused[] = {
        "file://" + local.string(),
        "FILE://" + local.string(),
        local.string(),
        "ftp://" + hostAndPort + "files/a.png",
        "gopher://" + hostAndPort + "files/a.png",
        "data:image/png;base64,iVBORw0KGgo=",
        "javascript:alert(1)",
        "//" + hostAndPort + "files/a.png",
        "files/a.png",
        "http://",
        "http:///files/a.png",
        "",
    };
    for (auto& address : refused)
        EXPECT_TRUE(loadNow(*loader, address).isEmpty()) << address;
    EXPECT_TRUE(server.requests().empty());
    // Schemes are not case-sensitive.
    EXPECT_FALSE(loadNow(*loader, "HTTP://" + hostAndPort + "files/a.png").isEmpty());
}

TEST_F(ImageLoaderTest, LogShowsSchemeHostAndPathOnly)
{
    std::string hostAndPort = url("").substr(std::string("http://").size());
    const std::string address
        = "http://agent:pa55word@" + hostAndPort + "files/missing.png?token=s3cr3t&user=13800000000#frag";
    EXPECT_TRUE(loadNow(*loader, address).isEmpty());
    auto lines = log();
    // The user, password, query and fragment must all stay out of the log, names and values alike.
    ASSERT_TRUE(mentions(lines, "http://" + hostAndPort + "files/missing.png"));
    for (const char* hidden : { "s3cr3t", "token", "13800000000", "frag", "pa55word", "agent" })
        EXPECT_FALSE(mentions(lines, hidden)) << hidden;
}

TEST_F(ImageLoaderTest, OperatorServesTheDemoGoodsPictures)
{
    for (const char* name : { "rice", "milk", "cleaning" }) {
        ui::Image image = loadNow(*loader, url(std::string("files/goods/") + name + ".jpg"));
        EXPECT_EQ(image.pixelWidth(), 480) << name;
        EXPECT_EQ(image.pixelHeight(), 480) << name;
    }
    // Three names have 480 × 480 drawings; bread has none, so it comes back empty.
    EXPECT_TRUE(loadNow(*loader, url("files/goods/bread.jpg")).isEmpty());

    // A file of the same path in the data folder wins over the drawing.
    auto data = home.path() / "data";
    std::filesystem::create_directories(data / "files" / "goods");
    std::ofstream(data / "files" / "goods" / "milk.jpg", std::ios::binary) << picture(9, 9).jpegData(0.9);
    server.setDataDirectory(data);
    // A fresh loader with a cleared disk cache, so neither cache holds the earlier drawing of
    // milk.jpg.
    auto fresh = makeLoader();
    fresh->clearDiskCache();
    EXPECT_EQ(loadNow(*fresh, url("files/goods/milk.jpg")).pixelWidth(), 9);
}

namespace {

// A large picture that is small as PNG: broad colour bands.
ui::Image banded(int width, int height)
{
    // y * 8 / height gives eight bands, 0 to 7, top to bottom, each times 30 in bits 8 to 15 over
    // an opaque top byte; e.g. height 1000, row 500 gives band 4 and the value 120.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::fill_n(&pixels[static_cast<size_t>(y) * width], width,
            0xFF000000u | static_cast<uint32_t>(y * 8 / height) * 30 << 8);
    return ui::Image::fromPixels(width, height, std::move(pixels));
}

}

// A picture is decoded no larger than the pixels it is drawn at, asked when its bytes are in hand; the memory
// and disk caches keep it at that size, and a view needing more pixels than were kept has it fetched again.
TEST_F(ImageLoaderTest, PicturesAreDecodedAndKeptAtTheSizeTheyAreDrawnAt)
{
    const std::string body = banded(2000, 1000).pngData();
    server.script("files/large.png", reply(200, "image/png", body));
    const std::string address = url("files/large.png");
    // The last argument reports the view's size in pixels, asked once the body is in hand.
    auto loadAt = [&](ImageLoader& from, ui::Size pixels) {
        std::optional<ui::Image> answer;
        from.load(
            address, [&](const ui::Image& image) { answer = image; }, ImageLoader::Caching::MemoryAndDisk,
            [&pixels] { return pixels; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }));
        return answer.value_or(ui::Image());
    };
    auto pixelsOf = [](const ui::Image& image) { return std::pair { image.pixelWidth(), image.pixelHeight() }; };

    ui::Image first = loadAt(*loader, { 100, 100 });
    // The picture is scaled to cover the view: for 2000 × 1000 in 100 × 100 the factor is
    // max(100/2000, 100/1000) = 0.1, giving 200 × 100.
    EXPECT_EQ(pixelsOf(first), (std::pair { 200, 100 }));
    EXPECT_NEAR(first.size().width, 2000, 0.5) << "the same size in points";
    EXPECT_EQ(requestsTo("files/large.png"), 1u);
    // Smaller views take the picture kept in memory.
    EXPECT_TRUE(loadAt(*loader, { 60, 20 }) == first);
    EXPECT_EQ(requestsTo("files/large.png"), 1u);

    // The disk holds the decoded pixels, not the body: a fresh loader reads them back for a view of that size.
    auto files = filesIn(cacheDir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_LT(std::filesystem::file_size(files[0]), body.size());
    auto fresh = makeLoader();
    ui::Image fromDisk = loadAt(*fresh, { 100, 100 });
    EXPECT_EQ(pixelsOf(fromDisk), (std::pair { 200, 100 }));
    EXPECT_NEAR(fromDisk.size().width, 2000, 0.5);
    EXPECT_EQ(requestsTo("files/large.png"), 1u);

    // A larger view: neither cache has pixels enough.
    EXPECT_EQ(pixelsOf(loadAt(*fresh, { 400, 400 })), (std::pair { 800, 400 }));
    EXPECT_EQ(requestsTo("files/large.png"), 2u);
    fresh->clearMemoryCache();
    EXPECT_EQ(pixelsOf(loadAt(*fresh, { 400, 400 })), (std::pair { 800, 400 }));
    EXPECT_EQ(requestsTo("files/large.png"), 2u) << "the larger copy replaced the smaller on the disk";

    // A view that tells nothing gets at most the screen's pixels (750 x 1334 at 2x): here the whole picture,
    // which then serves every view without the operator.
    EXPECT_EQ(pixelsOf(loadNow(*fresh, address)), (std::pair { 2000, 1000 }));
    EXPECT_EQ(requestsTo("files/large.png"), 3u);
    fresh->clearMemoryCache();
    // 5000 × 5000 asks for more than the picture has; the full size kept on the disk already
    // covers it, so no request goes out.
    EXPECT_EQ(pixelsOf(loadAt(*fresh, { 5000, 5000 })), (std::pair { 2000, 1000 }));
    EXPECT_EQ(requestsTo("files/large.png"), 3u);
}

// A picture over the megapixel cap is a failure like a body that is not a picture: nothing kept, nothing shown.
TEST_F(ImageLoaderTest, PicturesOverThePixelCapAreNotDecodedNorKept)
{
    // A cap of one megapixel: 1200 × 1000 is over it and 1000 × 1000 within, and only the second
    // is kept on the disk.
    foundation::Settings::shared().set("image_max_megapixels", "1");
    server.script("files/over.png", pngReply(banded(1200, 1000)));
    server.script("files/within.png", pngReply(banded(1000, 1000)));
    EXPECT_TRUE(loadNow(*loader, url("files/over.png")).isEmpty());
    EXPECT_FALSE(loadNow(*loader, url("files/within.png")).isEmpty());
    EXPECT_EQ(filesIn(cacheDir).size(), 1u);
    EXPECT_TRUE(mentions(log(), "not a picture, or too large"));
}
