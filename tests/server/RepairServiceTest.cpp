/*
 * Exercises the repair module as the full set of operator modules installs it, over seeded
 * sign-in, house and repair-type files. It covers the post, list, detail, track, cancel, type,
 * phone-book and default-house routes. SetUp writes the seeds, installs OperatorServices, runs the
 * base SetUp and fixes the module's clock. Photos reach a post in two requests: uploadAndLink
 * stores bytes through the file servlet under a file id, then registers that id against an order
 * id. postParams gives a complete post that is accepted, and tests vary one part and then read the
 * module's kept posts.
 */
#include "server/OperatorServices.h"
#include "server/RepairService.h"
#include "tests/server/OperatorTest.h"

#include <string>
#include <vector>

namespace {

using operatorstub::RepairService;

const std::string kServlet = "/filemanager/FileUploadAndDownloadServlet";
const std::string kRegister = "/kvtapp/rest/crmServiceInfo/uploadCrmFiles";
// Used as the record id both of the post and of the photos linked to it.
const std::string kOrder = "0B6C1F2E-7D44-4F7A-9C3E-5A1D2B3C4D5E";
// Replies are matched by substring, so these are pieces of the body rather than whole replies.
const char* const kAccepted = "<string>1</string>";
const char* const kRefused = "<string>0</string>";

// The modules as the demo program installs them, over a small seed: two top-level types (one with a
// sub-type), the phone book of project 7, and resident 1001 named by a sign-in reply with one house.
class RepairServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // The sign-in reply names resident 1001, so a post from any other userId such as 9999 is
        // refused.
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml",
            "<?xml version=\"1.0\"?><root><list><result>1</result><userId>1001</userId></list></root>");
        // Both houses are in project 7. Only r2 has isDefault 1, and the default-house route is
        // expected to answer B2 alone.
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/getBuildLocation.xml",
            "<?xml version=\"1.0\"?><list>"
            "<buildingLocation><relateId>r1</relateId><projectId>7</projectId><buildingId>B1</buildingId>"
            "<authen>1</authen><isDefault>2</isDefault></buildingLocation>"
            "<buildingLocation><relateId>r2</relateId><projectId>7</projectId><buildingId>B2</buildingId>"
            "<authen>1</authen><isDefault>1</isDefault></buildingLocation></list>");
        // Type 1 is top-level and has sub-type 11 under it, and type 2 is top-level. Project 7's
        // phone book has P1 with an empty detailAddress and P2 with no detailAddress element at
        // all.
        writeFile(dataDir / "seed/repairs.xml",
            "<?xml version=\"1.0\"?><repairs>"
            "<serviceType><serviceId>1</serviceId><serviceName>室内</serviceName><serviceCode>A</serviceCode>"
            "<serviceLogoUrl>a.png</serviceLogoUrl><parentId></parentId></serviceType>"
            "<serviceType><serviceId>11</serviceId><serviceName>水电</serviceName><serviceCode>AA</serviceCode>"
            "<serviceLogoUrl>aa.png</serviceLogoUrl><parentId>1</parentId></serviceType>"
            "<serviceType><serviceId>2</serviceId><serviceName>其他</serviceName><serviceCode>B</serviceCode>"
            "<serviceLogoUrl>b.png</serviceLogoUrl><parentId></parentId></serviceType>"
            "<phoneBook><projectId>7</projectId><crmManagePhone><callId>P1</callId><name>物业</name>"
            "<phone>0571-1</phone><detailAddress></detailAddress></crmManagePhone>"
            "<crmManagePhone><callId>P2</callId><name>保安</name><phone>110</phone></crmManagePhone></phoneBook>"
            "</repairs>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        OperatorTest::SetUp();
        // The clock returns the same instant on every call, so anything the module stamps does not
        // vary between runs.
        module().setNow([] { return RepairService::Clock::from_time_t(1'480'000'000); });
    }

    RepairService& module() { return services->module<RepairService>(); }

    // Returns an empty body when there is no reply, so the substring checks fail instead of
    // crashing.
    std::string get(const std::string& path, const httplib::Params& params)
    {
        auto result = client->Get(path, params, httplib::Headers {});
        return result ? result->body : "";
    }

    std::string post(const std::string& path, const httplib::Params& params)
    {
        auto result = client->Post(path, params);
        return result ? result->body : "";
    }

    // serviceId 11 is the sub-type. The refusal cases show that a top-level type is not accepted.
    httplib::Params postParams() const
    {
        return { { "orderId", kOrder }, { "userId", "1001" }, { "serviceId", "11" }, { "remarks", "漏水" },
            { "address", "1栋" }, { "linkTel", "138" }, { "linkName", "李雷" }, { "buildingId", "1" },
            { "projectId", "7" }, { "anonymous", "1" } };
    }

    // The fatal assertions here end only this helper, not the calling test, so later checks in the
    // test still run after a failed upload.
    void uploadAndLink(const std::string& fileId, const std::string& orderId = kOrder)
    {
        auto stored = client->Post(kServlet, httplib::Headers { { "fileid", fileId } }, "\xFF\xD8 x", "text/html");
        ASSERT_TRUE(stored && stored->status == 200);
        ASSERT_TRUE(says(post(kRegister, { { "fileId", fileId }, { "orderId", orderId } }), kAccepted));
    }

    static bool says(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

TEST_F(RepairServiceTest, APostIsKeptOnlyWhenEveryPartOfItHolds)
{
    struct Case {
        const char* name;
        const char* key;
        const char* value;
    };
    const Case refusals[] = {
        { "unknown resident", "userId", "9999" },
        { "no record id", "orderId", "" },
        { "no project", "projectId", "" },
        { "no text", "remarks", "" },
        { "no contact name", "linkName", "" },
        { "no phone", "linkTel", "" },
        { "no address", "address", "" },
        { "a top-level type", "serviceId", "1" },
        { "an unknown type", "serviceId", "77" },
    };
    // httplib::Params is a multimap, so the old value is erased first. Otherwise the form would
    // carry two values for the key.
    for (auto& c : refusals) {
        auto params = postParams();
        params.erase(c.key);
        params.emplace(c.key, c.value);
        EXPECT_TRUE(says(post(RepairService::kPostPath, params), kRefused)) << c.name;
    }
    // No refused post is kept.
    EXPECT_TRUE(module().posts().empty());

    EXPECT_TRUE(says(post(RepairService::kPostPath, postParams()), kAccepted));
    // An identical repeat is accepted without adding a post. A different post under the same
    // orderId is refused, which leaves exactly one kept post.
    EXPECT_TRUE(says(post(RepairService::kPostPath, postParams()), kAccepted)) << "the same post again";
    auto changed = postParams();
    changed.erase("remarks");
    changed.emplace("remarks", "另一件事");
    EXPECT_TRUE(says(post(RepairService::kPostPath, changed), kRefused)) << "another post under the same record";
    ASSERT_EQ(module().posts().size(), 1u);
    auto kept = module().posts().front();
    EXPECT_EQ(kept.serviceName, "水电");
    EXPECT_EQ(kept.state, "待处理");
    // The kept post gets a generated number starting with BX and a single step.
    EXPECT_EQ(kept.orderNum.substr(0, 2), "BX");
    EXPECT_EQ(kept.steps.size(), 1u);

    // A scripted answer makes even a complete post under a new record id be refused and not kept.
    module().setPostAnswer("0");
    auto other = postParams();
    other.erase("orderId");
    other.emplace("orderId", "ANOTHER");
    EXPECT_TRUE(says(post(RepairService::kPostPath, other), kRefused)) << "scripted";
    EXPECT_EQ(module().posts().size(), 1u);
}

TEST_F(RepairServiceTest, APostWhosePhotoTheFileServerLostIsRefused)
{
    // f1 is linked to kOrder and then deleted from the upload directory, so the post that
    // references it is refused.
    uploadAndLink("f1");
    std::filesystem::remove(uploadDir / "f1");
    EXPECT_TRUE(says(post(RepairService::kPostPath, postParams()), kRefused));
    // A fresh photo under another record is accepted, and its path gets the .jpg suffix.
    uploadAndLink("f2", "OTHER");
    auto params = postParams();
    params.erase("orderId");
    params.emplace("orderId", "OTHER");
    EXPECT_TRUE(says(post(RepairService::kPostPath, params), kAccepted));
    EXPECT_EQ(module().photoPaths("OTHER"), (std::vector<std::string> { "f2.jpg" }));
}

TEST_F(RepairServiceTest, ListsDetailStepsAndCancelFollowThePostsState)
{
    uploadAndLink("f1");
    uploadAndLink("f2");
    ASSERT_TRUE(says(post(RepairService::kPostPath, postParams()), kAccepted));

    // orderType 1 lists open posts and orderType 2 lists finished ones. The cancelled post shows
    // up under 2 further down.
    auto open = get(RepairService::kListPath, { { "orderType", "1" }, { "userId", "1001" } });
    EXPECT_TRUE(says(open, "<orderId>" + kOrder + "</orderId>"));
    EXPECT_TRUE(says(open, "<state>待处理</state>"));
    EXPECT_FALSE(says(get(RepairService::kListPath, { { "orderType", "2" }, { "userId", "1001" } }), "<crmOrder>"));
    EXPECT_FALSE(says(get(RepairService::kListPath, { { "orderType", "1" }, { "userId", "1002" } }), "<crmOrder>"))
        << "another resident's posts";

    auto detail = get(RepairService::kDetailPath, { { "orderId", kOrder } });
    // Linked photos are joined with commas in the order they were linked.
    EXPECT_TRUE(says(detail, "<filePath>f1.jpg,f2.jpg</filePath>"));
    EXPECT_TRUE(says(detail, "<linkName>李雷</linkName>"));
    EXPECT_FALSE(says(get(RepairService::kDetailPath, { { "orderId", "nope" } }), "<crmOrder>"));

    module().addStep(kOrder, { "师傅已上门", "2016-11-25 10:00:00" });
    auto steps = get(RepairService::kTrackPath, { { "orderId", kOrder } });
    EXPECT_TRUE(says(steps, "<trackDesc>师傅已上门</trackDesc>"));
    EXPECT_TRUE(says(steps, "<submitDate>2016-11-25 10:00:00</submitDate>"));

    // Cancelling succeeds once. A second cancel, or a cancel of an unknown record, is refused.
    EXPECT_TRUE(says(post(RepairService::kCancelPath, { { "orderId", kOrder } }), kAccepted));
    EXPECT_TRUE(says(post(RepairService::kCancelPath, { { "orderId", kOrder } }), kRefused)) << "cancelled already";
    EXPECT_TRUE(says(post(RepairService::kCancelPath, { { "orderId", "nope" } }), kRefused));
    auto finished = get(RepairService::kListPath, { { "orderType", "2" }, { "userId", "1001" } });
    EXPECT_TRUE(says(finished, "<state>已取消</state>"));
    // A cancelled post cannot then be finished.
    EXPECT_FALSE(module().finish(kOrder));
}

TEST_F(RepairServiceTest, TypesPhoneBookAndDefaultHouseAnswerAsTheAppReadsThem)
{
    // With serviceType -1 the reply includes the sub-type. The check matches exact indentation and
    // newlines, so any change to the reply's formatting breaks it.
    auto types = get(RepairService::kTypesPath, { { "projectId", "7" }, { "serviceType", "-1" } });
    EXPECT_TRUE(says(types,
        "<serviceType>\n    <serviceId>11</serviceId>\n    <serviceName>水电</serviceName>\n    <serviceCode>AA</serviceCode>\n"
        "    <serviceLogoUrl>aa.png</serviceLogoUrl>\n    <parentId>1</parentId>\n  </serviceType>"));

    auto book = get(RepairService::kPhoneBookPath, { { "projectId", "7" } });
    EXPECT_TRUE(says(book, "<detailAddress></detailAddress>"));
    // P2 has no address kept, so its element closes right after the phone number.
    EXPECT_TRUE(says(book, "<phone>110</phone>\n  </crmManagePhone>")) << "no address element when none is kept";
    EXPECT_FALSE(says(get(RepairService::kPhoneBookPath, { { "projectId", "8" } }), "<crmManagePhone>"));

    // The default house alone: whichever element a page keeps, it is that one.
    auto houses = get(RepairService::kDefaultLocationPath, { { "userId", "1001" } });
    EXPECT_TRUE(says(houses, "<buildingId>B2</buildingId>"));
    EXPECT_FALSE(says(houses, "<buildingId>B1</buildingId>")) << "the other house is not the default";
    EXPECT_FALSE(says(get(RepairService::kDefaultLocationPath, { { "userId", "1002" } }), "<buildingLocation>"));
}

}
