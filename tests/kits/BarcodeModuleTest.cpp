#include "platform/media/BarcodeReader.h"
#include "platform/media/QRCode.h"
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace media;

namespace {

// Set in the copy of this suite that the test below starts: there the test reads instead of starting one.
constexpr const char* kReaderCopy = "BRELLISK_TEST_READER_COPY";
constexpr const char* kTestName = "BarcodeModule.WithoutItAProgramReadsNoCodeAndSaysWhyOnce";

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct Run {
    int exitCode { -1 };
    std::string output;
    std::string error;
};

// Runs program in the working directory with the environment given added; its output is kept in files in folder.
Run runIn(const fs::path& workingDirectory, const fs::path& folder, const fs::path& program,
    std::vector<std::string> arguments, const std::vector<std::string>& added)
{
    std::vector<std::string> environment(added);
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    arguments.insert(arguments.begin(), program.string());
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    auto out = folder / "stdout.txt";
    auto err = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t pid = -1;
    Run run;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = fileText(out);
    run.error = fileText(err);
    return run;
}

}

// ZXing is reached through the bar code module, which is looked for beside the program only. A program without it
// (this suite, copied alone to a folder of its own) finds no code, says why once and goes on, even where the
// working directory and the library path hold the built module.
TEST(BarcodeModule, WithoutItAProgramReadsNoCodeAndSaysWhyOnce)
{
    if (std::getenv(kReaderCopy)) {
        auto code = QRCode::make("COUPON-2024", 200);
        ASSERT_FALSE(code.isEmpty());
        EXPECT_TRUE(BarcodeReader::read(code, BarcodeReader::allTypes()).empty());
        EXPECT_EQ(QRCode::scan(code), std::nullopt);
        return;
    }
#if !defined(BRELLISK_BARCODE_MODULE)
    GTEST_SKIP() << "this build links the bar code reader";
#else
    struct Case {
        const char* name;
        std::optional<std::string> moduleText;
    };
    const Case cases[] = {
        { "no module", std::nullopt },
        { "a module that is no shared object", "not a library" },
    };
    testsupport::TestHome home;
    auto built = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_TRUE(fs::exists(built / BRELLISK_BARCODE_MODULE)) << "the module is built beside the suite";
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = home.path() / c.name;
        fs::create_directories(folder);
        auto program = folder / "reader";
        fs::copy_file("/proc/self/exe", program);
        auto module = folder / BRELLISK_BARCODE_MODULE;
        if (c.moduleText)
            std::ofstream(module) << *c.moduleText;

        auto run = runIn(built, folder, program, { std::string("--gtest_filter=") + kTestName },
            { std::string(kReaderCopy) + "=1", "LD_LIBRARY_PATH=" + built.string() });
        EXPECT_EQ(run.exitCode, 0) << run.output << run.error;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
        EXPECT_EQ(occurrences(run.error, "No bar or QR code can be read: cannot load " + module.string() + ": "), 1u)
            << run.error;
    }
#endif
}
