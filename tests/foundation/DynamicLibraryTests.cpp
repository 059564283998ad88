#include "platform/foundation/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace foundation;

namespace {

// A library loaded late that is missing, or lacks a function, is a failure with its reason, never a crash.
TEST(DynamicLibrary, AMissingLibraryOrFunctionIsSaidByName)
{
    std::string error;
    EXPECT_FALSE(DynamicLibrary::open("libnowhere", { "libbrellisk-nowhere.so.9", "libbrellisk-nowhere.so" }, error));
    EXPECT_EQ(error.rfind("cannot load libnowhere: ", 0), 0u) << error;

    error.clear();
    auto libc = DynamicLibrary::open("libc", { "libbrellisk-nowhere.so.9", "libc.so.6" }, error);
    ASSERT_TRUE(libc) << error;
    decltype(&std::strlen) length { nullptr };
    ASSERT_TRUE(libc->bind(length, "strlen", error)) << error;
    EXPECT_EQ(length("four"), 4u);
    decltype(&std::strlen) absent { nullptr };
    EXPECT_FALSE(libc->bind(absent, "brellisk_no_such_function", error));
    EXPECT_EQ(error, "cannot load libc: it has no brellisk_no_such_function");
}

}
