/*
 * Tests the favourites endpoint installed through OperatorServices over a seed file written in
 * SetUp: listing by user and kind, refusal of unknown users, escaping, and favourites added at run
 * time. The ask helper parses the reply with libxml2 itself. It collects, in order, the goodsId of
 * each result element directly under the root, and all child texts of the first one, so escaping
 * is judged by a real XML parser.
 */
#include "server/FavouritesService.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <libxml/parser.h>

#include <map>
#include <string>
#include <vector>

namespace {

using operatorstub::FavouritesService;

const std::string kPath = "/kvtapp/rest/goodsModuleInfo/getFavoritesByType";

// The module installed as the demo program installs it, seeded from a small favourites file.
class FavouritesServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // User 1001 has two favourites of kind 7, one of kind 3 and one of kind 9; 1002 is known
        // but has none; the &amp; in a name checks that the text reaches the reply unescaped and
        // escaped again.
        writeFile(dataDir / "seed/favourites.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<favourites>
  <owner>
    <userId>1001</userId>
    <favorite><type>7</type><goodsId>G1</goodsId><goodsName>大米 &amp; 小米</goodsName>
      <picUrl>goods/rice.jpg</picUrl><salePrice>39.90</salePrice></favorite>
    <favorite><type>3</type><goodsId>G2</goodsId><goodsName>牛奶</goodsName>
      <picUrl>goods/milk.jpg</picUrl><salePrice>12.5</salePrice></favorite>
    <favorite><type>7</type><goodsId>G3</goodsId><goodsName>清洁</goodsName>
      <picUrl>goods/cleaning.jpg</picUrl><salePrice>8</salePrice></favorite>
    <favorite><type>9</type><goodsId>X</goodsId><goodsName>unknown kind</goodsName></favorite>
  </owner>
  <owner><userId>1002</userId></owner>
</favourites>
)");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        OperatorTest::SetUp();
    }

    // goodsId of each "result" element, and the texts of the first.
    struct Answer {
        int status { 0 };
        std::vector<std::string> ids;
        std::map<std::string, std::string> first;
    };

    // Status stays 0 when no reply came, and the lists stay empty when the body is not XML.
    Answer ask(const std::string& query)
    {
        Answer answer;
        auto result = client->Get(kPath + "?" + query);
        if (!result)
            return answer;
        answer.status = result->status;
        auto* document = xmlReadMemory(result->body.data(), static_cast<int>(result->body.size()), nullptr, "UTF-8",
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!document)
            return answer;
        // Only elements named result directly under the root are read; text and other elements are
        // skipped.
        for (auto* node = xmlDocGetRootElement(document)->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<const char*>(node->name)) != "result")
                continue;
            std::map<std::string, std::string> fields;
            for (auto* child = node->children; child; child = child->next) {
                if (child->type != XML_ELEMENT_NODE)
                    continue;
                // xmlNodeGetContent returns a copy that the caller frees with xmlFree.
                auto* text = xmlNodeGetContent(child);
                fields[reinterpret_cast<const char*>(child->name)] = reinterpret_cast<const char*>(text);
                xmlFree(text);
            }
            // A result without goodsId adds an empty id, since operator[] inserts one.
            answer.ids.push_back(fields["goodsId"]);
            if (answer.ids.size() == 1)
                answer.first = fields;
        }
        xmlFreeDoc(document);
        return answer;
    }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

TEST_F(FavouritesServiceTest, ListsOneKindOfAKnownResidentAndRefusesStrangers)
{
    struct Case {
        const char* query;
        int status;
        std::vector<std::string> ids;
    };
    // Kind 9 is stored but never listed, a missing type lists nothing, a known user with no
    // favourites gets an empty 200, and an unknown, missing or empty userId gets 403.
    const Case cases[] = {
        { "userId=1001&type=7", 200, { "G1", "G3" } },
        { "userId=1001&type=3", 200, { "G2" } },
        { "userId=1001&type=4", 200, {} },
        { "userId=1001&type=9", 200, {} },
        { "userId=1001", 200, {} },
        { "userId=1002&type=7", 200, {} },
        { "userId=1003&type=7", 403, {} },
        { "type=7", 403, {} },
        { "userId=&type=7", 403, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto answer = ask(c.query);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.ids, c.ids);
    }
}

TEST_F(FavouritesServiceTest, RecordsCarryTheFieldsTheAppReadsEscaped)
{
    auto answer = ask("userId=1001&type=7");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.first, (std::map<std::string, std::string> { { "goodsId", "G1" }, { "goodsName", "大米 & 小米" },
                                { "picUrl", "goods/rice.jpg" }, { "salePrice", "39.90" } }));

    auto& module = services->module<FavouritesService>();
    // A favourite added at run time is listed at once, and its name with angle brackets comes back
    // as written after parsing.
    module.addFavourite("1002", { "4", "T1", "<团购>", "a.jpg", "1" });
    answer = ask("userId=1002&type=4");
    EXPECT_EQ(answer.ids, std::vector<std::string> { "T1" });
    EXPECT_EQ(answer.first["goodsName"], "<团购>");
}

}
