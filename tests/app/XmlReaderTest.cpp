/*
 * Checks the XML reply readers in XmlReader. getArrayFromXML turns each element matching a name,
 * or a slash-separated path, into a record of its child elements' names and texts.
 * readArrayFromXML reads the same records but gives no value when the text is no well-formed
 * document, and getStringFromXML reads the root element's text. The table-driven suite pins how
 * records are built. The fixed and random equivalence tests require getArrayFromXML and
 * getArrayFromXMLTree to agree on every reply and path. Further tests require every reader to
 * reject replies that declare a document type or nest deeper than
 * foundation::TextBounds::maxNesting.
 */
#include "app/XmlReader.h"
#include "platform/foundation/TextBounds.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One table row: name labels the case, xml is the reply text or nullopt for none at all, node is
// an element name or a path, and expected lists the records in document order.
struct ListCase {
    const char* name;
    std::optional<std::string> xml;
    std::string node;
    RecordList expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over ListCase, so each value instantiated below runs ReadsRecords once under its
// own name.
class XmlListTest : public testing::TestWithParam<ListCase> { };

TEST_P(XmlListTest, ReadsRecords)
{
    auto& c = GetParam();
    // Absent, empty and malformed replies all give an empty list here, so this form cannot tell
    // them from a document without matches; readArrayFromXML is the form that can.
    EXPECT_EQ(XmlReader::getArrayFromXML(c.xml, c.node), c.expected);
}

// A record maps each child's name to the joined text of its descendants, and blank-only text
// between elements is dropped, so the indented middle reads as xy. Only the first child of a name
// is kept: result stays 1 and the later 2 is lost. Each nested match gives its own record while
// also appearing as a child of the outer one, so goods 1 lists goods as 2. A path a/b matches b
// only as a direct child of an a.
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

// A reply that declares a document type could define entities of its own: it is not read in any form, and is told
// apart from a document without records.
TEST(XmlReaderTest, AReplyDeclaringADocumentTypeIsNotRead)
{
    // The list covers an internal entity, an external entity, an external subset and a bare
    // declaration after an XML declaration, so rejection depends on the declaration being there,
    // not on what it defines.
    for (std::string reply : {
             "<!DOCTYPE r [<!ENTITY e \"boom\">]><r><item><a>&e;</a><b>&amp;</b></item></r>",
             "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r><item><a>&x;</a></item></r>",
             "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r><item><a>1</a></item></r>",
             "<?xml version=\"1.0\"?>\n<!DOCTYPE r><r><item><a>1</a></item></r>",
         }) {
        SCOPED_TRACE(reply);
        // All four forms agree: empty lists from the two list readers, and nullopt from the two
        // forms that can report no document.
        EXPECT_EQ(XmlReader::getArrayFromXML(reply, "item"), RecordList {});
        EXPECT_EQ(XmlReader::getArrayFromXMLTree(reply, "item"), RecordList {});
        EXPECT_EQ(XmlReader::readArrayFromXML(reply, "item"), std::nullopt);
        EXPECT_EQ(XmlReader::getStringFromXML(reply), std::nullopt);
    }
}

// The list form that tells a reply without records from one that is no document.
TEST(XmlReaderTest, ReadArrayTellsNoRecordsFromNoDocument)
{
    // records is the expected record count, or nullopt when the text must be rejected as no
    // document.
    struct Case {
        std::optional<std::string> xml;
        std::optional<size_t> records;
    };
    // An unclosed root, content after the root, plain text, JSON, empty and absent text are no
    // document. A root without matches is a document with zero records, and an empty <item/> still
    // counts as a record.
    for (auto& c : std::vector<Case> {
             { "<r><item><a>1</a></item><item/></r>", 2 },
             { "<r><other/></r>", 0 },
             { "<r/>", 0 },
             { "<r><item><a>&amp;</a></item></r>", 1 },
             { "<r><item><a>1</a></item>", std::nullopt },
             { "<r><item><a>1</a></item></r><extra/>", std::nullopt },
             { "error", std::nullopt },
             { "{\"item\":[]}", std::nullopt },
             { "", std::nullopt },
             { std::nullopt, std::nullopt },
         }) {
        SCOPED_TRACE(c.xml ? *c.xml : "(absent)");
        auto records = XmlReader::readArrayFromXML(c.xml, "item");
        // Presence is compared first, so the size check below only dereferences a value the reader
        // returned.
        ASSERT_EQ(records.has_value(), c.records.has_value());
        if (records) {
            EXPECT_EQ(records->size(), *c.records);
        }
    }
}

TEST(XmlReaderTest, StringIsTheRootText)
{
    struct Case {
        std::optional<std::string> xml;
        std::optional<std::string> expected;
    };
    // The root's text joins all descendant text in order, so the two children give xy. A root
    // whose only content is text keeps that text whole, blanks and line ends included. Text
    // without any element is no document.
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

namespace {

// The list reader reads most replies as the parser goes and leaves the rest to the document tree; the two
// must give the same records for every reply.
TEST(XmlReaderTest, ReadingAsTheParserGoesGivesTheTreesRecords)
{
    // Each reply isolates one way text can be split or normalised: blank-only runs, carriage
    // returns, references that produce blanks, comments, CDATA and instructions inside text, mixed
    // content, xml:space, namespaces, a DTD, nesting, blank runs hundreds of bytes long, multibyte
    // text, CRLF line ends, truncated and trailing content, and attributes.
    const std::vector<std::string> replies {
        "<r><i><a>1</a><b>x y</b><a>2</a></i><i/><i><c/></i></r>",
        "<r><i><a>  </a><b>\n</b><c>\t \n</c></i></r>",
        "<r><i><a>  \rx</a><b>  \r\n</b><c>\r</c></i></r>",
        "<r><i><a>&#32;\rx</a><b>&#32;</b><c> &#32; </c><d>&amp;&lt;&#x4E00;</d></i></r>",
        "<r><i><a> <!-- c --> x</a><b>  <![CDATA[ y ]]></b><c> <?pi z?> </c></i></r>",
        "<r><i><a> <b>x</b> <c>y</c> </a></i></r>",
        "<r xml:space=\"preserve\"><i><a>  <b/></a><c>  </c></i></r>",
        "<r><i xml:space=\"default\"><a>  </a></i></r>",
        "<r xmlns=\"urn:x\"><i><a>1</a></i></r>",
        "<r><i xmlns=\"urn:x\"><a>1</a></i><p:i xmlns:p=\"urn:p\"><a>2</a></p:i><i><p:a xmlns:p=\"urn:p\">3</p:a></i></r>",
        "<!DOCTYPE r [<!ENTITY e \"boom\"><!ELEMENT a (#PCDATA)>]><r><i><a>&e;</a><b>  </b></i></r>",
        "<r><i><a>1</a></i><i><i>2</i></i><x><i><a>3</a></i></x></r>",
        "<houseInfoBeans><houseInfo><address>101</address></houseInfo><x><houseInfo/></x></houseInfoBeans>",
        "<r><houseInfoBeans><houseInfo><infoId>h</infoId></houseInfo></houseInfoBeans></r>",
        "<r><i><a>" + std::string(700, ' ') + "</a><b>" + std::string(350, ' ') + "x" + std::string(350, ' ') + "</b></i></r>",
        "<r><i><a>名字 " + std::string(400, ' ') + "</a></i></r>",
        "<r>\r\n <i>\r\n  <a>1\r\n2</a>\r\n </i>\r\n</r>",
        "<r><i><a>1</a></i>",
        "<r><i><a>1</a></i></r><extra/>",
        "<r><i><a attr=\"v\">1</a></i></r>",
    };
    for (auto& reply : replies) {
        // Several paths match nothing in a given reply, so empty results and two-step paths are
        // compared as well as plain names.
        for (auto* path : { "i", "a", "houseInfo", "houseInfoBeans/houseInfo", "r/i", "x/i" })
            EXPECT_EQ(XmlReader::getArrayFromXML(reply, path), XmlReader::getArrayFromXMLTree(reply, path))
                << path << " in " << reply;
    }
}

}

namespace {

// Random replies made of the pieces that decide how text is read: blanks and line ends around markup,
// references, comments, CDATA, instructions, xml:space, namespaces, nesting, and now and then a reply cut
// short.
class RandomReply {
public:
    // A fixed seed makes every run build the same replies, so any disagreement repeats.
    explicit RandomReply(unsigned seed)
        : m_random(seed)
    {
    }

    std::string make()
    {
        // A reply starts with no declaration, a declaration alone, or one followed by CRLF.
        std::string xml = pick({ "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>\r\n" });
        element(xml, 0);
        // About one reply in twenty is cut to a random length from 0 to its full size, which may
        // split a tag, a reference or a multibyte character.
        if (chance(5))
            xml.resize(m_random() % (xml.size() + 1));
        return xml;
    }

private:
    // Draws a number from 0 to 99, so percent is the chance in a hundred of returning true.
    bool chance(unsigned percent) { return m_random() % 100 < percent; }
    // Chooses an entry by the next random number modulo the list size; the list must not be empty,
    // since its size is the divisor.
    std::string pick(std::initializer_list<const char*> list)
    {
        auto it = list.begin();
        std::advance(it, m_random() % list.size());
        return *it;
    }

    // Appends one element with optional namespace, xml:space and attribute settings, then either
    // closes it empty or fills it with text pieces and child elements.
    void element(std::string& xml, int depth)
    {
        auto name = pick({ "r", "i", "a", "b", "houseInfo", "houseInfoBeans", "x", "p:i" });
        xml += "<" + name;
        // A prefixed name gets its prefix declared on the same element, so the prefix is bound
        // where it is used.
        if (name.rfind("p:", 0) == 0)
            xml += " xmlns:p=\"urn:p\"";
        if (chance(5))
            xml += " xmlns=\"urn:d\"";
        if (chance(5))
            xml += pick({ " xml:space=\"preserve\"", " xml:space=\"default\"" });
        if (chance(10))
            xml += " k=\"v\"";
        // An element at depth 5 always closes empty, so no reply nests more than six elements deep
        // and the recursion ends.
        if (depth > 4 || chance(10)) {
            xml += "/>";
            return;
        }
        xml += ">";
        // Zero to five pieces; each is a child element 35 times in a hundred, otherwise a text
        // fragment.
        int pieces = static_cast<int>(m_random() % 6);
        for (int i = 0; i < pieces; ++i) {
            if (chance(35))
                element(xml, depth + 1);
            else
                xml += pick({ " ", "  ", "\n", "\r", "\r\n", "\t", "x", "名字", " y ", "&amp;", "&#32;", "&#xD;",
                    "<!--c-->", "<![CDATA[ z ]]>", "<?q w?>" });
        }
        xml += "</" + name + ">";
    }

    std::mt19937 m_random;
};

TEST(XmlReaderTest, RandomRepliesReadTheSameWithAndWithoutTheTree)
{
    RandomReply replies(20240917);
    for (int n = 0; n < 4000; ++n) {
        auto reply = replies.make();
        for (auto* path : { "i", "a", "houseInfoBeans/houseInfo", "r/i", "x" }) {
            // ASSERT stops at the first disagreement, so a failure logs one reply and path rather
            // than thousands.
            ASSERT_EQ(XmlReader::getArrayFromXML(reply, path), XmlReader::getArrayFromXMLTree(reply, path))
                << path << " in " << reply;
        }
    }
}

}

namespace {

// `depth` elements, one inside the other, the innermost a "goods" record with an "id".
std::string nestedReply(size_t depth)
{
    // The loops start at 2 because goods and id supply the last two levels: depth 3 wraps goods in
    // one list, and any depth below 3 gives just goods and id.
    std::string text;
    for (size_t i = 2; i < depth; ++i)
        text += i % 2 ? "<list a=\"x>y\" b='/>'>" : "<list><!-- <y> --><?p <z>?>";
    text += "<goods><id>1</id></goods>";
    for (size_t i = 2; i < depth; ++i)
        text += "</list>";
    return text;
}

// No reply nests deeper than the readers' bound: past it a reply is read as no document in every form, not as one
// without records; comments, instructions and attribute values hold no elements.
TEST(XmlReaderTest, AReplyNestedPastTheBoundReadsAsNoDocument)
{
    struct Case {
        size_t depth;
        bool read;
    };
    // The cases straddle the bound: maxNesting still reads, one level more does not, and 200000
    // checks that a very deep reply is turned away as well.
    for (auto c : { Case { 3, true }, Case { foundation::TextBounds::maxNesting, true },
             Case { foundation::TextBounds::maxNesting + 1, false }, Case { 200000, false } }) {
        SCOPED_TRACE(c.depth);
        auto reply = nestedReply(c.depth);
        // The limit 1 << 20 (1048576) is above every case's depth, so xmlNesting reports the true
        // depth and confirms the reply was built as asked before the readers are judged.
        EXPECT_EQ(foundation::TextBounds::xmlNesting(reply, 1 << 20), c.depth);
        EXPECT_EQ(XmlReader::getArrayFromXML(reply, "goods").size(), c.read ? 1u : 0u);
        EXPECT_EQ(XmlReader::getArrayFromXMLTree(reply, "goods").size(), c.read ? 1u : 0u);
        EXPECT_EQ(XmlReader::getStringFromXML(reply).has_value(), c.read);
    }
}

}
