/*
 * Checks net's form encoding and decoding, percent decoding and header-line parsing as plain
 * functions, each against a table of inputs and expected outputs.
 */
#include "platform/net/Http.h"

#include <gtest/gtest.h>

namespace {

using net::Fields;

TEST(Http, FormEncodingRoundTrips)
{
    struct Case {
        Fields fields;
        std::string encoded;
    };
    // The encoder leaves letters, digits and '-', '.', '_', '~' as they are, escapes everything
    // else in upper-case hex, writes a space as %20 and keeps field order, so 'b' stays before
    // 'a'. Each case is also decoded back to its fields.
    const Case cases[] = {
        { { { "b", "2" }, { "a", "1" } }, "b=2&a=1" },
        { { { "q", "a&b=c" } }, "q=a%26b%3Dc" },
        { { { "sum", "1+1" } }, "sum=1%2B1" },
        { { { "name", "a b" } }, "name=a%20b" },
        { { { "名", "一号楼" } }, "%E5%90%8D=%E4%B8%80%E5%8F%B7%E6%A5%BC" },
        { { { "empty", "" }, { "k", "v" } }, "empty=&k=v" },
        { { { "Az09-._~", "%/?#" } }, "Az09-._~=%25%2F%3F%23" },
        { {}, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(net::formEncode(c.fields), c.encoded);
        EXPECT_EQ(net::formDecode(c.encoded), c.fields);
    }
}

TEST(Http, FormDecodingReadsWhatOthersSend)
{
    struct Case {
        std::string text;
        Fields fields;
    };
    // '+' reads as a space, a pair without '=' has an empty value, only the first '=' splits,
    // lower-case hex is accepted, a broken escape stays as written, empty pairs are skipped and an
    // empty name is kept.
    const Case cases[] = {
        { "a+b=c+d", { { "a b", "c d" } } },
        { "flag&x=1", { { "flag", "" }, { "x", "1" } } },
        { "a=b=c", { { "a", "b=c" } } },
        { "x=%e4%b8%80%41", { { "x", "一A" } } },
        { "bad=%zz%4", { { "bad", "%zz%4" } } },
        { "a=1&&b=2&", { { "a", "1" }, { "b", "2" } } },
        { "=v", { { "", "v" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(net::formDecode(c.text), c.fields);
    }
}

TEST(Http, PercentDecodeReadsPlusAsSpaceOnlyWhenAsked)
{
    // '%2B' always becomes '+', whichever way '+' is read; a lone '%' at the end stays.
    EXPECT_EQ(net::percentDecode("a+b%2B", true), "a b+");
    EXPECT_EQ(net::percentDecode("a+b%2B", false), "a+b+");
    EXPECT_EQ(net::percentDecode("100%", false), "100%");
}

TEST(Http, HeaderLinesKeepTheLastRepliesTrimmedPairs)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Fields headers;
    };
    // The interim case shows that a status line starts the headers over: X-A is gone after the
    // 302. Names and values are trimmed of blanks and tabs, only the first colon splits, and a
    // line with no name or no colon, such as the blank line ending a reply, adds nothing.
    const Case cases[] = {
        { "a reply", { "HTTP/1.1 200 OK\r\n", "Content-Type: text/xml\r\n", "\r\n" },
            { { "Content-Type", "text/xml" } } },
        { "an interim reply first",
            { "HTTP/1.1 100 Continue\r\n", "X-A: 1\r\n", "\r\n", "HTTP/1.1 302 Found\r\n", "Location: /b\r\n" },
            { { "Location", "/b" } } },
        { "blanks around names and values", { " X-B :\t two words \r\n" }, { { "X-B", "two words" } } },
        { "a colon in the value", { "Location: http://h:1/\r\n" }, { { "Location", "http://h:1/" } } },
        { "an empty value", { "X-Empty:\r\n" }, { { "X-Empty", "" } } },
        { "no name, no colon", { " : v\r\n", "no colon\r\n", "\r\n" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fields headers;
        for (auto& line : c.lines)
            net::readHeaderLine(line, headers);
        EXPECT_EQ(headers, c.headers);
    }
}

}
