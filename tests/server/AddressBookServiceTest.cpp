#include "server/AddressBookService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using operatorstub::AddressBookService;
using operatorstub::AddressEntry;

// Each operation's path is this prefix followed by the operation name.
const std::string kModule = "/kvtapp/rest/crmServiceInfo/";

// Demo data naming user 1001 as the one the sign-in signs in, with two houses (one authenticated), the
// same houses again in the full list plus a contact address, and a project list to name projects.
class AddressBookServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto folder = dataDir / "kvtapp/rest/crmServiceInfo";
        writeFile(folder / "registerOwnerByOpenid.xml",
            "<?xml version=\"1.0\"?><root><list><result>0</result><userId>1001</userId></list></root>");
        // h1 is authenticated and the default ("1", "1"); h2 awaits authentication and is not the
        // default. These flags give the "12" house defaults that the setDefault test starts from.
        std::string houses
            = item("h1", "7", "阳光花园", "B7-1", "1", "1") + item("h2", "7", "阳光花园", "B7-2", "2", "2");
        writeFile(folder / "getBuildLocation.xml", "<?xml version=\"1.0\"?><list>" + houses + "</list>");
        // c1 has no project or building and is not the default, which gives the contacts' starting
        // defaults of "2".
        writeFile(folder / "crmBuildLocation.xml",
            "<?xml version=\"1.0\"?><list>" + houses + item("c1", "", "", "", "", "2") + "</list>");
        // Projects appear in two sections, one by distance (8) and one grouped by city (21); the
        // tests expect names to be found in either.
        writeFile(dataDir / "kvtapp/rest/projectInfo/sortProjectList.xml",
            "<?xml version=\"1.0\"?><projectList><projectBeansByDistance><projectId>8</projectId>"
            "<projectName>西湖印象</projectName></projectBeansByDistance><groupByCityName><sameCityNameProjects>"
            "<sameCityNameProject><projectId>21</projectId><projectName>望京花园</projectName></sameCityNameProject>"
            "</sameCityNameProjects></groupByCityName></projectList>");
        // Built only after all the files are written, then installed on the server. The server
        // must be started before the client can take its port.
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        ASSERT_TRUE(server.start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    }

    // Values are joined into the XML without escaping, so they must contain no markup characters.
    // Each address is derived from the id, so h2 gets "地址 h2".
    static std::string item(const std::string& relateId, const std::string& projectId, const std::string& projectName,
        const std::string& buildingId, const std::string& authen, const std::string& isDefault)
    {
        return "<buildingLocation><relateId>" + relateId + "</relateId><projectId>" + projectId
            + "</projectId><projectName>" + projectName + "</projectName><buildingId>" + buildingId
            + "</buildingId><address>地址 " + relateId + "</address><location></location><authen>" + authen
            + "</authen><isDefault>" + isDefault + "</isDefault><contactName>李雷</contactName>"
            + "<contactTel>13800138000</contactTel></buildingLocation>";
    }

    static void writeFile(const fs::path& file, const std::string& contents)
    {
        // Creates the parent folders so nested module paths can be written. Binary mode writes the
        // UTF-8 text byte for byte, and the temporary stream closes at the end of the statement.
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }

    // The module instance held inside services, which the HTTP routes act on as well.
    AddressBookService& book() { return services->module<AddressBookService>(); }

    std::string get(const std::string& operation, const std::string& userId)
    {
        auto reply = client->Get(kModule + operation + "?userId=" + userId);
        // A failed request or a non-200 status yields "no reply", so the test's comparison fails
        // instead of reading an empty result.
        return reply && reply->status == 200 ? reply->body : "no reply";
    }

    // The text of a saving operation's reply.
    std::string post(const std::string& operation, const httplib::Params& params)
    {
        auto reply = client->Post(kModule + operation, params);
        if (!reply || reply->status != 200)
            return "no reply";
        // Takes the first <string> element. 8 is the length of "<string>", so "<string>1</string>"
        // gives start 0, end 9 and the text "1".
        auto start = reply->body.find("<string>");
        auto end = reply->body.find("</string>");
        if (start == std::string::npos || end == std::string::npos)
            return "not a text reply";
        return reply->body.substr(start + 8, end - start - 8);
    }

    static std::vector<std::string> ids(const std::vector<AddressEntry>& entries)
    {
        std::vector<std::string> result;
        for (auto& entry : entries)
            result.push_back(entry.relateId);
        return result;
    }

    // Joins the isDefault flags in list order, giving "12" for the demo houses.
    static std::string defaults(const std::vector<AddressEntry>& entries)
    {
        std::string result;
        for (auto& entry : entries)
            result += entry.isDefault;
        return result;
    }

    testsupport::TestHome home;
    // Initialized from home, which is declared above it and is therefore built first.
    fs::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    // The server is declared after services, and the client after the server. On teardown the
    // client goes first, then the server, then the services it serves.
    operatorstub::StandInServer server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(AddressBookServiceTest, DemoUserGetsTheDemoListsAndTheListsKeepTheirFormat)
{
    // The demo user's houses and contacts are split out of the one full list; an unknown user has
    // none.
    EXPECT_EQ(ids(book().houses("1001")), (std::vector<std::string> { "h1", "h2" }));
    EXPECT_EQ(ids(book().contacts("1001")), (std::vector<std::string> { "c1" }));
    EXPECT_TRUE(book().houses("2002").empty());

    auto houses = get("getBuildLocation", "1001");
    // The reply is written out anew rather than copied from the file: the XML declaration gains an
    // encoding, and each element gets its own indented line.
    EXPECT_EQ(houses.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0u);
    EXPECT_NE(houses.find("<list>"), std::string::npos);
    EXPECT_NE(houses.find("<buildingLocation>\n    <relateId>h1</relateId>\n    <projectId>7</projectId>\n"
                          "    <projectName>阳光花园</projectName>\n    <buildingId>B7-1</buildingId>"),
        std::string::npos)
        << houses;
    EXPECT_EQ(houses.find("c1"), std::string::npos) << "the houses list holds houses only";

    auto all = get("crmBuildLocation", "1001");
    for (auto* id : { "h1", "h2", "c1" })
        EXPECT_NE(all.find(std::string("<relateId>") + id + "</relateId>"), std::string::npos) << id;
    // An unknown user and an empty userId both get an empty list.
    EXPECT_EQ(get("crmBuildLocation", "2002").find("<buildingLocation>"), std::string::npos);
    EXPECT_EQ(get("crmBuildLocation", "").find("<buildingLocation>"), std::string::npos);
}

TEST_F(AddressBookServiceTest, UploadAddsAContactAddressOfTheNamedUserOnly)
{
    // The address contains markup characters, to check that they are stored as sent and escaped
    // only in the XML reply below.
    EXPECT_EQ(post("uploadCrmBuildLocation",
                  { { "userId", "2002" }, { "address", "西湖路 8号 <东门> & 信箱" }, { "contactTel", "13900139000" },
                      { "contactName", "韩梅梅" }, { "projectId", "8" } }),
        "1");
    auto contacts = book().contacts("2002");
    ASSERT_EQ(contacts.size(), 1u);
    auto& added = contacts[0];
    EXPECT_EQ(added.address, "西湖路 8号 <东门> & 信箱");
    // Project 8 is found in the by-distance section of the project list.
    EXPECT_EQ(added.projectName, "西湖印象") << "named from the project list";
    // A newly added contact is not made the default: its flag is "2".
    EXPECT_EQ(added.isDefault, "2");
    EXPECT_TRUE(added.buildingId.empty());
    EXPECT_TRUE(added.authen.empty());
    // Generated ids are 36 characters long, unlike the two-character demo ids.
    EXPECT_EQ(added.relateId.size(), 36u);
    EXPECT_EQ(book().ownerOf(added.relateId), "2002");
    EXPECT_EQ(book().contacts("1001").size(), 1u) << "the demo user's list is untouched";
    EXPECT_NE(get("crmBuildLocation", "2002").find("西湖路 8号 &lt;东门&gt; &amp; 信箱"), std::string::npos);

    struct Case {
        const char* name;
        httplib::Params params;
    };
    // Each case leaves out one required field. Every case is refused with "0" and adds nothing.
    const Case refused[] = {
        { "no user", { { "address", "a" }, { "contactTel", "13900139000" }, { "contactName", "韩梅梅" } } },
        { "no address", { { "userId", "2002" }, { "contactTel", "13900139000" }, { "contactName", "韩梅梅" } } },
        { "no phone", { { "userId", "2002" }, { "address", "a" }, { "contactName", "韩梅梅" } } },
        { "no name", { { "userId", "2002" }, { "address", "a" }, { "contactTel", "13900139000" } } },
    };
    for (auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post("uploadCrmBuildLocation", c.params), "0");
    }
    EXPECT_EQ(book().contacts("2002").size(), 1u);
}

TEST_F(AddressBookServiceTest, SetDefaultTakesOnlyTheOwnersOwnRecordAndLeavesOneDefault)
{
    // A contact belonging to another user; its id is used below as a record that 1001 does not
    // own.
    auto other = book().addContact("2002", { .address = "a", .contactTel = "13900139000", .contactName = "韩梅梅" });
    struct Case {
        const char* name;
        httplib::Params params;
        const char* reply;
        const char* houseDefaults;
        const char* contactDefaults;
    };
    // Cases run in order on one shared state. The three refusals leave h1 as the default ("12",
    // "2"). Choosing c1 clears h1 ("22", "1"), so a single default spans both houses and contacts.
    // Choosing h2 then clears c1 ("21", "2").
    const Case cases[] = {
        { "another user's record", { { "userId", "1001" }, { "relateId", other } }, "0", "12", "2" },
        { "an unknown record", { { "userId", "1001" }, { "relateId", "nothing" } }, "0", "12", "2" },
        { "no user named", { { "relateId", "c1" } }, "0", "12", "2" },
        { "the owner's contact", { { "userId", "1001" }, { "relateId", "c1" } }, "1", "22", "1" },
        { "the owner's house", { { "userId", "1001" }, { "relateId", "h2" } }, "1", "21", "2" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post("setDefaultLocation", c.params), c.reply);
        EXPECT_EQ(defaults(book().houses("1001")), c.houseDefaults);
        EXPECT_EQ(defaults(book().contacts("1001")), c.contactDefaults);
    }
    // 2002's contact stays untouched throughout.
    EXPECT_EQ(defaults(book().contacts("2002")), "2");
}

// The order pages take the last house of the list as the delivery contact: the default one is last.
TEST_F(AddressBookServiceTest, TheHousesListEndsWithTheDefaultHouse)
{
    // A third house, stored after h1 and h2.
    book().addHouse("1001", { .projectId = "7", .buildingId = "B7-9" });
    // Reads the relateIds in reply order. 10 is the length of "<relateId>", and any id longer than
    // four characters is the generated one, reported as "new".
    auto order = [this] {
        auto body = get("getBuildLocation", "1001");
        std::vector<std::string> found;
        for (size_t at = body.find("<relateId>"); at != std::string::npos; at = body.find("<relateId>", at + 1)) {
            auto end = body.find("</relateId>", at);
            auto id = body.substr(at + 10, end - at - 10);
            found.push_back(id.size() > 4 ? "new" : id);
        }
        return found;
    };
    // With h1 as the default, h1 moves to the end, and h2 and the new house keep their order.
    EXPECT_EQ(order(), (std::vector<std::string> { "h2", "new", "h1" })) << "the others keep their order";
    ASSERT_EQ(post("setDefaultLocation", { { "userId", "1001" }, { "relateId", "h2" } }), "1");
    EXPECT_EQ(order(), (std::vector<std::string> { "h1", "new", "h2" }));
    ASSERT_EQ(post("setDefaultLocation", { { "userId", "1001" }, { "relateId", "c1" } }), "1");
    // With a contact as the default, no house is moved.
    EXPECT_EQ(order(), (std::vector<std::string> { "h1", "h2", "new" })) << "no default house: the order they came in";
}

TEST_F(AddressBookServiceTest, DeleteRefusesAnAuthenticatedHouseAndUnknownRecords)
{
    // Authentication is asked for, yet the house is stored as pending, so it can still be deleted.
    auto pending = book().addHouse("1001", { .projectId = "7", .buildingId = "B7-9", .authen = "1" });
    struct Case {
        std::string relateId;
        const char* reply;
    };
    // Cases run in order. Delete needs only the relateId, and it refuses an authenticated house,
    // an unknown or empty id, and c1 once c1 is gone.
    const Case cases[] = {
        { "h1", "0" }, // authenticated
        { "nothing", "0" }, { "", "0" }, { "c1", "1" }, { "h2", "1" }, // pending
        { pending, "1" }, // addHouse always adds a pending house
        { "c1", "0" }, // already gone
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.relateId);
        EXPECT_EQ(post("deleteCrmLocation", { { "relateId", c.relateId } }), c.reply);
    }
    // Only the authenticated house is left.
    EXPECT_EQ(ids(book().houses("1001")), (std::vector<std::string> { "h1" }));
    EXPECT_TRUE(book().contacts("1001").empty());
}

TEST_F(AddressBookServiceTest, UpdateChangesAContactAddressButNeverAHouse)
{
    // The update sends no projectId, so the contact keeps its empty one.
    EXPECT_EQ(post("updateCrmLocation",
                  { { "relateId", "c1" }, { "address", "新地址" }, { "contactName", "韩梅梅" },
                      { "contactTel", "13900139000" } }),
        "1");
    auto contact = book().contacts("1001").at(0);
    EXPECT_EQ(contact.address, "新地址");
    EXPECT_EQ(contact.contactName, "韩梅梅");
    EXPECT_EQ(contact.contactTel, "13900139000");
    EXPECT_EQ(contact.projectId, "") << "no projectId sent keeps the project";

    EXPECT_EQ(post("updateCrmLocation",
                  { { "relateId", "c1" }, { "address", "新地址" }, { "contactName", "韩梅梅" },
                      { "contactTel", "13900139000" }, { "projectId", "21" } }),
        "1");
    // Project 21 is found in the city-grouped section.
    EXPECT_EQ(book().contacts("1001").at(0).projectName, "望京花园");

    for (auto* relateId : { "h2", "nothing" }) {
        SCOPED_TRACE(relateId);
        EXPECT_EQ(post("updateCrmLocation",
                      { { "relateId", relateId }, { "address", "x" }, { "contactName", "韩梅梅" },
                          { "contactTel", "13900139000" } }),
            "0");
    }
    // h2 is second in the stored list, and the refused update left its address as SetUp wrote it.
    EXPECT_EQ(book().houses("1001").at(1).address, "地址 h2");
}

TEST_F(AddressBookServiceTest, AddedHouseAwaitsAuthenticationAndNamesItsOwner)
{
    // authen "1" is asked for but "2" is stored, and project 21's name is filled in from the
    // project list.
    auto relateId = book().addHouse("2002", { .projectId = "21", .buildingId = "B21-1", .authen = "1" });
    auto houses = book().houses("2002");
    ASSERT_EQ(houses.size(), 1u);
    EXPECT_EQ(houses[0].relateId, relateId);
    EXPECT_EQ(houses[0].authen, "2");
    EXPECT_EQ(houses[0].projectName, "望京花园");
    EXPECT_EQ(book().ownerOf(relateId), "2002");
    EXPECT_EQ(book().ownerOf("h1"), "1001");
    // ownerOf yields an empty result for an unknown record.
    EXPECT_FALSE(book().ownerOf("nothing"));
    EXPECT_NE(get("getBuildLocation", "2002").find("<authen>2</authen>"), std::string::npos);
}

}
