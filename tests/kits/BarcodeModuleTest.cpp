#include "platform/media/BarcodeReader.h"
#include "platform/media/QRCode.h"
#include "tests/support/Program.h"
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using namespace media;

namespace {

// Set in the copy of this suite that the test below starts: there the test reads instead of starting one.
constexpr const char* kReaderCopy = "BRELLISK_TEST_READER_COPY";

#if defined(BRELLISK_BARCODE_MODULE)
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
#endif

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
    auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = home.path() / c.name;
        fs::create_directories(folder);
        auto copy = folder / "reader";
        fs::copy_file("/proc/self/exe", copy);
        auto module = folder / BRELLISK_BARCODE_MODULE;
        if (c.moduleText)
            std::ofstream(module) << *c.moduleText;

        testsupport::Program program(
            folder, { filter }, { { kReaderCopy, "1" }, { "LD_LIBRARY_PATH", built.string() } }, copy, built);
        EXPECT_EQ(program.waitForExit(), 0) << program.output() << program.error();
        EXPECT_NE(program.output().find("[  PASSED  ] 1 test."), std::string::npos) << program.output();
        EXPECT_EQ(
            occurrences(program.error(), "No bar or QR code can be read: cannot load " + module.string() + ": "), 1u)
            << program.error();
    }
#endif
}
