/*
 * Tests the suggestion module through its HTTP endpoints. A file is uploaded through the servlet,
 * linked to a record id by the register call, and then a suggestion is fed for that record. The
 * fixture writes a sign-in reply naming resident 1001 and installs the operator's modules on the
 * test server. The tests then check both the XML answers and what the module kept, read through
 * module().
 */
#include "server/OperatorServices.h"
#include "server/SuggestionService.h"
#include "tests/server/OperatorTest.h"

#include <string>
#include <vector>

namespace {

using operatorstub::SuggestionService;

const std::string kServlet = "/filemanager/FileUploadAndDownloadServlet";
const std::string kRegister = "/kvtapp/rest/crmServiceInfo/uploadCrmFiles";
const std::string kFeed = "/kvtapp/rest/goodsfeedInfo/feedInfo";
const std::string kOrder = "0b6c1f2e-7d44-4f7a-9c3e-5a1d2b3c4d5e";
const char* const kAccepted = "<result>1</result>";
const char* const kRefused = "<result>0</result>";

// The defaults form a complete suggestion from resident 1001 for kOrder; the cases change one
// field at a time with designated initializers.
struct Feed {
    std::string user { "1001" };
    std::string project { "7" };
    std::string order { kOrder };
    std::string content { "楼道灯坏了" };
};

// The modules installed as the demo program installs them; the demo sign-in reply names resident 1001.
class SuggestionServiceTest : public OperatorTest {
protected:
    // The sign-in reply is written before the services are built on dataDir, and
    // OperatorTest::SetUp runs last, after the services are installed on the server.
    void SetUp() override
    {
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml",
            "<?xml version=\"1.0\"?><root><list><result>0</result><userId>1001</userId></list></root>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        OperatorTest::SetUp();
    }

    // Lets a test read what the module itself kept, beside what the HTTP answer says.
    SuggestionService& module() { return services->module<SuggestionService>(); }

    // A failed ASSERT here ends only this helper, not the calling test, which then goes on without
    // the upload.
    void upload(const std::string& fileId)
    {
        httplib::Headers headers { { "type", "1" }, { "fileid", fileId }, { "filename", fileId + ".jpg" } };
        auto result = client->Post(kServlet, headers, "\xFF\xD8 photo \xFF\xD9", "text/html");
        ASSERT_TRUE(result && result->status == 200);
    }

    // A missing reply gives an empty body, so any expected answer fragment is then not found and
    // the case fails rather than crashes.
    std::string registerFile(const std::string& fileId, const std::string& orderId)
    {
        httplib::Params params { { "fileId", fileId }, { "fileType", "1" }, { "orderId", orderId },
            { "fileStatu", "0" }, { "doModified", "0" }, { "createTime", "2024-05-01 10:00:00" } };
        auto result = client->Post(kRegister, params);
        return result ? result->body : "";
    }

    // suggestType is always "0" here, which is what the accepted suggestion is later expected to
    // carry.
    std::string feed(const Feed& f)
    {
        httplib::Params params { { "user_id", f.user }, { "projectId", f.project }, { "orderId", f.order },
            { "content", f.content }, { "suggestType", "0" } };
        auto result = client->Post(kFeed, params);
        return result ? result->body : "";
    }

    // Answers are checked by a fragment, so extra wrapping in the body does not matter.
    static bool says(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

TEST_F(SuggestionServiceTest, RegistrationLinksOnlyUploadedFilesToOneRecord)
{
    upload("f1");
    upload("f2");
    struct Case {
        const char* name;
        std::string fileId, orderId;
        const char* answer;
    };
    // The cases share state and run in order: f1 is already linked to kOrder when it is repeated,
    // which still answers 1, and when it is offered to "other", which answers 0. At the end
    // filesOf(kOrder) holds f1 then f2, in the order they were linked.
    const Case cases[] = {
        { "an uploaded file", "f1", kOrder, "<string>1</string>" },
        { "the same again", "f1", kOrder, "<string>1</string>" },
        { "to another record", "f1", "other", "<string>0</string>" },
        { "never uploaded", "f9", kOrder, "<string>0</string>" },
        { "no record", "f2", "", "<string>0</string>" },
        { "no file", "", kOrder, "<string>0</string>" },
        { "a second file", "f2", kOrder, "<string>1</string>" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(says(registerFile(c.fileId, c.orderId), c.answer));
    }
    EXPECT_EQ(module().filesOf(kOrder), (std::vector<std::string> { "f1", "f2" }));
    EXPECT_TRUE(module().filesOf("other").empty());
}

TEST_F(SuggestionServiceTest, SuggestionIsKeptOnlyFromAKnownResidentWithItsFields)
{
    struct Case {
        const char* name;
        Feed feed;
    };
    // Each case blanks one field of the default Feed or names a resident the sign-in reply does
    // not.
    const Case refused[] = {
        { "an unknown resident", { .user = "9999" } },
        { "no resident", { .user = "" } },
        { "no project", { .project = "" } },
        { "no record", { .order = "" } },
        { "no text", { .content = "" } },
    };
    for (auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(says(feed(c.feed), kRefused));
    }
    EXPECT_TRUE(module().suggestions().empty());

    // p1 is linked to kOrder before the feed, so the kept suggestion carries p1 among its fileIds.
    upload("p1");
    ASSERT_TRUE(says(registerFile("p1", kOrder), "<string>1</string>"));
    auto answer = feed({});
    EXPECT_TRUE(says(answer, "<list>")) << answer;
    EXPECT_TRUE(says(answer, kAccepted));
    auto kept = module().suggestion(kOrder);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->userId, "1001");
    EXPECT_EQ(kept->projectId, "7");
    EXPECT_EQ(kept->content, "楼道灯坏了");
    EXPECT_EQ(kept->suggestType, "0");
    EXPECT_EQ(kept->fileIds, std::vector<std::string> { "p1" });
}

TEST_F(SuggestionServiceTest, ARecordIdServesOneSuggestion)
{
    ASSERT_TRUE(says(feed({}), kAccepted));
    EXPECT_TRUE(says(feed({}), kAccepted)) << "the same suggestion again, its answer may have been lost";
    EXPECT_TRUE(says(feed({ .content = "别的意见" }), kRefused));
    // Resident 1002 is made known, so the refusal below comes from the record already serving
    // 1001's suggestion, not from an unknown resident.
    module().addResident("1002");
    EXPECT_TRUE(says(feed({ .user = "1002" }), kRefused)) << "another resident's record";
    // The repeated identical feed was answered as accepted but kept no second suggestion.
    EXPECT_EQ(module().suggestions().size(), 1u);
}

}
