/*
 * Tests the house module over the demo seed: its selectors, the filtered and paged lists of houses
 * and projects, details with full picture addresses, and publishing, changing and deleting a
 * resident's own listing. HouseServiceTest builds only the HouseService. HousePhotosTest builds
 * every operator module, so that a file uploaded through the file manager and registered through
 * crmServiceInfo/uploadCrmFiles under an order id appears in a listing sent with that orderId.
 * Writing operations answer <string>1</string> when they succeed and <string>0</string> when they
 * refuse.
 */
#include "server/HouseService.h"
#include "app/RequestRoad.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Counts occurrences, overlapping ones included, since each search restarts one character past the
// last hit; the tests only count opening tags.
size_t count(const std::string& text, const std::string& part)
{
    size_t n { 0 };
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The house module over the demo seed.
class HouseServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // The demo directory is found relative to this source file.
        houses = std::make_unique<operatorstub::HouseService>(std::filesystem::path(__FILE__).parent_path() / "../../server/demo");
        OperatorTest::SetUp();
        houses->install(server);
    }

    std::string get(const std::string& pathAndQuery)
    {
        auto reply = client->Get("/kvtapp/rest/" + pathAndQuery);
        EXPECT_TRUE(reply);
        // An empty body stands for no reply, so every count over it is zero.
        return reply ? reply->body : std::string();
    }

    std::string post(const std::string& operation, const std::string& form)
    {
        // The form is sent as raw text, so empty values such as title= are kept exactly as
        // written.
        auto reply = client->Post("/kvtapp/rest/houseInfo/" + operation, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    static bool answered(const std::string& body, const std::string& value)
    {
        // Matches the whole string element, so an expected "1" does not also match "10".
        return body.find("<string>" + value + "</string>") != std::string::npos;
    }

    std::unique_ptr<operatorstub::HouseService> houses;
};

TEST_F(HouseServiceTest, SelectorAnswersEveryGroup)
{
    auto body = get("houseInfo/houseSelector");
    for (auto group : { "<roomType>", "<orientation>", "<houseType>", "<property>", "<propertyInhande>" })
        EXPECT_GE(count(body, group), 2u) << group;
    auto projects = get("projectInfo/projectSelector");
    // The project selector has three sales states and two categories.
    EXPECT_EQ(count(projects, "<salesStatus>"), 3u);
    EXPECT_EQ(count(projects, "<projectCategory>"), 2u);
}

TEST_F(HouseServiceTest, HouseListMatchesEveryFilter)
{
    struct Case {
        std::string query;
        size_t rows;
    };
    // Type 1 has three rows in project 7 and one in project 8. A price range up to the largest
    // 64-bit value is accepted, while a non-numeric minPrice, page 0 and the unknown type 7 give
    // none; a page size of 2 leaves one row on page 2.
    for (auto& [query, rows] : std::vector<Case> { { "recordType=1&projectId=7", 3 }, { "recordType=2&projectId=7", 1 },
             { "recordType=1&projectId=8", 1 }, { "recordType=1&projectId=7&minPrice=1000&maxPrice=2000", 1 },
             { "recordType=1&projectId=7&minPrice=0&maxPrice=9223372036854775807", 3 },
             { "recordType=1&projectId=7&roomTypeId=RT3", 1 }, { "recordType=1&projectId=7&minPrice=x", 0 },
             { "recordType=1&projectId=7&pageSize=2&pageNum=2", 1 }, { "recordType=1&projectId=7&pageNum=0", 0 },
             { "recordType=7&projectId=7", 0 } }) {
        EXPECT_EQ(count(get("houseInfo/houseList?" + query), "<house>"), rows) << query;
    }
    auto row = get("houseInfo/houseList?recordType=2&projectId=7");
    // List rows end their picture with a comma and carry no caption.
    EXPECT_NE(row.find("<picPath>houses/h1-2.jpg,</picPath>"), std::string::npos) << "rows end their picture with ,";
}

TEST_F(HouseServiceTest, DetailGivesCompletePictureAddresses)
{
    auto body = get("houseInfo/houseDetail?recordId=H001");
    EXPECT_EQ(count(body, "<house>"), 1u);
    // The detail prefixes the server's /files/ address and keeps the caption after "|".
    EXPECT_NE(body.find("<picPath>http://127.0.0.1:" + std::to_string(server.port()) + "/files/houses/h1.jpg|客厅,"),
        std::string::npos);
    EXPECT_NE(body.find("<linkMan>李先生</linkMan>"), std::string::npos);
    // An unknown or missing recordId gives no row.
    EXPECT_EQ(count(get("houseInfo/houseDetail?recordId=NOPE"), "<house>"), 0u);
    EXPECT_EQ(count(get("houseInfo/houseDetail"), "<house>"), 0u);
}

TEST_F(HouseServiceTest, ProjectsFilterByStatusCategoryAndPrice)
{
    struct Case {
        std::string query;
        size_t rows;
    };
    for (auto& [query, rows] : std::vector<Case> { { "pageNum=1&pageSize=10", 3 }, { "salesStatus=SS1", 1 },
             { "projectCategory=PC1", 2 }, { "minPrice=15000&maxPrice=20000", 1 },
             { "minPrice=0&maxPrice=9223372036854775807", 2 }, { "pageSize=2&pageNum=2", 1 } }) {
        EXPECT_EQ(count(get("projectInfo/projectShowList?" + query), "<project>"), rows) << query;
    }
    auto detail = get("projectInfo/projectShowDetail?projectId=P01");
    EXPECT_EQ(count(detail, "<project>"), 1u);
    // The detail joins the full picture addresses with commas.
    EXPECT_NE(detail.find("/files/projects/p1.jpg,http://"), std::string::npos);
    EXPECT_EQ(count(get("projectInfo/projectShowDetail?projectId=NOPE"), "<project>"), 0u);
}

// A sale of resident 1001, as the publishing form sends it.
const std::string kSale = "releaseUserId=1001&raleaseTime=2026-12-13&title=SaleTitle&price=300&priceType=2&houseSize=90"
                          "&totalFloors=30&floor=12&buildNo=5&roomNo=1201&roomType=RT2&orientation=OR1&houseType=HT1"
                          "&bulidingYears=1990&houseDesc=desc&houseLighting=&houseDecoration=&schoolArea=&advantage=adv"
                          "&recordType=2&lookTime=weekends&linkMan=Li&linkPhone=13800138000&projectId=7"
                          "&projectAddress=road1&orderId=u-1&property=PR1&propertyInhande=PI2";

TEST_F(HouseServiceTest, APublishedListingWaitsForReviewUnderItsResident)
{
    // An empty recordId publishes a new listing.
    EXPECT_TRUE(answered(post("uploadHouseInfo", kSale + "&recordId=&userId=1001"), "1"));
    auto own = get("houseInfo/releasedHouseList?userId=1001&recordType=2&pageSize=10&pageNum=1");
    ASSERT_EQ(count(own, "<house>"), 1u);
    // A new listing waits for review with state 0.
    EXPECT_NE(own.find("<state>0</state>"), std::string::npos);
    EXPECT_NE(own.find("<projectName>阳光花园</projectName>"), std::string::npos);
    // Resident 1002 has only the seeded listing H004.
    EXPECT_EQ(count(get("houseInfo/releasedHouseList?userId=1002&recordType=2"), "<house>"), 1u) << "H004 only";
    EXPECT_EQ(count(get("houseInfo/releasedHouseList?recordType=2"), "<house>"), 0u) << "nobody's list without a user";
    // The public list still shows only its one seeded row, because the new listing is not reviewed
    // yet.
    EXPECT_EQ(count(get("houseInfo/houseList?recordType=2&projectId=7"), "<house>"), 1u) << "not public before review";

    // The first listing published in a test gets the id HR1.
    auto stored = houses->house("HR1");
    ASSERT_TRUE(stored);
    // Some fields are stored under other keys than the form's (bulidingYears, projectAddress,
    // propertyInhande), and the codes PR1, PI2 and RT2 gain display names.
    for (auto [key, expected] : std::vector<std::pair<std::string, std::string>> { { "releaseUserId", "1001" },
             { "buildingYears", "1990" }, { "projectAdress", "road1" }, { "propertyInhand", "PI2" },
             { "propertyName", "商品房" }, { "propertyInhandeName", "满两年" }, { "roomTypeName", "两室一厅" },
             { "recordTypeName", "2" }, { "linkMan", "Li" }, { "totalFloors", "30" }, { "floor", "12" } })
        EXPECT_EQ(stored->count(key) ? stored->at(key) : "(none)", expected) << key;
}

TEST_F(HouseServiceTest, AListingWithoutTitlePriceContactOrPhoneIsNotKept)
{
    struct Case {
        std::string form;
        std::string reply;
    };
    const std::string contact = "&linkMan=Li&linkPhone=13800138000";
    // Only the last form has a title, a price, a contact name and a phone, all non-empty, and only
    // it is kept; a three-digit phone is enough.
    for (auto& [form, reply] : std::vector<Case> { { "releaseUserId=1001&recordType=0&recordId=&userId=1001", "0" },
             { "releaseUserId=1001&recordType=0&title=&price=&linkMan=&linkPhone=&recordId=&userId=1001", "0" },
             { "releaseUserId=1001&recordType=0&title=T&price=&recordId=&userId=1001" + contact, "0" },
             { "releaseUserId=1001&recordType=0&title=&price=100&recordId=&userId=1001" + contact, "0" },
             { "releaseUserId=1001&recordType=0&title=T&price=100&recordId=&userId=1001", "0" },
             { "releaseUserId=1001&recordType=0&title=T&price=100&linkMan=Li&linkPhone=&recordId=&userId=1001", "0" },
             { "releaseUserId=1001&recordType=0&title=T&price=100&linkMan=&linkPhone=138&recordId=&userId=1001", "0" },
             { "releaseUserId=1001&recordType=0&title=T&price=100&recordId=&userId=1001" + contact, "1" } }) {
        EXPECT_TRUE(answered(post("uploadHouseInfo", form), reply)) << form;
    }
    // The one listing kept got HR1; no refused form took an id.
    EXPECT_TRUE(houses->house("HR1"));
    EXPECT_FALSE(houses->house("HR2")) << "only the listing with all four was kept";
}

TEST_F(HouseServiceTest, OnlyTheResidentChangesOrDeletesTheirWaitingListing)
{
    ASSERT_TRUE(answered(post("uploadHouseInfo", kSale + "&recordId=&userId=1001"), "1"));
    struct Case {
        std::string form;
        std::string reply;
    };
    // Refused: another resident, no resident, an unknown or already published record, a
    // releaseUserId that differs from userId, type 7, an empty title, no price, no contact. Only
    // the full form changes HR1, turning it into a type 1 listing.
    for (auto& [form, reply] : std::vector<Case> { { kSale + "&recordId=HR1&userId=1002", "0" },
             { kSale + "&recordId=HR1", "0" }, { kSale + "&recordId=NOPE&userId=1001", "0" },
             { kSale + "&recordId=H001&userId=1001", "0" }, // published already
             { "releaseUserId=1002&recordType=2&recordId=&userId=1001", "0" },
             { "releaseUserId=1001&recordType=7&recordId=&userId=1001", "0" },
             { "releaseUserId=1001&recordType=1&title=&price=300&recordId=HR1&userId=1001", "0" },
             { "releaseUserId=1001&recordType=1&title=Changed&recordId=HR1&userId=1001", "0" },
             { "releaseUserId=1001&recordType=1&title=Changed&price=2000&recordId=HR1&userId=1001", "0" },
             { "releaseUserId=1001&recordType=1&title=Changed&price=2000&linkMan=Li&linkPhone=138&recordId=HR1"
               "&userId=1001",
                 "1" } }) {
        EXPECT_TRUE(answered(post("uploadHouseInfo", form), reply)) << form;
    }
    auto changed = houses->house("HR1");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->at("title"), "Changed");
    EXPECT_EQ(changed->at("recordType"), "1");
    // Changing to type 1 drops the property field the sale form had set.
    EXPECT_FALSE(changed->count("property")) << "a rent listing keeps no property right";

    // Only the owner deletes HR1, once; a second delete finds nothing and answers "0".
    for (auto& [form, reply] : std::vector<Case> { { "recordId=HR1&userId=1002", "0" }, { "recordId=HR1", "0" },
             { "recordId=NOPE&userId=1001", "0" }, { "recordId=HR1&userId=1001", "1" },
             { "recordId=HR1&userId=1001", "0" } }) {
        EXPECT_TRUE(answered(post("deleteRecord", form), reply)) << form;
    }
    EXPECT_FALSE(houses->house("HR1"));
}

}

namespace {

// Every module of the operator over the demo data, as the demo runs them.
class HousePhotosTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // All modules run over the demo data; here they are installed before the base set-up.
        services = std::make_unique<operatorstub::OperatorServices>(
            std::filesystem::path(__FILE__).parent_path() / "../../server/demo");
        services->install(server);
        OperatorTest::SetUp();
        // The files address with this run's port, which every photo address begins with.
        base = "http://127.0.0.1:" + std::to_string(server.port()) + "/files/";
    }

    // Uploads a few bytes under a fileid header, then registers that file id under the order id;
    // both steps must succeed.
    void uploadAndRegister(const std::string& fileId, const std::string& orderId)
    {
        auto upload = client->Post("/filemanager/FileUploadAndDownloadServlet",
            httplib::Headers { { "fileid", fileId } }, "\xFF\xD8 photo \xFF\xD9", "text/html");
        ASSERT_TRUE(upload && upload->status == 200);
        auto registered = client->Post("/kvtapp/rest/crmServiceInfo/uploadCrmFiles",
            httplib::Params { { "fileId", fileId }, { "orderId", orderId } });
        ASSERT_TRUE(registered && registered->body.find("<string>1</string>") != std::string::npos);
    }

    RecordList records(const std::string& pathAndQuery)
    {
        auto reply = client->Get("/kvtapp/rest/houseInfo/" + pathAndQuery);
        EXPECT_TRUE(reply && reply->status == 200);
        // Rows are read as house records; a missing reply gives an empty list.
        return reply ? RequestRoad::getArrayFromXML(reply->body, "house") : RecordList {};
    }

    std::unique_ptr<operatorstub::OperatorServices> services;
    std::string base;
};

TEST_F(HousePhotosTest, AListingShowsThePhotosRegisteredUnderItsOrderId)
{
    // The form registers its photos under its own id before the listing is sent, and may add one afterwards.
    uploadAndRegister("f-one", "u-1");
    // A photo under another order id must not appear in the listing.
    uploadAndRegister("other", "u-2");
    auto sent = client->Post("/kvtapp/rest/houseInfo/uploadHouseInfo", kSale + "&recordId=&userId=1001",
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(sent && sent->body.find("<string>1</string>") != std::string::npos);
    // A photo registered after the listing was sent still shows.
    uploadAndRegister("f-two", "u-1");

    auto own = records("releasedHouseList?userId=1001&recordType=2&pageSize=10&pageNum=1");
    ASSERT_EQ(own.size(), 1u);
    // The list row shows only the first photo, named by its file id plus .jpg.
    EXPECT_EQ(own[0]["picPath"], base + "f-one.jpg,") << "the row shows the first photo";
    auto detail = records("houseDetail?recordId=" + own[0]["recordId"]);
    ASSERT_EQ(detail.size(), 1u);
    // The detail lists each photo of order u-1 in order, each with an empty caption after "|".
    EXPECT_EQ(detail[0]["picPath"], base + "f-one.jpg|," + base + "f-two.jpg|,") << "every photo of its own id";
    EXPECT_EQ(detail[0]["orderId"], "u-1");
    auto picture = client->Get("/files/f-two.jpg");
    EXPECT_TRUE(picture && picture->status == 200) << "the address serves the photo";

    // A seeded listing keeps its own pictures; a listing without registered photos has none.
    EXPECT_EQ(records("houseDetail?recordId=H004")[0]["picPath"], base + "houses/h1-2.jpg|卧室,");
    // A listing sent with order id u-3, under which no photo was registered.
    ASSERT_TRUE(client->Post("/kvtapp/rest/houseInfo/uploadHouseInfo",
        "releaseUserId=1001&recordType=0&title=T&price=100&linkMan=Li&linkPhone=138&orderId=u-3&recordId=&userId=1001",
        "application/x-www-form-urlencoded"));
    auto rent = records("releasedHouseList?userId=1001&recordType=0&pageSize=10&pageNum=1");
    auto bare = std::find_if(rent.begin(), rent.end(), [](auto& row) { return row["title"] == "T"; });
    ASSERT_NE(bare, rent.end());
    // Without registered photos the picture path is empty.
    EXPECT_EQ((*bare)["picPath"], "");
}

}
