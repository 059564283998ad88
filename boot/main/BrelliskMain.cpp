// brellisk: the resident app on the desktop, in a window when there is a display, else as a snapshot.
// brellisk_main is the app's entry point: the launcher (BrelliskLauncher.cpp) calls it from the app module it
// loads, and a build that makes one program calls it from main below.

#include "boot/main/AppEntry.h"

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "boot/DemoScreens.h"
#include "boot/RegisterScreens.h"
#include "platform/ble/DemoDoorControllers.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/HomeLock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WriteTemporary.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/HostWindow.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifndef BRELLISK_VERSION
#    define BRELLISK_VERSION "0.1.0"
#endif

namespace fs = std::filesystem;

namespace {

struct Options {
    std::optional<fs::path> home;
    std::optional<fs::path> settings;
    std::optional<fs::path> snapshot;
    std::optional<std::string> operatorURL;
    std::optional<std::string> open;
    bool headless { false };
    bool verbose { false };
};

// The names of the screens --open takes, wrapped under the option's text.
std::string screenNames()
{
    std::string text;
    std::string line;
    for (auto name : DemoScreens::names()) {
        std::string word = std::string(name) + ",";
        if (!line.empty() && line.size() + 1 + word.size() > 80) {
            text += "                  " + line + "\n";
            line.clear();
        }
        line += " " + word;
    }
    if (!line.empty())
        line.pop_back();
    return text + "                  " + line + "\n";
}

void printUsage(std::ostream& out)
{
    out << "Usage: brellisk [options]\n"
           "\n"
           "Starts the Brellisk resident app. With a display it opens a window and runs until the window\n"
           "is closed (or SIGINT, SIGTERM or SIGHUP comes); in the window Esc, Alt+Left and Backspace outside\n"
           "a text field go back. Without a display it can reach (or with --headless) it writes a snapshot of\n"
           "the screen after start-up. The home must be writable, and used by no other brellisk.\n"
           "\n"
           "  --home DIR       the app's home: user defaults, documents and caches\n"
           "                   (default $XDG_DATA_HOME/brellisk)\n"
           "  --settings FILE  a settings file of \"key = value\" lines (BRELLISK_<KEY> in the environment wins)\n"
           "  --operator URL   the stand-in operator's base, e.g. http://127.0.0.1:8090/\n"
           "                   (default: the \"operator_base\" setting)\n"
           "  --snapshot FILE  write the screen after start-up to a PNG file and quit\n"
           "  --open SCREEN    open one of the screens no page leads to, over the tabs:\n"
        << screenNames()
        << "  --headless       do not open a window; writes the snapshot (default brellisk-snapshot.png\n"
           "                   in the home)\n"
           "  --verbose        show debug and info lines too; without it only warnings and errors show,\n"
           "                   unless the \"log_level\" setting says debug, info, warning or error\n"
           "  --help           show this text\n"
           "  --version        show the version\n";
}

// Pushes the screen on the shown tab's stack; false while start-up shows no tabs (the guide, the estate's
// choice).
bool pushOverTheTabs(ui::Window& window, std::shared_ptr<ui::ViewController> screen)
{
    auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(window.rootViewController());
    auto navigation
        = tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    if (!navigation || !screen)
        return false;
    navigation->pushViewController(std::move(screen), false);
    return true;
}

bool isWebAddress(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Warnings and errors unless --verbose or the "log_level" setting asks for more (or less).
void chooseLogLevel(const Options& options)
{
    if (options.verbose) {
        foundation::Log::setLevel(foundation::Log::Level::Debug);
        return;
    }
    auto setting = foundation::Settings::shared().get("log_level");
    if (!setting)
        return;
    if (auto level = foundation::Log::levelNamed(*setting))
        foundation::Log::setLevel(*level);
    else
        std::cerr << "brellisk: unknown log_level \"" << *setting << "\" (debug, info, warning or error)\n";
}

// What a start writes into the home besides what the app keeps: the probe of whether the home can be written (only
// ever the writer's temporary of this name, removed once made), and the snapshot when no window is opened (unless
// another file is given).
constexpr const char* kWriteCheckName { "brellisk-write-check" };
constexpr const char* kSnapshotName { "brellisk-snapshot.png" };

// Nothing the app keeps would last in a home it cannot write to, in a window or not: a file is made and
// removed to find out before the app starts. Empty when the home can be written.
std::string homeProblem(const fs::path& home)
{
    std::error_code error;
    if (!fs::is_directory(home, error))
        return error ? error.message() : "it is not a folder";
    fs::path probe;
    int file = foundation::WriteTemporary::make(home / kWriteCheckName, probe);
    if (file < 0)
        return std::strerror(errno);
    ::close(file);
    ::unlink(probe.c_str());
    return {};
}

// The descriptor of the home's lock that the program starting the app holds the lock through and hands it
// (BRELLISK_HOME_LOCK_FD: scripts/run.sh does), so that the home is never free between its check and the app's lock.
std::optional<int> handedOverHomeLock()
{
    const char* text = std::getenv("BRELLISK_HOME_LOCK_FD");
    if (!text || !*text)
        return std::nullopt;
    int descriptor = 0;
    auto end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, descriptor);
    if (error != std::errc() || stop != end || descriptor <= STDERR_FILENO)
        return std::nullopt;
    return descriptor;
}

// A write of a kept file that did not end (the app killed during it, a power cut) leaves its temporary file beside
// the kept one. They are removed once the app holds its home: before that, another app on the home may be writing.
void removeLeftoverTemporaries()
{
    foundation::WriteTemporary::removeLeftovers(foundation::UserDefaults::standard().file());
    LoginConfig::removeLeftoverTemporaries();
    media::PhotoAlbum::removeLeftoverTemporaries();
    net::ImageLoader::shared().removeLeftoverParts();
    // The home's own snapshot and the probe are written the same way, under the writer's temporary first; the probe
    // of another app starting on this home may stand there, but it has done its work once made.
    foundation::WriteTemporary::removeLeftovers(foundation::AppHome::root() / kSnapshotName);
    foundation::WriteTemporary::removeLeftovers(foundation::AppHome::root() / kWriteCheckName);
}

// Runs what start-up left on the main loop and ends running animations, so the picture shows the settled
// screen.
void settle(ui::Window& window)
{
    auto& loop = foundation::RunLoop::main();
    loop.drain();
    ui::View::finishAllAnimations();
    loop.drain();
    window.layoutIfNeeded();
}

}

void brellisk_large_pages_asked(std::uintptr_t first, std::uintptr_t last)
{
    foundation::Memory::largePagesAskedBefore(first, last);
}

int brellisk_main(int argc, char** argv)
{
    foundation::Memory::configureForTheApp();
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            printUsage(std::cout);
            return 0;
        }
        if (argument == "--version") {
            std::cout << "brellisk " << BRELLISK_VERSION << "\n";
            return 0;
        }
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--home" && hasValue) {
            options.home = fs::path(argv[++i]);
        } else if (argument == "--settings" && hasValue) {
            options.settings = fs::path(argv[++i]);
        } else if (argument == "--snapshot" && hasValue) {
            options.snapshot = fs::path(argv[++i]);
        } else if (argument == "--open" && hasValue) {
            options.open = argv[++i];
            if (!DemoScreens::exists(*options.open)) {
                std::cerr << "brellisk: no screen to open named " << *options.open << "\n";
                printUsage(std::cerr);
                return 2;
            }
        } else if (argument == "--operator" && hasValue) {
            options.operatorURL = argv[++i];
            if (!isWebAddress(*options.operatorURL)) {
                std::cerr << "brellisk: the operator must be an http or https address: " << *options.operatorURL
                          << "\n";
                return 2;
            }
        } else {
            std::cerr << "brellisk: unknown or incomplete option: " << argument << "\n";
            printUsage(std::cerr);
            return 2;
        }
    }

    // The picture takes the place of an older one, and of nothing else: a device, a pipe, a folder or a link there is
    // refused before anything starts.
    if (options.snapshot) {
        struct stat status { };
        if (::lstat(options.snapshot->c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            std::cerr << "brellisk: the snapshot " << options.snapshot->string()
                      << " is not a regular file; it is left as it is (choose another with --snapshot)\n";
            return 2;
        }
    }
    if (options.settings && !foundation::Settings::shared().loadFile(*options.settings)) {
        std::cerr << "brellisk: cannot read the settings file " << options.settings->string() << "\n";
        return 2;
    }
    chooseLogLevel(options);
    std::error_code error;
    // The home makes its own folder, private to the user.
    if (options.home)
        foundation::AppHome::setRoot(fs::absolute(*options.home, error));
    auto home = foundation::AppHome::root();
    if (auto problem = homeProblem(home); !problem.empty()) {
        std::cerr << "brellisk: cannot keep anything in the home " << home.string() << ": " << problem
                  << " (choose another with --home)\n";
        return 1;
    }
    // One app to a home: a second one would undo what the first keeps (a sign-out, the cart) when it next
    // saves. The lock lasts as long as this program, however it ends.
    auto homeLock = foundation::HomeLock::take(home, handedOverHomeLock());
    if (homeLock.state() == foundation::HomeLock::State::InUse) {
        std::cerr << "brellisk: the home " << home.string() << " is in use by another brellisk";
        if (auto holder = homeLock.holder())
            std::cerr << " (process " << *holder << ")";
        std::cerr << "; end that one first or choose another home with --home\n";
        return 1;
    }
    // Unlocked, a second app on the home would go unnoticed: the app does not run without the lock.
    if (homeLock.state() == foundation::HomeLock::State::Failed) {
        std::cerr << "brellisk: cannot lock the home " << home.string() << ": " << homeLock.problem()
                  << "; it does not run unlocked: remove what stands there as " << foundation::HomeLock::fileName
                  << " or choose another home with --home\n";
        return 1;
    }
    removeLeftoverTemporaries();
    if (options.operatorURL)
        AppConfig::useOperatorAt(*options.operatorURL);

    if (!fs::is_directory(ui::Image::resourceDirectory(), error))
        std::cerr << "brellisk: no resources at " << ui::Image::resourceDirectory().string()
                  << "; the screens show no pictures (build the \"artwork\" target)\n";

    // Before the window's libraries start loading on a thread of their own (see startDecodingThreads).
    ui::Image::startDecodingThreads();
    if (!options.headless && !options.snapshot)
        render::HostWindow::prepare();
    else
        render::prepareSnapshot(ui::Window::screenSize());
    // The screens' first requests wait for the first frame (see holdTransfers); a screen opened with --open is
    // pictured once its data has come, so its requests go at once.
    if (!options.open)
        net::HttpClient::holdTransfers();
    // The door controllers of the demo stand in the simulated air before any page scans for them.
    ble::DemoDoorControllers::installFromSettings();
    registerAllScreens();
    // However the program ends from here on, no transfer thread is left running into the exit handlers.
    struct EndTransfers {
        ~EndTransfers() { net::HttpClient::endTransfers(); }
    } endTransfers;
    auto app = std::make_shared<AppDelegate>();
    app->didFinishLaunchingWithOptions();
    app->applicationDidBecomeActive();
    auto window = app->window();
    // Set once the screen asked for with --open is on the tabs, or cannot be.
    bool opened = !options.open;
    if (options.open) {
        window->layoutIfNeeded();
        auto name = *options.open;
        DemoScreens::open(name, [window, name, &opened](std::shared_ptr<ui::ViewController> screen) {
            opened = true;
            if (!screen)
                std::cerr << "brellisk: cannot open " << name << ": the stand-in operator gave nothing to show\n";
            else if (!pushOverTheTabs(*window, std::move(screen)))
                std::cerr << "brellisk: cannot open " << name
                          << " before the app shows its tabs (past the guide and the estate's choice)\n";
        });
    }

    if (!options.headless && !options.snapshot) {
        render::HostWindow host(window);
        host.setFirstFrameShown([] { net::HttpClient::releaseTransfers(); });
        if (host.open()) {
            host.run();
            app->applicationWillTerminate();
            return 0;
        }
        std::cerr << "brellisk: no window: " << host.error() << "; writing a snapshot instead\n";
    }

    auto snapshot = options.snapshot.value_or(foundation::AppHome::root() / kSnapshotName);
    // A screen that first asks the operator for its data is pictured once it has come.
    foundation::RunLoop::main().runUntil([&opened] { return opened; });
    settle(*window);
    // A frame draws the artwork decoded by then; the snapshot shows it all.
    ui::Image::waitForDecoding();
    if (!render::writePNG(*window, snapshot)) {
        std::cerr << "brellisk: cannot write the snapshot " << snapshot.string() << "\n";
        return 1;
    }
    std::cout << "brellisk: wrote " << snapshot.string() << "\n";
    app->applicationWillTerminate();
    return 0;
}

#if defined(BRELLISK_ONE_PROGRAM)
int main(int argc, char** argv) { return brellisk_main(argc, argv); }
#endif
