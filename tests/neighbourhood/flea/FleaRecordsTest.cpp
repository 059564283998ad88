/*
 * Unit tests for the flea-market record models, text helpers and paging, without a screen or a
 * server. XML parsed by getArrayFromXML gives one Record map per named element, and the list and
 * detail models fill their fields from it through initWithDictionary. FleaMarketText counts and
 * cuts text in UTF-16 units, splits and filters picture lists, and builds tel URLs.
 * FleaMarketPaging hands out page requests, and later replies are accepted or refused by comparing
 * them with the latest request it issued.
 */
#include "app/RequestRoad.h"
#include "neighbourhood/flea/FleaCommodityDetailModel.h"
#include "neighbourhood/flea/FleaCommodityListModel.h"
#include "neighbourhood/flea/FleaMarketPaging.h"
#include "neighbourhood/flea/FleaMarketText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(FleaRecords, ListRowsTakeEveryElementUnchangedAndLeaveMissingOnesAbsent)
{
    // Two trading elements: the first has every list field plus an element the model does not
    // know, the second only an id and a title.
    auto records = RequestRoad::getArrayFromXML(R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <trading><stId>st-1</stId><stNo>ST000001</stNo><title> 自行车 </title><price>260.00</price>
    <positionName>杭州市</positionName><createTime>2026-11-20 09:30:00</createTime>
    <picture>http://h/files/a.jpg,http://h/files/b.jpg</picture><hasNext>1</hasNext><extra>x</extra></trading>
  <trading><stId>st-2</stId><title>书桌</title></trading>
</root>)",
        "trading");
    ASSERT_EQ(records.size(), 2u);
    FleaCommodityListModel full;
    full.initWithDictionary(records[0]);
    EXPECT_EQ(full.stId, "st-1");
    EXPECT_EQ(full.stNo, "ST000001");
    EXPECT_EQ(full.title, " 自行车 ") << "nothing is trimmed";
    EXPECT_EQ(full.price, "260.00");
    EXPECT_EQ(full.positionName, "杭州市");
    EXPECT_EQ(full.createTime, "2026-11-20 09:30:00");
    EXPECT_EQ(full.picture, "http://h/files/a.jpg,http://h/files/b.jpg");
    EXPECT_EQ(full.hasNext, "1");

    FleaCommodityListModel bare;
    bare.initWithDictionary(records[1]);
    EXPECT_EQ(bare.title, "书桌");
    // Elements missing from the record leave the optional fields unset, which tests false; this
    // differs from a present but empty value.
    EXPECT_FALSE(bare.picture) << "a row without pictures shows the placeholder";
    EXPECT_FALSE(bare.price);
}

TEST(FleaRecords, TheDetailReadsItsDescriptionFromDescriptionNotDesc)
{
    // The reply carries both "description" and "desc", so the test can show which one the model
    // reads.
    Record reply { { "stNo", "ST1" }, { "title", "书桌" }, { "price", "180.00" }, { "degree", "八成新" },
        { "person", "王芳" }, { "phone", "13700137000" }, { "positionName", "阳光花园" }, { "cityId", "330100" },
        { "createTime", "2026-11-28 18:05:00" }, { "description", "自提" }, { "desc", "not read" },
        { "classifyName", "家具" }, { "gcId", "511" }, { "picture", "" }, { "state", "1" } };
    FleaCommodityDetailModel detail;
    detail.initWithDictionary(reply);
    EXPECT_EQ(detail.desc, "自提");
    EXPECT_EQ(detail.degree, "八成新");
    EXPECT_EQ(detail.person, "王芳");
    EXPECT_EQ(detail.phone, "13700137000");
    EXPECT_EQ(detail.cityId, "330100");
    EXPECT_EQ(detail.classifyName, "家具");
    EXPECT_EQ(detail.gcId, "511");
    EXPECT_EQ(detail.picture, "") << "present but empty is not absent";
    EXPECT_EQ(detail.state, "1");

    FleaCommodityDetailModel withoutDescription;
    // With only "desc" present, desc stays unset.
    withoutDescription.initWithDictionary({ { "desc", "only the wrong name" } });
    EXPECT_FALSE(withoutDescription.desc);
}

TEST(FleaMarketText, LimitsCountUtf16UnitsAndCutBetweenWholeCharacters)
{
    // Each case gives the input, its expected UTF-16 length, the cut limit and the expected cut
    // text.
    struct Case {
        std::string text;
        size_t units;
        size_t max;
        std::string cut;
    };
    const std::string thumbsUp = "\xF0\x9F\x91\x8D"; // two UTF-16 units
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // 8 units
    const std::string eAcute = "e\xCC\x81"; // e and a combining accent: 2 units, one character
    // "12345678"+thumbsUp is 8+2 = 10 units and fits whole, while "123456789"+thumbsUp is 11 and
    // the pair is dropped rather than halved. The family sequence, 5+8 = 13, goes as a whole;
    // eAcute makes 11 units, and since the letter cannot stay without its accent, both go.
    const Case cases[] {
        { "", 0, 10, "" },
        { "0123456789", 10, 10, "0123456789" },
        { "0123456789A", 11, 10, "0123456789" },
        { "九成新自行车九成新自行车", 12, 10, "九成新自行车九成新自" },
        { "123456789" + thumbsUp, 11, 10, "123456789" },
        { "12345678" + thumbsUp, 10, 10, "12345678" + thumbsUp },
        { "12345" + family, 13, 10, "12345" },
        { "123456789" + eAcute, 11, 10, "123456789" },
    };
    for (auto& c : cases) {
        EXPECT_EQ(FleaMarketText::utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(FleaMarketText::cutToUtf16Units(c.text, c.max), c.cut) << c.text;
    }
}

TEST(FleaMarketText, PicturesAndDialling)
{
    // Empty pieces, including the one after a trailing comma, are dropped; an empty input gives no
    // entries.
    EXPECT_EQ(FleaMarketText::pictureEntries("a.jpg,,http://h/b.jpg,"), (Strings { "a.jpg", "http://h/b.jpg" }));
    EXPECT_EQ(FleaMarketText::pictureEntries(""), Strings {});
    // pictureAddresses keeps only absolute http and https entries; file and javascript schemes and
    // bare names are left out.
    EXPECT_EQ(FleaMarketText::pictureAddresses("http://h/a.jpg,file:///etc/passwd,javascript:x,https://h/b.jpg,c.jpg"),
        (Strings { "http://h/a.jpg", "https://h/b.jpg" }));

    const std::pair<std::string, std::string> dialling[] {
        { "13700137000", "tel://13700137000" },
        { "+86 137-0013-7000", "tel://+86 137-0013-7000" },
        { "", "" },
        { "   ", "" },
        { "137;rm", "" },
        { "137\n000", "" },
        { "123@evil", "" },
    };
    for (auto& [phone, url] : dialling)
        EXPECT_EQ(FleaMarketText::telURL(phone), url) << phone;
}

// Builds count rows whose stId is prefix plus index, e.g. rows(3, "old") gives old0, old1, old2.
std::vector<std::shared_ptr<FleaCommodityListModel>> rows(int count, const std::string& prefix = "r")
{
    std::vector<std::shared_ptr<FleaCommodityListModel>> made;
    for (int i = 0; i < count; ++i) {
        auto row = std::make_shared<FleaCommodityListModel>();
        row->stId = prefix + std::to_string(i);
        made.push_back(row);
    }
    return made;
}

TEST(FleaMarketPaging, AsksForANextPageOnlyWhenEveryPageCameBackFull)
{
    FleaMarketPaging paging;
    EXPECT_FALSE(paging.nextPage()) << "nothing loaded yet";
    // firstPage takes the filters as {title, gcId} and returns the request for page 1.
    auto first = paging.firstPage({ "车", "521" });
    EXPECT_EQ(first.page, 1);
    // apply returns true when the reply is accepted. A page of 10 rows counts as full, which is
    // the only case in which nextPage offers a request.
    ASSERT_TRUE(paging.apply(first, rows(10)));
    auto second = paging.nextPage();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page, 2);
    EXPECT_EQ(second->filters.title, "车") << "later pages keep the filters of the first";
    EXPECT_EQ(second->filters.gcId, "521");
    EXPECT_FALSE(paging.noMoreData());

    // An empty next page leaves the rows and ends paging.
    ASSERT_TRUE(paging.apply(*second, {}));
    EXPECT_EQ(paging.rows().size(), 10u);
    EXPECT_EQ(paging.pageNum(), 2);
    EXPECT_TRUE(paging.noMoreData());
    EXPECT_FALSE(paging.nextPage());

    // A short first page ends paging at once; deleting a row from a full page does too.
    auto again = paging.firstPage({});
    // Three rows are fewer than a full page, so paging ends straight away.
    ASSERT_TRUE(paging.apply(again, rows(3)));
    EXPECT_TRUE(paging.noMoreData());
    auto full = paging.firstPage({});
    ASSERT_TRUE(paging.apply(full, rows(10)));
    // After removing index 4 only indices 0 to 8 remain, so removing index 9 fails; nine rows are
    // no longer a full page, and nextPage offers nothing.
    EXPECT_TRUE(paging.removeAt(4));
    EXPECT_FALSE(paging.removeAt(9));
    EXPECT_EQ(paging.rows().size(), 9u);
    EXPECT_FALSE(paging.nextPage());
}

TEST(FleaMarketPaging, RepliesToOlderRequestsAreDropped)
{
    FleaMarketPaging paging;
    // nullopt leaves the category filter unset.
    auto first = paging.firstPage({ "old", std::nullopt });
    ASSERT_TRUE(paging.apply(first, rows(10, "old")));
    auto slowSecondPage = paging.nextPage();
    ASSERT_TRUE(slowSecondPage);

    // A refresh with another search goes out before the old second page answers.
    auto search = paging.firstPage({ "new", std::nullopt });
    // A copy of the first request, now superseded by the new search.
    auto slowFirstPage = first;
    // Both replies belong to requests issued before the search, so both are refused and the rows
    // stay as they were.
    EXPECT_FALSE(paging.apply(*slowSecondPage, rows(10, "stale")));
    EXPECT_FALSE(paging.apply(slowFirstPage, rows(2, "stale")));
    EXPECT_EQ(paging.rows().front()->stId, "old0") << "nothing stale was applied";
    ASSERT_TRUE(paging.apply(search, rows(10, "new")));
    EXPECT_EQ(paging.rows().size(), 10u);
    EXPECT_EQ(paging.rows().front()->stId, "new0");

    // The same page answered twice is appended once.
    auto next = paging.nextPage();
    ASSERT_TRUE(next);
    ASSERT_TRUE(paging.apply(*next, rows(10, "p2-")));
    // A second reply to the same request is refused, so the list holds 20 rows, not 30.
    EXPECT_FALSE(paging.apply(*next, rows(10, "p2again-")));
    EXPECT_EQ(paging.rows().size(), 20u);
}

}
