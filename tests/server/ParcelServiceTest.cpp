/*
 * Tests the parcel module over a seed built in SetUp from express(): resident 1001 has twelve
 * parcels of type 0 and three of type 1, and resident 1002 has one. The module is built over the
 * data folder, the base fixture is set up, and then the module is installed. list() asks the list
 * path and parses each express element into a record. Tests cover paging and filtering, tracking
 * steps, pickup codes served as QR pictures at /pmw/<code> (including codes added through
 * setParcels), and HTML escaping on the query page.
 */
#include "app/RequestRoad.h"
#include "platform/media/QRCode.h"
#include "platform/ui/Image.h"
#include "server/ParcelService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using operatorstub::ParcelService;

// Each call makes one express element with id E<n> and waybill SF<n>, plus two track steps in
// order: the first with a submitDate, the second with an updateTime and an escaped &amp; that the
// parsed record holds as a plain &.
std::string express(int n, const std::string& type, const std::string& state, const std::string& qrcode = "")
{
    auto id = std::to_string(n);
    return "<express><expressId>E" + id + "</expressId><type>" + type + "</type><stateId>" + state
        + "</stateId><expressName>顺丰</expressName><expressNo>SF" + id + "</expressNo><qrcode>" + qrcode
        + "</qrcode><createDate>2026-12-01 10:00:00</createDate>"
          "<track><trackDesc>已发出</trackDesc><submitDate>2026-12-01 08:00:00</submitDate></track>"
          "<track><trackDesc>已到达&amp;待取</trackDesc><updateTime>2026-12-01 09:00:00</updateTime></track>"
          "</express>";
}

// The parcel module over a seed of one resident with twelve parcels to receive and three sent.
class ParcelServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        std::string parcels;
        // Only E1 is in state 1 and has a pickup code; E2 to E12 are in state 3 with an empty
        // qrcode.
        for (int n = 1; n <= 12; ++n)
            parcels += express(n, "0", n == 1 ? "1" : "3", n == 1 ? "PMW0001" : "");
        // E13 to E15 are type 1 in state 2, so the type=1 list holds exactly three.
        for (int n = 13; n <= 15; ++n)
            parcels += express(n, "1", "2");
        writeFile(dataDir / "seed" / "parcels.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><parcels><owner><userId>1001</userId>" + parcels
                + "</owner><owner><userId>1002</userId>" + express(99, "0", "1", "PMW0099") + "</owner></parcels>");
        parcelService = std::make_unique<ParcelService>(dataDir);
        OperatorTest::SetUp();
        parcelService->install(server);
    }

    RecordList list(const std::string& query)
    {
        auto reply = client->Get(std::string("/") + ParcelService::kListPath + "?" + query);
        EXPECT_TRUE(reply && reply->status == 200);
        // A missing reply gives an empty list, after the EXPECT above has already failed.
        return reply ? RequestRoad::getArrayFromXML(reply->body, "express") : RecordList {};
    }

    std::unique_ptr<ParcelService> parcelService;
};

TEST_F(ParcelServiceTest, ListsPageByOwnerAndList)
{
    struct Case {
        std::string query;
        size_t count;
        std::string firstId;
    };
    // Twelve type-0 parcels in pages of ten: page 1 starts at E1 with 10, page 2 starts at E11
    // with the remaining 2, and page 3 is empty. Without pageNum and perSize the reply matches
    // page 1 of 10. An unknown user, a missing userId, type 2, page 0, a non-numeric page or a
    // negative size each give no records.
    const Case cases[] {
        { "userId=1001&type=0&pageNum=1&perSize=10", 10, "E1" },
        { "userId=1001&type=0&pageNum=2&perSize=10", 2, "E11" },
        { "userId=1001&type=0&pageNum=3&perSize=10", 0, "" },
        { "userId=1001&type=1&pageNum=1&perSize=10", 3, "E13" },
        { "userId=1001&type=0", 10, "E1" },
        { "userId=1002&type=0&pageNum=1&perSize=10", 1, "E99" },
        { "userId=1003&type=0&pageNum=1&perSize=10", 0, "" },
        { "type=0&pageNum=1&perSize=10", 0, "" },
        { "userId=1001&type=2&pageNum=1&perSize=10", 0, "" },
        { "userId=1001&type=0&pageNum=0&perSize=10", 0, "" },
        { "userId=1001&type=0&pageNum=x&perSize=10", 0, "" },
        { "userId=1001&type=0&pageNum=1&perSize=-5", 0, "" },
    };
    for (auto& c : cases) {
        auto records = list(c.query);
        EXPECT_EQ(records.size(), c.count) << c.query;
        if (!records.empty()) {
            EXPECT_EQ(records.front()["expressId"], c.firstId) << c.query;
        }
    }
    // The fields the parcel card reads, and no list type or tracking inside.
    auto first = list("userId=1001&type=0&pageNum=1&perSize=10").at(0);
    EXPECT_EQ(first["stateId"], "1");
    EXPECT_EQ(first["expressNo"], "SF1");
    EXPECT_EQ(first["qrcode"], "PMW0001");
    EXPECT_EQ(first["createDate"], "2026-12-01 10:00:00");
    // type and track are left out of the list records even though the seed holds them.
    EXPECT_EQ(first.count("type"), 0u);
    EXPECT_EQ(first.count("track"), 0u);
}

TEST_F(ParcelServiceTest, TrackingStepsComeInOrderAndUnknownParcelHasNone)
{
    // E2 has the two tracks express() writes, returned in seed order as express elements.
    auto reply = client->Get(std::string("/") + ParcelService::kTrackPath + "?expressId=E2");
    ASSERT_TRUE(reply);
    auto steps = RequestRoad::getArrayFromXML(reply->body, "express");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]["trackDesc"], "已发出");
    EXPECT_EQ(steps[0]["submitDate"], "2026-12-01 08:00:00");
    EXPECT_EQ(steps[1]["trackDesc"], "已到达&待取");
    EXPECT_EQ(steps[1].count("submitDate"), 0u);
    EXPECT_EQ(steps[1]["updateTime"], "2026-12-01 09:00:00");

    // An unknown id, an empty id and no expressId at all each give no steps.
    for (auto query : { "?expressId=E404", "?expressId=", "" }) {
        auto none = client->Get(std::string("/") + ParcelService::kTrackPath + query);
        ASSERT_TRUE(none);
        EXPECT_TRUE(RequestRoad::getArrayFromXML(none->body, "express").empty()) << query;
    }
}

TEST_F(ParcelServiceTest, PickupCodesAreServedAsQrPictures)
{
    auto reply = client->Get("/pmw/PMW0001");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "image/png");
    // The PNG body is decoded and scanned back, so the test checks that the picture encodes the
    // code itself, not just that it is an image.
    EXPECT_EQ(media::QRCode::scan(ui::Image::fromData(reply->body)), "PMW0001");

    auto unknown = client->Get("/pmw/PMW4040");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);

    // Codes of parcels added later are served from then on; codes no parcel holds any more are not.
    ParcelService::Parcel added { "1001", "0", { { "expressId", "E50" }, { "stateId", "1" }, { "qrcode", "NEW-50" } }, {} };
    // setParcels replaces the seeded parcels: NEW-50 is served afterwards, while PMW0001, held by
    // no parcel now, is 404.
    parcelService->setParcels({ added });
    auto fresh = client->Get("/pmw/NEW-50");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(media::QRCode::scan(ui::Image::fromData(fresh->body)), "NEW-50");
    auto gone = client->Get("/pmw/PMW0001");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 404);
}

TEST_F(ParcelServiceTest, QueryPageShowsTheWaybillNumberEscaped)
{
    // postid decodes to markup with an ampersand. The page must show it escaped and hold no raw
    // <b>, while the recorded request shows that the server received the unescaped value.
    auto reply = client->Get(std::string("/") + ParcelService::kQueryPagePath
        + "?type=&postid=%3Cb%3ESF%26%201%3C%2Fb%3E");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("&lt;b&gt;SF&amp; 1&lt;/b&gt;"), std::string::npos) << reply->body;
    EXPECT_EQ(reply->body.find("<b>"), std::string::npos);
    EXPECT_EQ(server.lastRequestTo(ParcelService::kQueryPagePath)->param("postid"), "<b>SF& 1</b>");
}

}
