#include "app/DBOperation.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "tests/journeys/SignedInJourney.h"

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr const char* kPicturePath = "files/kept/picture.png";

// Ends a wait on a pipe that the app should never have opened: once the bound has passed, it opens the pipe's other
// end again and again, so that an open or a read blocked on it goes on and the case fails rather than hanging the
// suite. A start that never opens the pipe ends the watch at once.
class PipeWatch {
public:
    PipeWatch(fs::path pipe, std::chrono::seconds bound)
        : m_thread([this, pipe = std::move(pipe), bound] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, bound, [this] { return m_finished; }))
                return;
            m_fired = true;
            while (!m_finished) {
                lock.unlock();
                for (auto& end : { pipe, fs::path(pipe.string() + "-wal") }) {
                    int fd = ::open(end.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        ::close(fd);
                }
                lock.lock();
                m_done.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_finished; });
            }
        })
    {
    }

    ~PipeWatch() { finish(); }

    // Whether the bound passed before the watch was finished.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished { false };
    bool m_fired { false };
    std::thread m_thread;
};

enum class Harm { Pipe, LinkToDevice, Folder, LinkToFile };

const char* nameOf(Harm harm)
{
    switch (harm) {
    case Harm::Pipe:
        return "a pipe";
    case Harm::LinkToDevice:
        return "a link to /dev/zero";
    case Harm::Folder:
        return "a folder";
    case Harm::LinkToFile:
        return "a link to a copy of it outside the home";
    }
    return "";
}

void putInPlace(const fs::path& path, Harm harm)
{
    fs::create_directories(path.parent_path());
    // Another home's copy of the file, as it stood: a link to it would read as the app's own if it were followed.
    auto outside = fs::temp_directory_path()
        / ("brellisk-outside-" + std::to_string(::getpid()) + "-" + path.filename().string());
    if (harm == Harm::LinkToFile) {
        fs::remove(outside);
        if (fs::is_regular_file(fs::symlink_status(path)))
            fs::copy_file(path, outside);
        else
            std::ofstream { outside };
    }
    fs::remove_all(path);
    switch (harm) {
    case Harm::Pipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Harm::LinkToDevice:
        fs::create_symlink("/dev/zero", path);
        break;
    case Harm::Folder:
        fs::create_directory(path);
        fs::create_directory(path / "inside");
        break;
    case Harm::LinkToFile:
        fs::create_symlink(outside, path);
        break;
    }
}

// The things kept aside from a file: "<name>.damaged-<time>", without the journals that went with them.
std::vector<fs::path> keptAside(const fs::path& path)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        bool journal = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (name.starts_with(path.filename().string() + ".damaged-") && !journal)
            found.push_back(it->path());
    }
    return found;
}

// Everything kept aside beside a file, journals too.
void removeKeptAside(const fs::path& path)
{
    std::error_code error;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().find(".damaged-") != std::string::npos)
            found.push_back(it->path());
    }
    for (auto& each : found)
        fs::remove_all(each, error);
}

std::string hex(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 0xF]);
    }
    return text;
}

// Every file the app keeps, found in its place as something that is no file when the app starts (a pipe, a link to a
// device, a folder): the start neither waits nor reads it; the thing is kept aside as it was, a new file takes its
// place, and the resident is told what it cost.
class KeptFilesJourney : public journeytest::SignedInJourney {
protected:
    void prepareServices() override
    {
        std::vector<uint32_t> pixels(16 * 16, 0xFF3366CCu);
        operatorstub::Reply picture;
        picture.contentType = "image/png";
        picture.body = ui::Image::fromPixels(16, 16, std::move(pixels)).pngData();
        server.script(kPicturePath, picture);
    }

    void TearDown() override
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        SignedInJourney::TearDown();
        DBOperation::Instance().close();
    }

    static Lines alerts()
    {
        Lines told;
        for (auto& alert : ui::AlertView::visibleAlerts())
            told.push_back(alert->message());
        return told;
    }

    std::string pictureURL() const { return server.baseURL() + kPicturePath; }

    fs::path pictureCacheFile() const
    {
        return net::ImageLoader::shared().cacheDirectory() / hex(foundation::Crypto::sha1Raw(pictureURL()));
    }

    // Loads the picture as a cell would; whether it came.
    bool loadPicture()
    {
        std::optional<ui::Image> got;
        net::ImageLoader::shared().load(pictureURL(), [&got](const ui::Image& image) { got = image; });
        harness.runUntil([&] { return got.has_value(); });
        return got && !got->isEmpty();
    }
};

TEST_F(KeptFilesJourney, AKeptFileThatIsNoFileIsKeptAsideAndTold)
{
    struct KeptFile {
        const char* name;
        std::function<fs::path()> path;
        // What the resident is told at the start.
        Lines told;
        // What the app does with the file after the start, and how it should stand then.
        std::function<void()> use;
    };
    const std::vector<KeptFile> files {
        { "the cart database", [] { return DBOperation::databasePath(); },
            { "购物车文件已损坏，已另存备查并重新建立，购物车将从服务器重新获取" },
            [] {
                EXPECT_TRUE(DBOperation::Instance().open());
                EXPECT_FALSE(DBOperation::Instance().isReadOnly());
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(DBOperation::databasePath())));
            } },
        { "the cart database's journal", [] { return fs::path(DBOperation::databasePath().string() + "-wal"); }, {},
            [] {
                EXPECT_TRUE(DBOperation::Instance().open());
                EXPECT_FALSE(DBOperation::Instance().isReadOnly());
            } },
        { "the sign-in's ticket", [] { return foundation::AppHome::preferences() / "sign-in.check"; },
            { "登录信息未能读出，请重新登录" },
            [] { EXPECT_FALSE(LoginConfig::Instance().userLogged()) << "the sign-in is not vouched for"; } },
        { "a cached picture", [this] { return pictureCacheFile(); }, {},
            [this] {
                EXPECT_TRUE(loadPicture()) << "the picture is fetched again";
                EXPECT_TRUE(harness.runUntil([&] {
                    return fs::is_regular_file(fs::symlink_status(pictureCacheFile()));
                })) << "and kept in a new file";
            } },
    };

    for (auto& file : files) {
        for (auto harm : { Harm::Pipe, Harm::LinkToDevice, Harm::Folder, Harm::LinkToFile }) {
            SCOPED_TRACE(std::string(file.name) + " is " + nameOf(harm));
            auto path = file.path();
            putInPlace(path, harm);
            net::ImageLoader::shared().clearMemoryCache();
            auto type = fs::symlink_status(path).type();
            {
                PipeWatch watch(path, std::chrono::seconds(10));
                launch();
                // What the start tells comes once the cart file has been opened, off the main thread.
                DBOperation::Instance().waitForBackgroundOpen();
                settle();
                file.use();
                settle();
                EXPECT_FALSE(watch.finish()) << "the start waited on the pipe";
            }
            EXPECT_EQ(alerts(), file.told);
            auto kept = keptAside(path);
            ASSERT_EQ(kept.size(), 1u) << "kept aside";
            EXPECT_EQ(fs::symlink_status(kept[0]).type(), type) << "as it was";
            EXPECT_NE(fs::symlink_status(path).type(), type) << "not left in the file's place";

            // The next case starts as this one did: signed in, no alert, nothing kept aside.
            for (auto& alert : ui::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            app.reset();
            DBOperation::Instance().close();
            removeKeptAside(path);
            LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
        }
    }
}

// Every folder the app keeps, found as something else when the app starts (a file, a pipe, a link to a folder
// elsewhere): kept aside as it was, made again, and the resident told what it cost.
TEST_F(KeptFilesJourney, AKeptFolderThatIsNoFolderIsKeptAsideMadeAgainAndTold)
{
    struct Folder {
        const char* name;
        const char* told; // the start of the notice
    };
    const Folder folders[] = {
        { "Documents", "购物车文件已损坏，已另存备查并重新建立" },
        // Nothing of the settings is read, wherever the thing in its place leads: none is said to be kept.
        { "Preferences", "设置文件已损坏，已另存备查，原有的设置均未能读出" },
        // The pictures the resident saved.
        { "Album", "相册文件夹已损坏，已另存备查并重新建立" },
    };
    enum class Thing { File, Pipe, LinkToFolder };
    for (auto& folder : folders) {
        for (auto thing : { Thing::File, Thing::Pipe, Thing::LinkToFolder }) {
            SCOPED_TRACE(std::string(folder.name) + " as "
                + (thing == Thing::File        ? "a file"
                        : thing == Thing::Pipe ? "a pipe"
                                               : "a link to a folder elsewhere"));
            auto path = foundation::AppHome::root() / folder.name;
            auto elsewhere = fs::temp_directory_path() / ("brellisk-elsewhere-" + std::to_string(::getpid()));
            DBOperation::Instance().close();
            fs::remove_all(path);
            fs::remove_all(elsewhere);
            if (thing == Thing::File)
                std::ofstream(path) << "not a folder";
            else if (thing == Thing::Pipe)
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else {
                fs::create_directory(elsewhere);
                fs::create_directory_symlink(elsewhere, path);
            }
            auto type = fs::symlink_status(path).type();
            foundation::UserDefaults::standard().reload();
            {
                PipeWatch watch(path, std::chrono::seconds(10));
                launch();
                DBOperation::Instance().waitForBackgroundOpen();
                settle();
                EXPECT_FALSE(watch.finish()) << "the start waited on the pipe";
            }
            auto told = alerts();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(told[0].starts_with(folder.told)) << told[0];
            // The settings' folder is made again by the first save, the documents' by the cart's open.
            EXPECT_TRUE(foundation::UserDefaults::standard().synchronize());
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << "made again";
            std::vector<fs::path> kept;
            for (auto& entry : fs::directory_iterator(path.parent_path()))
                if (entry.path().filename().string().starts_with(std::string(folder.name) + ".damaged"))
                    kept.push_back(entry.path());
            ASSERT_EQ(kept.size(), 1u) << "kept aside";
            EXPECT_EQ(fs::symlink_status(kept[0]).type(), type) << "as it was";
            EXPECT_TRUE(DBOperation::Instance().open());
            EXPECT_FALSE(DBOperation::Instance().isReadOnly());

            for (auto& alert : ui::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            app.reset();
            DBOperation::Instance().close();
            for (auto& each : kept)
                fs::remove_all(each);
            fs::remove_all(elsewhere);
            LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
        }
    }
}

// The picture cache's folder, a link to a folder elsewhere when the app starts: kept aside as it was and never written
// through; the pictures are kept in a folder made anew. A cache is fetched again, so the resident is not told.
TEST_F(KeptFilesJourney, ThePictureCacheFolderFoundAsALinkIsKeptAsideNotFollowed)
{
    net::ImageLoader::shared().setCacheDirectory({});
    auto images = foundation::AppHome::caches() / "Images";
    auto elsewhere = fs::temp_directory_path() / ("brellisk-elsewhere-images-" + std::to_string(::getpid()));
    fs::remove_all(elsewhere);
    fs::create_directory(elsewhere);
    fs::remove_all(images);
    fs::create_directory_symlink(elsewhere, images);

    launch();
    DBOperation::Instance().waitForBackgroundOpen();
    settle();
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(images))) << "a folder made anew at the start";
    auto kept = keptAside(images);
    ASSERT_EQ(kept.size(), 1u) << "kept aside";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(kept[0]))) << "as it was";

    // A link put there while the app runs is found at the next use.
    fs::remove_all(images);
    fs::create_directory_symlink(elsewhere, images);
    EXPECT_TRUE(loadPicture());
    EXPECT_TRUE(harness.runUntil([&] { return fs::is_regular_file(fs::symlink_status(pictureCacheFile())); }))
        << "kept in the home";
    EXPECT_EQ(pictureCacheFile().parent_path(), images);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing written outside the home";
    EXPECT_EQ(keptAside(images).size(), 2u);

    removeKeptAside(images);
    fs::remove_all(elsewhere);
}

// A sign-in's ticket harmed in place (emptied, grown past any ticket, a bit changed) does not vouch for the record:
// signed out with the notice, the ticket kept aside. A ticket left whole by another sign-in whose record could not
// be saved is a sign-out that was not saved: signed out without a word, as before.
TEST_F(KeptFilesJourney, ASignInTicketHarmedInPlaceSignsOutWithTheNotice)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> harm;
        Lines told;
    };
    const std::vector<Case> cases {
        { "emptied", [](const fs::path& path) { std::ofstream(path, std::ios::trunc); },
            { "登录信息未能读出，请重新登录" } },
        { "grown to 200 MB", [](const fs::path& path) { fs::resize_file(path, 200u << 20); },
            { "登录信息未能读出，请重新登录" } },
        { "a bit changed",
            [](const fs::path& path) {
                std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                char first = 0;
                file.get(first);
                file.seekp(0);
                file.put(static_cast<char>(first ^ 0x01));
            },
            { "登录信息未能读出，请重新登录" } },
        { "another sign-in's ticket",
            [](const fs::path& path) { std::ofstream(path, std::ios::trunc) << "0123456789abcdef"; }, {} },
    };
    auto ticket = foundation::AppHome::preferences() / "sign-in.check";
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fs::is_regular_file(ticket));
        c.harm(ticket);
        launch();
        DBOperation::Instance().waitForBackgroundOpen();
        settle();
        EXPECT_FALSE(LoginConfig::Instance().userLogged());
        EXPECT_EQ(alerts(), c.told);
        EXPECT_EQ(keptAside(ticket).size(), c.told.empty() ? 0u : 1u);

        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        app.reset();
        DBOperation::Instance().close();
        removeKeptAside(ticket);
        LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
    }
}

}
