#include "platform/foundation/TextBounds.h"

#include <gtest/gtest.h>

#include <string>

using namespace foundation;

namespace {

// What counts as nesting: brackets and elements, never what stands in a text, a comment or an attribute value.
TEST(TextBoundsTest, NestingCountsOnlyStructure)
{
    struct Case {
        std::string text;
        size_t json;
        size_t xml;
    };
    const Case cases[] = {
        { "", 0, 0 },
        { "1", 0, 0 },
        { "{\"a\": [1, {\"b\": []}]}", 4, 0 },
        { "[\"[[[\", \"\\\"[[\", {}]", 2, 0 },
        { "[[[", 3, 0 },
        { "]]][", 1, 0 },
        { "<a><b/><c><d>x</d></c></a>", 0, 3 },
        // The JSON count of an XML text sees only brackets: those of a CDATA section close again.
        { "<?xml version=\"1.0\"?><!DOCTYPE a><a><!-- <b><c> --><![CDATA[<d><e>]]></a>", 2, 1 },
        { "<a x=\"<b>\" y='<c>'><d/></a>", 0, 2 },
        { "<a><b></b><b></b></a><a/>", 0, 2 },
        { "<a>[[</a>", 2, 1 },
        { "<a", 0, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextBounds::jsonNesting(c.text), c.json);
        EXPECT_EQ(TextBounds::xmlNesting(c.text), c.xml);
    }
}

// The count stops one past the limit, so that a text nested millions deep costs no more than its first levels.
TEST(TextBoundsTest, TheCountStopsPastTheLimit)
{
    std::string lists(1 << 20, '[');
    EXPECT_EQ(TextBounds::jsonNesting(lists), TextBounds::maxNesting + 1);
    EXPECT_FALSE(TextBounds::jsonWithinNesting(lists));
    EXPECT_TRUE(TextBounds::jsonWithinNesting(lists.substr(0, TextBounds::maxNesting)));
    EXPECT_FALSE(TextBounds::jsonWithinNesting(lists.substr(0, 3), 2));
}

}
