/*
 * Checks the foundation Crypto helpers against known vectors and ranges: base64 encoding and
 * strict decoding, MD5 and SHA-1 digests, version-four UUIDs, secure random bytes and integers,
 * and the seeded Random generator. Each test calls static functions and compares their results
 * with fixed expectations. Only the last test touches shared state, the process-wide
 * Random::shared() instance, which it reseeds.
 */
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <set>

using namespace foundation;

namespace {

TEST(Crypto, Base64FollowsRfc4648)
{
    const std::pair<std::string, std::string> vectors[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\0\xFF\xFE", 3), "AP/+" },
    };
    for (auto& [bytes, text] : vectors) {
        EXPECT_EQ(Crypto::base64Encode(bytes), text);
        // The output starts as "stale", so the equality check shows that decoding replaces its
        // contents rather than appending to them.
        std::string decoded = "stale";
        EXPECT_TRUE(Crypto::base64Decode(text, decoded)) << text;
        EXPECT_EQ(decoded, bytes);
    }

    std::string longInput(200, 'x');
    std::string encoded = Crypto::base64Encode(longInput);
    // 200 bytes are 66 full groups of three plus two left over, so 67 groups of four characters
    // give 268, and no line breaks are added however long the text.
    EXPECT_EQ(encoded.size(), 268u);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

TEST(Crypto, Base64RejectsTextThatIsNotBase64)
{
    // Each string breaks the strict form: a length that is not a multiple of four, whitespace, a
    // character outside the alphabet, padding before data, too much padding, or two padded blocks
    // joined.
    for (std::string bad : { "Zg=", "Zg", "Zm9v\n", "Zm 9v", "Zm9*", "Zg=a", "Z===", "====", "=Zm9", "Zg==Zg==" }) {
        std::string out;
        EXPECT_FALSE(Crypto::base64Decode(bad, out)) << bad;
    }
    std::string out;
    // The zero byte lies inside the eight given bytes, so decoding must read the whole view rather
    // than stop at a terminator.
    EXPECT_FALSE(Crypto::base64Decode(std::string_view("Zm9v\0AAA", 8), out));
}

TEST(Crypto, Md5AndSha1OfKnownVectors)
{
    const std::pair<std::string, std::string> md5[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6" },
    };
    for (auto& [input, digest] : md5)
        EXPECT_EQ(Crypto::md5Hex(input), digest);

    std::string sha1 = Crypto::sha1Raw("abc");
    ASSERT_EQ(sha1.size(), 20u);
    std::string hex;
    for (unsigned char byte : sha1)
        hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    EXPECT_EQ(hex, "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Crypto, UuidIsRandomVersionFourInUpperCase)
{
    // The fixed 4 marks version four, and 8 to B opens the fourth group for the variant bits;
    // letters must be upper case.
    std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::string first = Crypto::uuidString();
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_NE(Crypto::uuidString(), first);

    EXPECT_EQ(Crypto::secureRandomBytes(32).size(), 32u);
    EXPECT_NE(Crypto::secureRandomBytes(32), Crypto::secureRandomBytes(32));
    EXPECT_TRUE(Crypto::secureRandomBytes(0).empty());
}

TEST(Crypto, SecureRandomIntegersCoverTheirInclusiveRange)
{
    struct Case {
        int64_t low;
        int64_t high;
    };
    const Case cases[] {
        { 1, 3 },
        { -2, 2 },
        { 1000, 10000 },
        { INT64_MIN, INT64_MAX },
        { INT64_MAX - 1, INT64_MAX },
    };
    for (const auto& c : cases) {
        std::set<int64_t> seen;
        for (int i = 0; i < 300; ++i) {
            int64_t value = Crypto::secureRandomInteger(c.low, c.high);
            ASSERT_GE(value, c.low);
            ASSERT_LE(value, c.high);
            seen.insert(value);
        }
        // Small ranges show every value; wide ones hardly repeat.
        uint64_t span = static_cast<uint64_t>(c.high) - static_cast<uint64_t>(c.low);
        if (span < 10) {
            EXPECT_EQ(seen.size(), span + 1) << c.low << ".." << c.high;
        }
        if (span > 1000000) {
            EXPECT_GT(seen.size(), 290u) << c.low << ".." << c.high;
        }
    }
    EXPECT_EQ(Crypto::secureRandomInteger(5, 5), 5);
    // When low is above high, the low bound comes back, so (7, 3) yields 7.
    EXPECT_EQ(Crypto::secureRandomInteger(7, 3), 7);
}

TEST(Random, SeededDrawsRepeatAndStayWithinInclusiveBounds)
{
    auto& random = Random::shared();
    random.seed(7);
    std::vector<int64_t> first;
    for (int i = 0; i < 200; ++i)
        first.push_back(random.uniform(1, 3));
    // Reseeding with 7 must replay the same 200 draws in order.
    random.seed(7);
    for (int64_t value : first)
        EXPECT_EQ(random.uniform(1, 3), value);

    EXPECT_EQ(*std::min_element(first.begin(), first.end()), 1);
    EXPECT_EQ(*std::max_element(first.begin(), first.end()), 3);
    EXPECT_EQ(random.uniform(5, 5), 5);
}

}
