/*
 * Checks Log's level filter on stderr, the sink that takes every line instead, and the parsing of
 * level names. StderrToFile swaps file descriptor 2 for a temporary file and reads it back, so the
 * formatted stderr output can be compared as text. LogTest writes one line at each of four levels
 * and sets the level back afterwards.
 */
#include "platform/foundation/Log.h"
#include "tests/foundation/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

using foundation::Log::Level;

namespace {

// Sends what the process writes to stderr into a file for the life of the object.
class StderrToFile {
public:
    // stderr is flushed before the swap so buffered output from earlier goes to the real stream,
    // not into the file.
    StderrToFile()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StderrToFile()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        std::fclose(m_file);
    }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

    // Flushing first puts every pending write in the file before it is rewound and read from its
    // start to its end.
    std::string text()
    {
        std::fflush(stderr);
        std::string out;
        std::rewind(m_file);
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            out.append(buffer, n);
        return out;
    }

private:
    int m_saved { -1 };
    std::FILE* m_file { nullptr };
};

class LogTest : public ::testing::Test {
protected:
    // The level is process-wide, so it is set back to Warning lest one test's level leak into the
    // next.
    void TearDown() override { foundation::Log::setLevel(Level::Warning); }

    static void writeOneOfEach()
    {
        foundation::Log::debug("string reply of 58 bytes");
        foundation::Log::info("注册微信成功");
        foundation::Log::warning("no pictures");
        foundation::Log::error("cannot open the database");
    }
};

TEST_F(LogTest, StderrShowsOnlyLinesAtOrAboveTheLevel)
{
    struct Case {
        Level level;
        std::vector<std::string> shown;
        std::vector<std::string> left;
    };
    // Each level shows the lines at or above it, each as "[brellisk] LEVEL message" on a line of
    // its own. The left lists hold text that must appear nowhere in the output.
    const Case cases[] = {
        { Level::Warning, { "WARNING no pictures", "ERROR cannot open the database" },
            { "string reply", "注册微信成功" } },
        { Level::Debug, { "DEBUG string reply of 58 bytes", "INFO 注册微信成功", "WARNING no pictures" }, {} },
        { Level::Info, { "INFO 注册微信成功", "ERROR cannot open the database" }, { "string reply" } },
        { Level::Error, { "ERROR cannot open the database" }, { "string reply", "注册微信成功", "no pictures" } },
    };
    for (auto& c : cases) {
        foundation::Log::setLevel(c.level);
        StderrToFile capture;
        writeOneOfEach();
        auto text = capture.text();
        for (auto& line : c.shown)
            EXPECT_NE(text.find("[brellisk] " + line + "\n"), std::string::npos) << static_cast<int>(c.level) << text;
        for (auto& line : c.left)
            EXPECT_EQ(text.find(line), std::string::npos) << static_cast<int>(c.level) << text;
    }
}

TEST_F(LogTest, ASinkGetsEveryLineWhateverTheLevel)
{
    // Although the level is Error, the sink receives all four lines in order, and stderr gets none
    // of them while the sink is set.
    foundation::Log::setLevel(Level::Error);
    StderrToFile stderrText;
    {
        LogCapture log;
        writeOneOfEach();
        ASSERT_EQ(log.lines().size(), 4u);
        EXPECT_EQ(log.lines()[0].level, Level::Debug);
        EXPECT_EQ(log.lines()[1].message, "注册微信成功");
    }
    EXPECT_EQ(stderrText.text(), "") << "a sink replaces stderr";
}

TEST_F(LogTest, LevelNames)
{
    struct Case {
        const char* name;
        std::optional<Level> level;
    };
    // Names match whole, ignoring case and surrounding spaces. Prefixes, abbreviations, extra
    // letters and empty text give no level.
    const Case cases[] = {
        { "debug", Level::Debug },
        { "INFO", Level::Info },
        { " Warning ", Level::Warning },
        { "error", Level::Error },
        { "warn", std::nullopt },
        { "verbose", std::nullopt },
        { "", std::nullopt },
        { "errors", std::nullopt },
        { "debu", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(foundation::Log::levelNamed(c.name), c.level) << '"' << c.name << '"';
}

}
