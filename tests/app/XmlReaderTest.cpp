#include "app/XmlReader.h"

#include <gtest/gtest.h>

namespace {

struct ListCase {
    const char* name;
    std::optional<std::string> xml;
    std::string node;
    RecordList expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class XmlListTest : public testing::TestWithParam<ListCase> { };

TEST_P(XmlListTest, ReadsRecords)
{
    auto& c = GetParam();
    EXPECT_EQ(XmlReader::getArrayFromXML(c.xml, c.node), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, XmlListTest,
    testing::Values(
        ListCase { "FirstChildOfANameWins",
            "<root><list><result>1</result><orderId>7</orderId><result>2</result><errorMsg/></list></root>", "list",
            { { { "result", "1" }, { "orderId", "7" }, { "errorMsg", "" } } } },
        ListCase { "OuterReadsMiddleAsAllItsText",
            "<r><outer>\n  <middle>\n    <a>x</a>\n    <b>y</b>\n  </middle>\n</outer></r>", "outer",
            { { { "middle", "xy" } } } },
        ListCase { "MiddleReadsEachInnerChild",
            "<r><outer><middle><a>x</a><b>y</b></middle></outer></r>", "middle",
            { { { "a", "x" }, { "b", "y" } } } },
        ListCase { "EveryDepthInDocumentOrderNestedToo",
            "<r><goods><id>1</id><goods><id>2</id></goods></goods><x><goods><id>3</id></goods></x></r>", "goods",
            { { { "id", "1" }, { "goods", "2" } }, { { "id", "2" } }, { { "id", "3" } } } },
        ListCase { "PathSelectsOnlyDirectChildrenOfTheNameBefore",
            "<r><houseInfoBeans><houseInfo><id>1</id></houseInfo></houseInfoBeans><houseInfo><id>2</id></houseInfo>"
            "<houseInfoBeans><x><houseInfo><id>3</id></houseInfo></x></houseInfoBeans></r>",
            "houseInfoBeans/houseInfo", { { { "id", "1" } } } },
        ListCase { "AttributesAndDirectTextAreNotRead",
            "<r><item kind=\"a\">loose<name lang=\"zh\">名字</name><!-- note --><![CDATA[cd]]></item></r>", "item",
            { { { "name", "名字" } } } },
        ListCase { "CDataInsideAChildCounts", "<r><item><note><![CDATA[a<b]]></note></item></r>", "item",
            { { { "note", "a<b" } } } },
        ListCase { "NoMatchingElement", "<r><other/></r>", "goods", {} },
        ListCase { "EmptyText", "", "goods", {} }, ListCase { "AbsentText", std::nullopt, "goods", {} },
        ListCase { "NotXML", "无法连接 <b", "goods", {} },
        ListCase { "HtmlErrorPage", "<html><body><h1>500</h1></body>", "goods", {} }),
    [](auto& info) { return info.param.name; });

TEST(XmlReaderTest, EntitiesOfTheReplyAreNotSubstituted)
{
    auto internal = XmlReader::getArrayFromXML(
        "<!DOCTYPE r [<!ENTITY e \"boom\">]><r><item><a>&e;</a><b>&amp;</b></item></r>", "item");
    ASSERT_EQ(internal.size(), 1u);
    EXPECT_EQ(internal[0].at("a"), "");
    EXPECT_EQ(internal[0].at("b"), "&");

    auto external = XmlReader::getArrayFromXML(
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r><item><a>&x;</a></item></r>", "item");
    ASSERT_EQ(external.size(), 1u);
    EXPECT_EQ(external[0].at("a"), "");
}

TEST(XmlReaderTest, StringIsTheRootText)
{
    struct Case {
        std::optional<std::string> xml;
        std::optional<std::string> expected;
    };
    for (auto& c : std::vector<Case> {
             { "<string>1</string>", "1" },
             { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<result>\n 0 \n</result>", "\n 0 \n" },
             { "<r><a>x</a><b>y</b></r>", "xy" },
             { "<r/>", "" },
             { "1", std::nullopt },
             { "", std::nullopt },
             { std::nullopt, std::nullopt },
         })
        EXPECT_EQ(XmlReader::getStringFromXML(c.xml), c.expected) << (c.xml ? *c.xml : "(absent)");
}

}
