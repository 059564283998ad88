// The brellisk program as a person starts it: with and without a display it can reach, with a home it
// cannot write to, with more or less on the console, ended by signals while its window is open, and driven through
// its window.
#include "platform/foundation/HomeLock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/render/Pixels.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/OperatorProgram.h"
#include "tests/support/Program.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A run of the brellisk program unless another is named; what its libraries keep until exit is no leak of ours.
class Program : public testsupport::Program {
public:
    Program(const fs::path& folder, std::vector<std::string> arguments, Environment environment,
        const fs::path& path = BRELLISK_PROGRAM, bool ownRightsOnly = false)
        : testsupport::Program(
            folder, std::move(arguments), withSuppressions(std::move(environment)), path, {}, ownRightsOnly)
    {
    }

private:
    static Environment withSuppressions(Environment environment)
    {
        environment.emplace("LSAN_OPTIONS", std::string("suppressions=") + BRELLISK_LSAN_SUPPRESSIONS);
        return environment;
    }
};

// How scripts/run.sh is started: what the app is given, the folder holding brellisk and brellisk-operator, the
// operator's port (a free one unless given), whether file modes bind it as they bind any user, and more of the
// environment.
struct DemoRun {
    std::vector<std::string> arguments { "--headless" };
    fs::path build { fs::path(BRELLISK_OPERATOR_PROGRAM).parent_path() };
    std::string port;
    bool ownRightsOnly { false };
    testsupport::Program::Environment environment {};
};

// What the app of a demo run prints once it has started and written its snapshot.
constexpr const char* kAppRan = "brellisk: wrote ";

class BrelliskProgram : public ::testing::Test {
protected:
    // A port no one listens on now, for the operator of a start of scripts/run.sh.
    static std::string freePort()
    {
        testsupport::LoopbackPort probe(false);
        EXPECT_NE(probe.port(), 0);
        return std::to_string(probe.port());
    }

    // scripts/run.sh --headless with the demo home given: the operator starts on its store, the app writes its
    // snapshot and ends.
    Program demoRun(const fs::path& folder, const fs::path& demoHome, const DemoRun& run = {})
    {
        fs::create_directories(folder);
        std::vector<std::string> arguments { BRELLISK_SOURCE_DIR "/scripts/run.sh" };
        arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
        testsupport::Program::Environment environment { { "BRELLISK_RUN_BUILD", run.build.string() },
            { "BRELLISK_DEMO_HOME", demoHome.string() },
            { "BRELLISK_OPERATOR_PORT", run.port.empty() ? freePort() : run.port }, { "DISPLAY", std::nullopt } };
        for (auto& [name, value] : run.environment)
            environment[name] = value;
        return Program(folder, std::move(arguments), std::move(environment), "/bin/bash", run.ownRightsOnly);
    }

    std::vector<std::string> arguments(const fs::path& home, std::vector<std::string> more = {}) const
    {
        std::vector<std::string> all { "--home", home.string(), "--operator", "http://127.0.0.1:9/" };
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    // A home below a plain file can be neither made nor written, whoever runs the suite.
    fs::path unwritableHome() const
    {
        auto file = home.path() / "a-file";
        std::ofstream(file) << "not a folder";
        return file / "home";
    }

    testsupport::TestHome home;
};

TEST_F(BrelliskProgram, WithoutADisplayItCanReachItWritesTheSnapshotAndEnds)
{
    struct Case {
        const char* name;
        std::optional<std::string> display;
    };
    const Case cases[] = {
        { "no DISPLAY", std::nullopt },
        { "a display that is not there", ":1999" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto appHome = home.path() / c.name;
        Program program(home.path(), arguments(appHome),
            { { "DISPLAY", c.display }, { "WAYLAND_DISPLAY", std::nullopt }, { "SDL_VIDEODRIVER", std::nullopt } });
        EXPECT_EQ(program.waitForExit(), 0) << program.error();
        auto error = program.error();
        EXPECT_NE(error.find("brellisk: no window: "), std::string::npos) << error;
        EXPECT_NE(error.find("writing a snapshot instead"), std::string::npos) << error;
        if (c.display) {
            EXPECT_NE(error.find(*c.display), std::string::npos) << "the display is named: " << error;
        }
        EXPECT_TRUE(fs::exists(appHome / "brellisk-snapshot.png"));
    }
}

// SDL, libcurl, gdk-pixbuf, libcrypto, libqrencode, libxml2 and ICU bring dozens of libraries with them, ZXing runs
// its static set-up when loaded, and SQLite is loaded only by the check of the cart file; a run that does not use one
// must not pay for mapping it. The loader's own trace (LD_DEBUG) names every library the process loads.
TEST_F(BrelliskProgram, RunsLoadOnlyTheLibrariesTheyUse)
{
    struct Case {
        const char* name;
        std::vector<std::string> more;
        std::vector<const char*> unloaded;
        bool alone { false };
    };
    std::vector<Case> cases = {
        { "version", { "--version" },
            { "libSDL2", "libcurl", "libgdk_pixbuf", "libicui18n", "libcrypto", "libqrencode", "libxml2", "libicuuc",
                "libsqlite3", "libZXing" } },
        { "help", { "--help" },
            { "libSDL2", "libcurl", "libgdk_pixbuf", "libicui18n", "libcrypto", "libqrencode", "libxml2", "libicuuc",
                "libsqlite3", "libZXing" } },
        { "headless snapshot", { "--headless" },
            { "libSDL2", "libgdk_pixbuf", "libicui18n", "libcrypto", "libqrencode", "libxml2", "libicuuc",
                "libZXing" } },
    };
#if defined(BRELLISK_APP_MODULE)
    // Before any option the app must judge, the launcher answers by itself and maps nothing of the app.
    cases.push_back(
        { "version first", { "--version" }, { "libstdc++", "libpango", "libxml2", BRELLISK_APP_MODULE }, true });
#endif
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto appHome = home.path() / c.name;
        Program program(home.path(), c.alone ? c.more : arguments(appHome, c.more),
            { { "LD_DEBUG", "files" }, { "DISPLAY", ":1999" }, { "WAYLAND_DISPLAY", std::nullopt } });
        EXPECT_EQ(program.waitForExit(), 0) << program.error();
        auto trace = program.error();
        ASSERT_NE(trace.find("file=libc.so"), std::string::npos) << "the loader traces its work: " << trace;
        for (std::string library : c.unloaded) {
#if defined(BRELLISK_LINKED_LIBRARIES)
            // This build links libcurl, gdk-pixbuf, libcrypto, libqrencode, libsqlite3, libxml2 (which brings ICU's
            // common library) and ZXing at start (see CurlLibrary.cpp).
            if (library == "libcurl" || library == "libgdk_pixbuf" || library == "libcrypto" || library == "libqrencode"
                || library == "libsqlite3" || library == "libxml2" || library == "libicuuc" || library == "libZXing")
                continue;
#endif
            EXPECT_EQ(trace.find(library), std::string::npos) << library << " was loaded";
        }
    }
}

// --version is answered only where the argument loop reaches it before anything else that answers or fails.
TEST_F(BrelliskProgram, AnswersVersionOnlyWhereItsArgumentsReachIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* output;
        const char* error;
    };
    const std::string version = "brellisk " BRELLISK_VERSION "\n";
    auto settings = (home.path() / "none.settings").string();
    const Case cases[] = {
        { "alone", { "--version" }, 0, version.c_str(), "" },
        { "after options that only set something",
            { "--headless", "--verbose", "--home", home.path().string(), "--snapshot", "x.png", "--settings", settings,
                "--version" },
            0, version.c_str(), "" },
        { "after a good operator", { "--operator", "http://127.0.0.1:9/", "--version" }, 0, version.c_str(), "" },
        { "before an unknown option", { "--version", "--no-such-option" }, 0, version.c_str(), "" },
        { "after an unknown option", { "--no-such-option", "--version" }, 2, "",
            "brellisk: unknown or incomplete option: --no-such-option" },
        { "after an unknown screen", { "--open", "nosuch", "--version" }, 2, "",
            "brellisk: no screen to open named nosuch" },
        { "after an operator that is no web address", { "--operator", "ftp://x/", "--version" }, 2, "",
            "brellisk: the operator must be an http or https address" },
        { "after --help", { "--help", "--version" }, 0, "Usage: brellisk [options]\n", "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(home.path(), c.arguments, { { "DISPLAY", std::nullopt } });
        EXPECT_EQ(program.waitForExit(), c.exitCode) << program.error();
        auto output = program.output();
        if (std::string(c.output).empty())
            EXPECT_EQ(output, "");
        else if (std::string(c.output) == version)
            EXPECT_EQ(output, version);
        else
            EXPECT_TRUE(output.starts_with(c.output)) << output;
        EXPECT_NE(program.error().find(c.error), std::string::npos) << program.error();
    }
}

// The launcher loads the app only from its own folder: copied alone elsewhere it still answers --version, and
// otherwise ends at once naming the file it could not load, even where the environment names a folder that
// holds the module.
TEST_F(BrelliskProgram, WithoutTheAppBesideItTheLauncherSaysWhatItCannotLoad)
{
#if !defined(BRELLISK_APP_MODULE)
    GTEST_SKIP() << "this build makes brellisk one program";
#else
    struct Case {
        const char* name;
        std::optional<std::string> moduleText;
        const char* loaderSays;
    };
    const Case cases[] = {
        { "no module", std::nullopt, "No such file or directory" },
        { "a module that is no shared object", "not a library", "" },
    };
    auto built = fs::path(BRELLISK_PROGRAM).parent_path();
    ASSERT_TRUE(fs::exists(built / BRELLISK_APP_MODULE)) << "the app module is built beside the program";
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = home.path() / c.name;
        fs::create_directories(folder);
        auto launcher = folder / "brellisk";
        fs::copy_file(BRELLISK_PROGRAM, launcher);
        auto module = folder / BRELLISK_APP_MODULE;
        if (c.moduleText)
            std::ofstream(module) << *c.moduleText;
        {
            Program program(folder, { "--version" }, {}, launcher);
            EXPECT_EQ(program.waitForExit(), 0) << program.error();
            EXPECT_EQ(program.output(), "brellisk " BRELLISK_VERSION "\n");
        }
        Program program(folder, arguments(folder / "app", { "--headless" }),
            { { "LD_LIBRARY_PATH", built.string() }, { "DISPLAY", std::nullopt } }, launcher);
        EXPECT_EQ(program.waitForExit(), 1) << program.error();
        auto error = program.error();
        EXPECT_TRUE(error.starts_with("brellisk: cannot load the app module " + module.string() + ": ")) << error;
        EXPECT_NE(error.find(c.loaderSays), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
        EXPECT_FALSE(fs::exists(folder / "app")) << "nothing of the app ran";
    }
#endif
}

TEST_F(BrelliskProgram, AHomeItCannotWriteEndsItAtOnceWithTheReason)
{
    struct Case {
        const char* name;
        std::vector<std::string> more;
    };
    const Case cases[] = {
        { "headless", { "--headless" } },
        { "snapshot elsewhere", { "--snapshot", (home.path() / "elsewhere.png").string() } },
        { "window wanted, no display", {} },
    };
    auto appHome = unwritableHome();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(home.path(), arguments(appHome, c.more), { { "DISPLAY", std::nullopt } });
        EXPECT_EQ(program.waitForExit(), 1) << program.error();
        auto error = program.error();
        EXPECT_NE(
            error.find("brellisk: cannot keep anything in the home " + appHome.string() + ": "), std::string::npos)
            << error;
        EXPECT_EQ(error.find("snapshot"), std::string::npos) << "it stops before anything else: " << error;
        EXPECT_FALSE(fs::exists(home.path() / "elsewhere.png"));
    }
}

// --snapshot takes the place of an older picture only: a path where something else stands (a device, a pipe, a
// folder, a link) is refused with the reason before anything starts, and left as it was.
TEST_F(BrelliskProgram, ASnapshotPathThatIsNoRegularFileIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> put;
    };
    auto outside = home.path() / "elsewhere.txt";
    const Case cases[] = {
        { "a pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
        { "a link to a device", [](const fs::path& path) { fs::create_symlink("/dev/null", path); } },
        { "a link to a file elsewhere", [&](const fs::path& path) { fs::create_symlink(outside, path); } },
        { "a folder", [](const fs::path& path) { fs::create_directory(path); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(outside, std::ios::trunc) << "kept";
        auto path = home.path() / (std::string(c.name) + ".png");
        c.put(path);
        auto type = fs::symlink_status(path).type();
        auto appHome = home.path() / "app";
        Program program(
            home.path(), arguments(appHome, { "--snapshot", path.string() }), { { "DISPLAY", std::nullopt } });
        EXPECT_EQ(program.waitForExit(), 2) << program.error();
        auto error = program.error();
        EXPECT_NE(error.find("brellisk: the snapshot " + path.string() + " is not a regular file"), std::string::npos)
            << error;
        EXPECT_EQ(fs::symlink_status(path).type(), type) << "left as it was";
        std::ifstream kept(outside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
        EXPECT_FALSE(fs::exists(appHome)) << "refused before anything started";
    }
    // An older picture is replaced.
    auto older = home.path() / "older.png";
    std::ofstream(older) << "old";
    Program program(
        home.path(), arguments(home.path() / "app", { "--snapshot", older.string() }), { { "DISPLAY", std::nullopt } });
    EXPECT_EQ(program.waitForExit(), 0) << program.error();
    EXPECT_GT(fs::file_size(older), 3u);
}

// scripts/run.sh keeps the stand-in operator's request log from one start to the next: a restart appends to it.
TEST_F(BrelliskProgram, TheDemoKeepsTheOperatorsRequestLogAcrossStarts)
{
    auto demoHome = home.path() / "demo-home";
    auto log = [&] {
        std::ifstream file(demoHome / "operator.log");
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    auto count = [](const std::string& text, const std::string& part) {
        size_t found = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++found;
        return found;
    };
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        auto run = demoRun(home.path() / ("run-" + std::to_string(start)), demoHome);
        EXPECT_EQ(run.waitForExit(), 0) << run.error();
        EXPECT_NE(run.output().find(kAppRan), std::string::npos) << run.output();
        auto text = log();
        EXPECT_EQ(count(text, "listening on"), static_cast<size_t>(start)) << "every start's log is kept: " << text;
        EXPECT_EQ(count(text, "== run.sh: the stand-in operator starts"), static_cast<size_t>(start)) << text;
    }
}

// The demo's home on a disk without room: the operator cannot open its store, and scripts/run.sh says why in the
// operator's own words, though the request log can take none of them, and ends; it guesses nothing of the port. Once
// there is room the demo starts again on the same store.
TEST_F(BrelliskProgram, TheDemoSaysWhyItsOperatorCannotOpenTheStore)
{
    std::string why;
    auto disk = testsupport::SmallDisk::mount(home.path() / "demo-home", 16 << 20, why);
    if (!disk)
        GTEST_SKIP() << why;
    auto demoHome = disk->folder();
    auto store = demoHome / "operator.db";
    {
        auto first = demoRun(home.path() / "run-1", demoHome);
        ASSERT_EQ(first.waitForExit(), 0) << first.error();
        ASSERT_TRUE(fs::exists(store));
    }
    disk->fill();
    std::ifstream kept(store, std::ios::binary);
    std::string before(std::istreambuf_iterator<char>(kept), {});
    auto full = demoRun(home.path() / "run-2", demoHome);
    EXPECT_EQ(full.waitForExit(), 1) << full.error();
    auto error = full.error();
    EXPECT_NE(error.find("brellisk-operator: cannot open the store " + store.string()
                  + ": no room left on the disk that holds it"),
        std::string::npos)
        << error;
    EXPECT_NE(error.find("run.sh: the stand-in operator did not start"), std::string::npos) << error;
    EXPECT_EQ(error.find("is port"), std::string::npos) << "no guess about the port: " << error;
    EXPECT_EQ(full.output().find(kAppRan), std::string::npos) << "the app did not start";
    std::ifstream after(store, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), before);
    disk->free();
    auto roomy = demoRun(home.path() / "run-3", demoHome);
    EXPECT_EQ(roomy.waitForExit(), 0) << roomy.error();
    EXPECT_NE(roomy.output().find(kAppRan), std::string::npos) << roomy.output();
}

// scripts/run.sh holds the demo home from its check until its app holds it: a second run.sh started meanwhile ends at
// once, naming the first, and starts no operator on the home's store. The first's app takes the home through the
// lock run.sh handed it, and runs.
TEST_F(BrelliskProgram, TheDemoHoldsItsHomeFromItsCheckUntilTheAppHoldsIt)
{
    auto demoHome = home.path() / "demo-home";
    auto log = [&] {
        std::ifstream file(demoHome / "operator.log");
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    auto first = demoRun(home.path() / "run-1", demoHome, { .arguments = { "--headless" } });
    // The start line is logged past the check: the first is held there, before its app starts.
    for (int wait = 0; log().find("== run.sh: the stand-in operator starts") == std::string::npos && wait < 4500;
         ++wait)
        ASSERT_FALSE(first.waitForExit(std::chrono::milliseconds(20))) << first.error();
    first.signal(SIGSTOP);
    {
        auto second = demoRun(home.path() / "run-2", demoHome);
        EXPECT_EQ(second.waitForExit(), 1) << second.error();
        EXPECT_NE(second.error().find("run.sh: the demo home " + demoHome.string()
                      + " is in use by another brellisk (process " + std::to_string(first.pid()) + ")"),
            std::string::npos)
            << second.error();
        EXPECT_EQ(second.output().find(kAppRan), std::string::npos);
    }
    first.signal(SIGCONT);
    EXPECT_EQ(first.waitForExit(), 0) << first.error();
    EXPECT_EQ(first.error().find("is in use"), std::string::npos) << first.error();
    EXPECT_TRUE(fs::exists(demoHome / "brellisk-snapshot.png")) << "the app ran: " << first.error();
    auto text = log();
    size_t starts = 0;
    for (auto at = text.find("== run.sh: the stand-in operator starts"); at != std::string::npos;
         at = text.find("== run.sh: the stand-in operator starts", at + 1))
        ++starts;
    EXPECT_EQ(starts, 1u) << "no second operator on the store: " << text;
}

// --reset-demo starts the demo again from its data, whatever a killed operator left beside its store: a log and an
// index that are another user's and only read are removed with the store.
TEST_F(BrelliskProgram, AResetDemoRemovesTheStoresLogAndIndex)
{
    auto demoHome = home.path() / "demo-home";
    fs::create_directories(demoHome);
    auto store = demoHome / "operator.db";
    {
        testsupport::Program killed(home.path(),
            { "--port", "0", "--data", BRELLISK_SOURCE_DIR "/server/demo", "--store", store.string() },
            { { "BRELLISK_WALLET_LEDGER", (demoHome / "wallet.ledger").string() } }, BRELLISK_OPERATOR_PROGRAM);
        ASSERT_TRUE(killed.waitForError("came back to the stored state")) << killed.error();
        killed.signal(SIGKILL);
        killed.waitForExit();
    }
    for (auto suffix : { "-wal", "-shm" }) {
        fs::path beside = store.string() + suffix;
        ASSERT_TRUE(fs::exists(beside)) << beside;
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(beside.c_str(), 65534, 65534), 0);
        }
        fs::permissions(beside, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    auto reset = demoRun(
        home.path() / "run", demoHome, { .arguments = { "--reset-demo", "--headless" }, .ownRightsOnly = true });
    EXPECT_EQ(reset.waitForExit(), 0) << reset.error();
    EXPECT_NE(reset.output().find("run.sh: the demo starts again from the demo data"), std::string::npos);
    EXPECT_NE(reset.output().find(kAppRan), std::string::npos) << reset.error();
}

// An operator that ended is told from one slow to listen by its output closing, though it is not reaped yet: run.sh
// says it did not start, in its words, and not that it is slow. Here the operator's port is taken, and its process
// stays until the test lets it go once its output has closed.
TEST_F(BrelliskProgram, TheDemoTellsAnOperatorThatEndedFromOneSlowToListen)
{
    testsupport::LoopbackPort taken(true);
    ASSERT_NE(taken.port(), 0);
    auto port = std::to_string(taken.port());

    auto build = home.path() / "build";
    fs::create_directories(build);
    fs::create_symlink(BRELLISK_PROGRAM, build / "brellisk");
    auto release = home.path() / "release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    {
        std::ofstream wrapper(build / "brellisk-operator");
        wrapper << "#!/bin/bash\n"
                << "'" << BRELLISK_OPERATOR_PROGRAM << "' \"$@\"\n"
                << "status=$?\n"
                << "exec >&- 2>&-\n"
                << "read -r _ <'" << release.string() << "'\n"
                << "exit $status\n";
    }
    fs::permissions(build / "brellisk-operator", fs::perms::owner_all);
    auto run = demoRun(home.path() / "run", home.path() / "demo-home", { .build = build, .port = port });
    ASSERT_TRUE(run.waitForError("cannot listen on 127.0.0.1:" + port)) << run.error();
    // Lets the operator's process go, once it waits.
    for (int wait = 0; wait < 4500 && !run.waitForExit(std::chrono::milliseconds(20)); ++wait) {
        int writer = ::open(release.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            EXPECT_EQ(::write(writer, "\n", 1), 1);
            ::close(writer);
            break;
        }
    }
    EXPECT_EQ(run.waitForExit(), 1) << run.error();
    EXPECT_NE(run.error().find("run.sh: the stand-in operator did not start"), std::string::npos) << run.error();
    EXPECT_EQ(run.error().find("did not listen within"), std::string::npos) << run.error();
}

// scripts/run.sh --help and --version are answered by the app alone: no operator starts and no demo home is made, and a
// demo that holds its home and its port meanwhile is no matter, nor is a reset asked beside them.
TEST_F(BrelliskProgram, TheDemoAnswersHelpAndVersionWithoutStartingAnything)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string answer;
        bool demoRunning;
    };
    const std::string usage = "Usage: brellisk [options]\n";
    const std::string version = "brellisk " BRELLISK_VERSION "\n";
    const Case cases[] = {
        { "help, no demo home yet", { "--help" }, usage, false },
        { "version, no demo home yet", { "--version" }, version, false },
        { "version while a demo runs", { "--version" }, version, true },
        { "-h after an option that only sets something, while a demo runs", { "--headless", "-h" }, usage, true },
        { "help beside a reset, while a demo runs", { "--reset-demo", "--help" }, usage, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto demoHome = home.path() / c.name / "demo-home";
        testsupport::LoopbackPort taken(true);
        ASSERT_NE(taken.port(), 0);
        std::optional<foundation::HomeLock> held;
        if (c.demoRunning) {
            fs::create_directories(demoHome);
            held.emplace(foundation::HomeLock::take(demoHome));
            ASSERT_TRUE(held->held()) << held->problem();
            std::ofstream(demoHome / "operator.db") << "the running demo's store";
        }
        auto run = demoRun(home.path() / c.name / "run", demoHome,
            { .arguments = c.arguments, .port = c.demoRunning ? std::to_string(taken.port()) : std::string() });
        EXPECT_EQ(run.waitForExit(), 0) << run.error();
        EXPECT_TRUE(run.output().starts_with(c.answer)) << run.output();
        if (c.answer == version) {
            EXPECT_EQ(run.output(), version);
        }
        EXPECT_EQ(run.error(), "");
        if (!c.demoRunning) {
            EXPECT_FALSE(fs::exists(demoHome)) << "no demo home is made";
            continue;
        }
        EXPECT_FALSE(fs::exists(demoHome / "operator.log")) << "no operator started";
        std::ifstream store(demoHome / "operator.db");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(store), {}), "the running demo's store");
    }
}

// A number of compilers that is no number is said by scripts/run.sh before anything starts, in the words of
// scripts/test.sh, which shares the check.
TEST_F(BrelliskProgram, TheDemoRefusesABuildJobsSettingThatIsNoNumber)
{
    for (std::string jobs : { "abc", "0", "-2", "2x" }) {
        SCOPED_TRACE(jobs);
        auto demoHome = home.path() / ("demo-home-" + jobs);
        auto run
            = demoRun(home.path() / ("run-" + jobs), demoHome, { .environment = { { "BRELLISK_BUILD_JOBS", jobs } } });
        EXPECT_EQ(run.waitForExit(), 2) << run.error();
        EXPECT_EQ(run.error(), "run.sh: BRELLISK_BUILD_JOBS must be a number of compilers, not '" + jobs + "'\n");
        EXPECT_EQ(run.output(), "");
        EXPECT_FALSE(fs::exists(demoHome)) << "nothing starts";
    }
}

// Two apps on one home would undo each other's settings: the second one says so and ends before anything else.
TEST_F(BrelliskProgram, AHomeInUseEndsASecondAppAtOnce)
{
    auto appHome = home.path() / "app";
    fs::create_directories(appHome);
    {
        auto first = foundation::HomeLock::take(appHome);
        ASSERT_TRUE(first.held()) << first.problem();
        Program second(home.path(), arguments(appHome, { "--headless" }), { { "DISPLAY", std::nullopt } });
        EXPECT_EQ(second.waitForExit(), 1) << second.error();
        auto error = second.error();
        EXPECT_NE(error.find("brellisk: the home " + appHome.string() + " is in use by another brellisk (process "
                      + std::to_string(::getpid()) + ")"),
            std::string::npos)
            << error;
        EXPECT_EQ(error.find("snapshot"), std::string::npos) << "it stops before anything else: " << error;
        EXPECT_FALSE(fs::exists(appHome / "brellisk-snapshot.png"));
        EXPECT_FALSE(fs::exists(appHome / "Preferences")) << "nothing of the home is touched";
    }
    Program alone(home.path(), arguments(appHome, { "--headless" }), { { "DISPLAY", std::nullopt } });
    EXPECT_EQ(alone.waitForExit(), 0) << alone.error();
    EXPECT_TRUE(fs::exists(appHome / "brellisk-snapshot.png")) << "the home is free once the first has ended";
}

// A home whose lock cannot be taken would let a second app in unnoticed: the app says why and ends, touching nothing.
TEST_F(BrelliskProgram, AHomeWhoseLockCannotBeTakenEndsTheAppWithTheReason)
{
    struct Case {
        const char* name;
        bool folder;
        const char* problem;
    };
    const Case cases[] = {
        { "lock a folder", true, "brellisk.lock is a folder" },
        { "lock a link", false, "brellisk.lock is a symbolic link" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto appHome = home.path() / c.name;
        fs::create_directories(appHome);
        if (c.folder)
            fs::create_directory(appHome / "brellisk.lock");
        else
            fs::create_symlink(home.path() / "elsewhere.lock", appHome / "brellisk.lock");
        Program program(home.path(), arguments(appHome, { "--headless" }), { { "DISPLAY", std::nullopt } });
        EXPECT_EQ(program.waitForExit(), 1) << program.error();
        auto error = program.error();
        EXPECT_NE(error.find("brellisk: cannot lock the home " + appHome.string() + ": " + c.problem + "; "),
            std::string::npos)
            << error;
        EXPECT_FALSE(fs::exists(appHome / "brellisk-snapshot.png")) << "it does not run unlocked";
        EXPECT_FALSE(fs::exists(appHome / "Preferences")) << "nothing of the home is touched";
        EXPECT_FALSE(fs::exists(home.path() / "elsewhere.lock")) << "the link is not followed";
    }
}

// An app killed while it wrote a kept file (the settings, the sign-in's ticket, an album picture, a cached picture, the
// snapshot) left the write's temporary file beside it. The next start removes those, and only those: a resident's own
// files beside them stay, however much their names look like a temporary's (six letters or digits after a dot), the
// settings read as they were, and the app that was past its guide with an estate chosen starts at the sign-in page
// again.
TEST_F(BrelliskProgram, AStartRemovesWhatKilledWritesLeftAndTheSettingsHoldAsBefore)
{
    testsupport::OperatorProgram stand(home.path() / "operator",
        { BRELLISK_OPERATOR_PROGRAM, BRELLISK_DEMO_DATA, home.path() / "operator.db", home.path() / "uploads",
            { { "LSAN_OPTIONS", std::string("suppressions=") + BRELLISK_LSAN_SUPPRESSIONS } } });
    auto url = stand.baseURL();
    ASSERT_TRUE(url) << stand.console();
    auto appHome = home.path() / "app";
    auto preferences = appHome / "Preferences";
    fs::create_directories(preferences);
    {
        foundation::UserDefaults defaults(preferences / "defaults.json");
        defaults.setString("is_first", "false");
        defaults.setString("projectId", "7");
        defaults.setString("projectName", "阳光花园");
        ASSERT_TRUE(defaults.synchronize());
    }
    auto pictures = appHome / "Caches" / "Images";
    auto album = appHome / "Album";
    struct Entry {
        fs::path path;
        bool leftover;
    };
    const Entry entries[] = {
        { preferences / ".defaults.json.brellisk-write.q3Zx9A", true },
        { preferences / ".sign-in.check.brellisk-write.Kd83jQ", true },
        { album / ".IMG_0001.JPG.brellisk-write.m2Pq7T", true },
        { pictures / ".0123456789abcdef0123456789abcdef01234567.brellisk-write.p3Xk0a", true },
        { appHome / ".brellisk-snapshot.png.brellisk-write.Zr41Bd", true },
        { appHome / ".brellisk-write-check.brellisk-write.a9Q2mX", true },
        // A resident's own files: copies and edits beside the settings, in the album and beside the snapshot.
        { preferences / "defaults.json.backup", false },
        { preferences / "defaults.json.q3Zx9A", false },
        { preferences / "sign-in.check.Kd83jQ", false },
        { preferences / "defaults.json.damaged-20240501-093000", false },
        { preferences / "defaults.json.q3Zx9", false },
        { preferences / "defaults.json.brellisk-write.q3Zx9A", false },
        { preferences / ".notes.txt.brellisk-write.q3Zx9A", false },
        { album / "IMG_0001.JPG.backup", false },
        { album / "IMG_0002.JPG.edited", false },
        { album / "IMG_0001.JPG.m2Pq7T", false },
        { album / "notes.txt.m2Pq7T", false },
        { pictures / "0123456789abcdef0123456789abcdef01234567.partial", false },
        { appHome / "brellisk-snapshot.png.before", false },
        { appHome / "brellisk-snapshot.png.Zr41Bd", false },
        { appHome / "notes.png.Zr41Bd", false },
    };
    fs::create_directories(album);
    fs::create_directories(pictures);
    for (auto& entry : entries)
        std::ofstream(entry.path) << "{\n  \"is_first\": \"tr";

    Program program(
        home.path(), { "--home", appHome.string(), "--operator", *url, "--headless" }, { { "DISPLAY", std::nullopt } });
    EXPECT_EQ(program.waitForExit(), 0) << program.error();
    for (auto& entry : entries) {
        if (entry.leftover)
            EXPECT_FALSE(fs::exists(fs::symlink_status(entry.path))) << entry.path << " is left";
        else
            EXPECT_TRUE(fs::exists(entry.path)) << entry.path << " is no leftover of the app's";
    }
    foundation::UserDefaults kept(preferences / "defaults.json");
    EXPECT_EQ(kept.string("is_first"), "false");
    EXPECT_EQ(kept.string("projectId"), "7");
    EXPECT_EQ(kept.string("projectName"), "阳光花园");
    EXPECT_EQ(kept.takeProblem(), foundation::UserDefaults::Problem::None);
    // The sign-in page's orange button, left of its title, where a new home shows its guide. The snapshot has two
    // pixels to the point.
    auto picture = ui::Image::fromFile(appHome / "brellisk-snapshot.png");
    ASSERT_EQ(picture.pixelWidth(), 750);
    EXPECT_TRUE(pixels::near(pixels::at(picture, 120, 520), { 245, 164, 37, 255 }, 4)) << pixels::at(picture, 120, 520);
}

TEST_F(BrelliskProgram, TheConsoleShowsWarningsAndErrorsUnlessAskedForMore)
{
    struct Case {
        const char* name;
        std::vector<std::string> more;
        std::optional<std::string> level;
        bool infoShown;
        const char* alsoShown;
    };
    const Case cases[] = {
        { "default", {}, std::nullopt, false, nullptr },
        { "--verbose", { "--verbose" }, std::nullopt, true, nullptr },
        { "log_level info", {}, "info", true, nullptr },
        { "--verbose beats log_level", { "--verbose" }, "error", true, nullptr },
        { "log_level error", {}, "error", false, nullptr },
        { "an unknown level", {}, "loud", false, "brellisk: unknown log_level \"loud\"" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto more = c.more;
        more.push_back("--headless");
        Program program(home.path(), arguments(home.path() / "app", more), { { "BRELLISK_LOG_LEVEL", c.level } });
        EXPECT_EQ(program.waitForExit(), 0) << program.error();
        auto error = program.error();
        EXPECT_EQ(error.find("[brellisk] INFO 注册微信成功") != std::string::npos, c.infoShown) << error;
        if (!c.infoShown) {
            EXPECT_EQ(error.find("] INFO "), std::string::npos) << error;
            EXPECT_EQ(error.find("] DEBUG "), std::string::npos) << error;
        }
        if (c.alsoShown) {
            EXPECT_NE(error.find(c.alsoShown), std::string::npos) << error;
        }
        EXPECT_NE(program.output().find("brellisk: wrote "), std::string::npos) << "what the user asked for shows";
    }
}

// With a display (under xvfb-run in CI).
class BrelliskProgramOnDisplay : public BrelliskProgram {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            if (std::getenv("BRELLISK_REQUIRE_DISPLAY"))
                FAIL() << "no display, though BRELLISK_REQUIRE_DISPLAY is set";
            GTEST_SKIP() << "no display";
        }
    }
};

TEST_F(BrelliskProgramOnDisplay, TheWindowEndsOnSignals)
{
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(strsignal(signal));
        Program program(home.path(), arguments(home.path() / "app", { "--verbose" }), {});
        ASSERT_TRUE(program.waitForError("HostWindow: showing the window")) << program.error();
        program.signal(signal);
        EXPECT_EQ(program.waitForExit(), 0) << program.error();
        EXPECT_NE(program.error().find("HostWindow: ending on signal"), std::string::npos) << program.error();
        EXPECT_FALSE(fs::exists(home.path() / "app" / "brellisk-snapshot.png"));
    }
}

// A second window on a home is refused; once the first app is killed, with no chance to let go, the home is free.
TEST_F(BrelliskProgramOnDisplay, ASecondAppOnAHomeEndsAndAKilledOneFreesTheHome)
{
    auto appHome = home.path() / "app";
    Program first(home.path(), arguments(appHome, { "--verbose" }), {});
    ASSERT_TRUE(first.waitForError("HostWindow: showing the window")) << first.error();
    {
        Program second(home.path(), arguments(appHome, { "--verbose" }), {});
        EXPECT_EQ(second.waitForExit(), 1) << second.error();
        EXPECT_NE(second.error().find("brellisk: the home " + appHome.string() + " is in use by another brellisk"),
            std::string::npos)
            << second.error();
        EXPECT_EQ(second.error().find("HostWindow: showing the window"), std::string::npos) << second.error();
    }
    first.signal(SIGKILL);
    first.waitForExit();
    Program third(home.path(), arguments(appHome, { "--verbose" }), {});
    EXPECT_TRUE(third.waitForError("HostWindow: showing the window")) << third.error();
    third.signal(SIGTERM);
    EXPECT_EQ(third.waitForExit(), 0) << third.error();
}

TEST_F(BrelliskProgramOnDisplay, AHomeItCannotWriteEndsItBeforeTheWindowOpens)
{
    auto appHome = unwritableHome();
    Program program(home.path(), arguments(appHome, { "--verbose" }), {});
    EXPECT_EQ(program.waitForExit(), 1) << program.error();
    auto error = program.error();
    EXPECT_NE(error.find("brellisk: cannot keep anything in the home " + appHome.string()), std::string::npos) << error;
    EXPECT_EQ(error.find("HostWindow: showing the window"), std::string::npos) << error;
}

// The program on a display, driven as a person drives it: the desktop's pointer (xdotool) taps the window, and the
// window's picture (ImageMagick's import) shows what the pages show. The home starts past the guide with the estate
// "阳光花园" chosen and nobody signed in, against a stand-in operator of the test's own.
class DrivenAppOnDisplay : public BrelliskProgramOnDisplay {
protected:
    // The app's screen in points; the window has its shape.
    static constexpr double screenWidth = 375;
    static constexpr double screenHeight = 667;
    // Places on the pages, in points.
    static constexpr ui::Point signInButton { screenWidth / 2, 260 };
    static constexpr ui::Point couponBox { 100, 380 };
    static constexpr ui::Point couponClose { 297, 141 };
    static constexpr ui::Point tabBarCorner { 20, screenHeight - 25 };
    static constexpr ui::Point doorTab { screenWidth / 2, screenHeight - 25 };
    static constexpr ui::Point door { screenWidth / 2, 300 };
    static constexpr ui::Point doorHalo { 60, 300 };
    static constexpr ui::Point settingsItem { screenWidth - 30, 20 + 7 + 15 };
    // The settings page lies below the navigation bar (64 high); its first row begins 64 + 15 down the page and is 50
    // high, and its switch is 51 wide, 15 from the right edge. The track shows where a switch that is off has its knob.
    static constexpr double firstRowMiddle = 64 + 64 + 15 + 25;
    static constexpr ui::Point aboveFirstRowLeft { 2, 64 + 40 };
    static constexpr ui::Point aboveFirstRowRight { screenWidth - 2, 64 + 40 };
    static constexpr ui::Point firstRow { screenWidth / 2, firstRowMiddle };
    static constexpr ui::Point soundSwitch { screenWidth - 15 - 51 / 2.0, firstRowMiddle };
    static constexpr ui::Point soundSwitchTrack { screenWidth - 15 - 51 + 8, firstRowMiddle };

    static constexpr pixels::Rgba orange { 245, 164, 37, 255 };
    static constexpr pixels::Rgba white { 255, 255, 255, 255 };

    struct Window {
        std::string id;
        double scale { 1 };
    };

    void SetUp() override
    {
        BrelliskProgramOnDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* tool : { "xdotool", "import" }) {
            if (!onPath(tool)) {
                if (std::getenv("BRELLISK_REQUIRE_DISPLAY"))
                    FAIL() << tool << " is missing (scripts/setup.sh installs it)";
                GTEST_SKIP() << tool << " is missing";
            }
        }
        stand = std::make_unique<testsupport::OperatorProgram>(home.path() / "operator",
            testsupport::OperatorProgram::Options { BRELLISK_OPERATOR_PROGRAM, BRELLISK_DEMO_DATA,
                home.path() / "operator.db", home.path() / "uploads",
                { { "LSAN_OPTIONS", std::string("suppressions=") + BRELLISK_LSAN_SUPPRESSIONS } } });
        auto url = stand->baseURL();
        ASSERT_TRUE(url) << stand->console();
        operatorURL = *url;
        fs::create_directories(defaultsFile().parent_path());
        foundation::UserDefaults defaults(defaultsFile());
        defaults.setString("is_first", "false");
        defaults.setString("projectId", "7");
        defaults.setString("projectName", "阳光花园");
        ASSERT_TRUE(defaults.synchronize());
    }

    static bool onPath(const std::string& tool)
    {
        const char* path = std::getenv("PATH");
        std::istringstream folders(path ? path : "");
        for (std::string folder; std::getline(folders, folder, ':');)
            if (!folder.empty() && ::access((fs::path(folder) / tool).c_str(), X_OK) == 0)
                return true;
        return false;
    }

    fs::path defaultsFile() const { return appHome / "Preferences" / "defaults.json"; }

    // A folder of its own for a program's console.
    fs::path consoleFolder(const std::string& name) const
    {
        auto folder = home.path() / name;
        fs::create_directories(folder);
        return folder;
    }

    std::vector<std::string> appArguments() const
    {
        return { "--home", appHome.string(), "--operator", operatorURL, "--verbose" };
    }

    // Runs a desktop tool found on PATH to its end; what it printed.
    std::string tool(const std::vector<std::string>& arguments)
    {
        testsupport::Program run(consoleFolder("tool"), arguments, {}, "/usr/bin/env");
        EXPECT_EQ(run.waitForExit(), 0) << arguments.front() << ": " << run.error();
        return run.output();
    }

    // The app's window once its first frame is shown, and its pixels to the point.
    std::optional<Window> windowOf(Program& app)
    {
        if (!app.waitForError("HostWindow: first frame shown")) {
            ADD_FAILURE() << "no first frame: " << app.error();
            return std::nullopt;
        }
        Window window;
        std::istringstream found(tool({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(app.pid()) }));
        if (!std::getline(found, window.id) || window.id.empty()) {
            ADD_FAILURE() << "the desktop shows no window of the app";
            return std::nullopt;
        }
        std::istringstream geometry(tool({ "xdotool", "getwindowgeometry", "--shell", window.id }));
        double width = 0;
        double height = 0;
        for (std::string line; std::getline(geometry, line);) {
            if (line.starts_with("WIDTH="))
                width = std::stod(line.substr(6));
            else if (line.starts_with("HEIGHT="))
                height = std::stod(line.substr(7));
        }
        window.scale = width / screenWidth;
        if (window.scale <= 0 || std::abs(height - screenHeight * window.scale) > 1) {
            ADD_FAILURE() << "the window is " << width << "x" << height << ", not of the screen's shape";
            return std::nullopt;
        }
        return window;
    }

    // A person's tap on what the window shows, once it stands still: a screen that was just seen coming takes no
    // touch while it moves in (ui::Window::transitionSeconds, the phone's push), and from outside the app the end
    // of that can only be waited for.
    void tap(const Window& window, ui::Point at)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(ui::Window::transitionSeconds));
        auto pixel = [&](double points) { return std::to_string(std::lround(points * window.scale)); };
        tool({ "xdotool", "mousemove", "--window", window.id, pixel(at.x), pixel(at.y), "click", "1" });
    }

    // What the window shows, in the colours of the places asked.
    class Picture {
    public:
        Picture(ui::Image image, double scale)
            : m_image(std::move(image))
            , m_scale(scale)
        {
        }

        bool shows(ui::Point at, pixels::Rgba colour) const
        {
            int x = static_cast<int>(std::floor(at.x * m_scale));
            int y = static_cast<int>(std::floor(at.y * m_scale));
            if (x >= m_image.pixelWidth() || y >= m_image.pixelHeight())
                return false;
            return pixels::near(pixels::at(m_image, x, y), colour, 4);
        }

    private:
        ui::Image m_image;
        double m_scale;
    };

    Picture picture(const Window& window)
    {
        auto file = consoleFolder("pictures") / "window.png";
        tool({ "import", "-window", window.id, "png:" + file.string() });
        return { ui::Image::fromFile(file), window.scale };
    }

    // Looks at the window until it shows what is asked; false, naming it, when it does not within the bound. The app
    // draws in its own time (a page sliding in, a reply coming), so the test waits for the picture.
    bool waitUntil(const Window& window, const char* what, const std::function<bool(const Picture&)>& shown)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (shown(picture(window)))
                return true;
        }
        ADD_FAILURE() << "the window does not show " << what;
        return false;
    }

    static bool signInPage(const Picture& picture) { return picture.shows(signInButton, orange); }
    static bool couponOverTheTabs(const Picture& picture) { return picture.shows(couponBox, { 224, 80, 60, 255 }); }
    // The tabs, with nothing over them.
    static bool tabs(const Picture& picture) { return picture.shows(tabBarCorner, white); }
    static bool doorPage(const Picture& picture)
    {
        return picture.shows(door, orange) && picture.shows(doorHalo, { 253, 241, 219, 255 });
    }
    // The door's settings page, done sliding in: grey above its first row from edge to edge.
    static bool doorSettingsPage(const Picture& picture)
    {
        pixels::Rgba grey { 240, 240, 240, 255 };
        return picture.shows(aboveFirstRowLeft, grey) && picture.shows(aboveFirstRowRight, grey)
            && picture.shows(firstRow, white);
    }
    static bool soundSwitchOn(const Picture& picture) { return picture.shows(soundSwitchTrack, orange); }

    // 开门, then 设置, from the tabs: true once the settings page is in place.
    bool openDoorSettings(const Window& window)
    {
        if (!waitUntil(window, "the tabs", tabs))
            return false;
        tap(window, doorTab);
        if (!waitUntil(window, "the door page", doorPage))
            return false;
        tap(window, settingsItem);
        return waitUntil(window, "the door's settings page", doorSettingsPage);
    }

    std::unique_ptr<testsupport::OperatorProgram> stand;
    std::string operatorURL;
    fs::path appHome { home.path() / "app" };
};

// A switch turned on the door tab's settings page is on disk once its write is due, though the app never ends
// cleanly: killed then, the app starts again with the switch on.
TEST_F(DrivenAppOnDisplay, ADoorSwitchTurnedOnStaysOnThoughTheAppIsKilledOnceItsWriteIsDue)
{
    {
        Program first(consoleFolder("first"), appArguments(), {});
        auto window = windowOf(first);
        ASSERT_TRUE(window);
        // The sign-in page comes filled with the demo's test account; its first sign-in is handed a coupon.
        ASSERT_TRUE(waitUntil(*window, "the sign-in page", signInPage));
        tap(*window, signInButton);
        ASSERT_TRUE(waitUntil(*window, "the coupon", couponOverTheTabs)) << first.error();
        tap(*window, couponClose);
        ASSERT_TRUE(openDoorSettings(*window)) << first.error();
        ASSERT_FALSE(soundSwitchOn(picture(*window))) << "the switch starts off";
        tap(*window, soundSwitch);
        ASSERT_TRUE(waitUntil(*window, "the switch on", soundSwitchOn)) << "the tap turns the switch on";
        // The change is written half a second after it; once it is on disk the app is killed, ending uncleanly.
        auto kept = [&] { return foundation::UserDefaults(defaultsFile()).string("soundEffectSwitch") == "YES"; };
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!kept() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(kept()) << "the app wrote the switch by itself";
        first.signal(SIGKILL);
        EXPECT_FALSE(first.waitForExit()) << "killed, with no exit of its own";
    }
    Program second(consoleFolder("second"), appArguments(), {});
    auto window = windowOf(second);
    ASSERT_TRUE(window);
    ASSERT_TRUE(openDoorSettings(*window)) << "signed in, the app starts on the tabs: " << second.error();
    EXPECT_TRUE(soundSwitchOn(picture(*window))) << "the restarted app shows the switch on";
}

}

TEST_F(BrelliskProgram, OpensAScreenNoPageLeadsToOnlyOverTheTabs)
{
    {
        Program program(home.path(), arguments(home.path() / "unknown", { "--headless", "--open", "settings" }),
            { { "DISPLAY", std::nullopt } });
        EXPECT_EQ(program.waitForExit(), 2) << program.error();
        EXPECT_NE(program.error().find("brellisk: no screen to open named settings"), std::string::npos)
            << program.error();
    }
    // A new home starts at the guide: there are no tabs to open it over yet, which it says; it still starts.
    auto appHome = home.path() / "new";
    Program program(
        home.path(), arguments(appHome, { "--headless", "--open", "propertyBill" }), { { "DISPLAY", std::nullopt } });
    EXPECT_EQ(program.waitForExit(), 0) << program.error();
    EXPECT_NE(
        program.error().find("brellisk: cannot open propertyBill before the app shows its tabs"), std::string::npos)
        << program.error();
    EXPECT_TRUE(fs::exists(appHome / "brellisk-snapshot.png"));
}
