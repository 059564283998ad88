#include "platform/foundation/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, WellFormedTextOnly)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    for (auto& c : std::vector<Case> {
             { "", true }, { "plain ascii", true }, { "验证码已发送", true },
             { "\xF0\x9F\x98\x80", true }, // U+1F600, four bytes
             { "\xFF", false }, { "\xC0\xAF", false }, // overlong "/"
             { "\xED\xA0\x80", false }, // a surrogate
             { "\xF4\x90\x80\x80", false }, // above U+10FFFF
             { "\xE9\xAA", false }, // cut short
             { "a\x80z", false }, // a lone continuation byte
         })
        EXPECT_EQ(foundation::isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

}
