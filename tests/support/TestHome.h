#pragma once

#include <filesystem>

namespace testsupport {

// A fresh app home for one test: a temporary folder set as foundation::AppHome, the clock back on the
// system clock, an empty main run loop and no settings. Everything is undone when it goes out of scope.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}
