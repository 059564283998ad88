#include "app/XmlReader.h"
#include "server/AddressBookService.h"
#include "server/HouseRegisterService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using operatorstub::AddressBookService;
using operatorstub::HouseRegisterService;

// Every operation of the module is posted under this prefix.
const std::string kModule = "/kvtapp/rest/crmServiceInfo/";
// Records count only as houseInfo elements directly inside houseInfoBeans.
const std::string kItems = "houseInfoBeans/houseInfo";

// Project 7: building 3 with two units of three floors of two rooms, building 5 with one unit of one floor
// of one room. Project 8 has an empty register; project 60 one floor of 8001 rooms.
const char* const kSeed = R"({
  "projects": [
    { "projectId": "7", "projectName": "阳光花园", "buildings": [
        { "number": "3", "units": 2, "floors": 3, "roomsPerFloor": 2 },
        { "number": "5", "units": 1, "floors": 1, "roomsPerFloor": 1 } ] },
    { "projectId": "8", "projectName": "西湖印象", "buildings": [] },
    { "projectId": "60", "projectName": "大楼", "buildings": [
        { "number": "1", "units": 1, "floors": 1, "roomsPerFloor": 8001 } ] }
  ]
})";

// Project 7 has 2 units x 3 floors x 2 rooms = 12 rooms in building 3 plus 1 in building 5, 13 in
// all, which the search paging relies on. Project 60's 8001 rooms sit one above the list cap.
class HouseRegisterServiceTest : public testing::Test {
protected:
    // The seed is written before the services are built; the data directory and the routes are set
    // before the server starts; the client is made last, because it needs the port the server
    // chose.
    void SetUp() override
    {
        writeFile(dataDir / "seed/house-register.json", kSeed);
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        server.setDataDirectory(dataDir);
        services->install(server);
        ASSERT_TRUE(server.start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    }

    // Creates missing parent directories; binary mode writes the contents byte for byte, with no
    // newline translation.
    static void writeFile(const fs::path& file, const std::string& contents)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }

    // Sends the params as a form; a missing reply or a status other than 200 is recorded with the
    // operation's name, and a missing reply yields an empty body.
    std::string post(const std::string& operation, const httplib::Params& params) const
    {
        auto reply = client->Post(kModule + operation, params);
        EXPECT_TRUE(reply) << operation;
        if (!reply)
            return {};
        EXPECT_EQ(reply->status, 200) << operation;
        return reply->body;
    }

    RecordList items(const std::string& operation, const httplib::Params& params) const
    {
        return XmlReader::getArrayFromXML(post(operation, params), kItems);
    }

    // A reply that holds no string answer reads as "<not XML>", which never equals an expected
    // "0", "1" or "2".
    std::string text(const std::string& operation, const httplib::Params& params) const
    {
        return XmlReader::getStringFromXML(post(operation, params)).value_or("<not XML>");
    }

    // One value per record, with "<absent>" for a missing key, so a missing field shows in the
    // comparison instead of throwing.
    static std::vector<std::string> column(const RecordList& list, const std::string& key)
    {
        std::vector<std::string> values;
        for (auto& item : list)
            values.push_back(item.count(key) ? item.at(key) : "<absent>");
        return values;
    }

    // The address book module of the same services instance, so houses added over HTTP can be read
    // back directly.
    AddressBookService& book() { return services->module<AddressBookService>(); }

    // A complete request that should be accepted: an eleven-digit phone, a name, role 2 and
    // project 7 by default. Tests change one field at a time.
    static httplib::Params authParams(const std::string& user, const std::string& room, const std::string& project = "7")
    {
        return { { "houseInfoId", room }, { "owenId", user }, { "regNumber", "13912345678" }, { "regName", "王小明" },
            { "propertyId", "2" }, { "projectId", project }, { "source", "3" } };
    }

    testsupport::TestHome home;
    fs::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::unique_ptr<httplib::Client> client;
};

// Each step feeds the converted id taken from the previous reply into the next query.
TEST_F(HouseRegisterServiceTest, EachStepListsTheChildrenOfItsParentAtTheItemPath)
{
    auto buildings = items("getHouserBuildingByParam", { { "projectId", "7" }, { "perSize", "8000" } });
    // Buildings come in seed order, each named by its number followed by a suffix.
    EXPECT_EQ(column(buildings, "address"), (std::vector<std::string> { "3栋", "5栋" }));
    auto buildingId = buildings.at(0).at("convertBuildingId");

    auto units = items("getHouserCellByParam", { { "projectId", "7" }, { "buildingId", buildingId }, { "perSize", "8000" } });
    EXPECT_EQ(column(units, "address"), (std::vector<std::string> { "1单元", "2单元" }));
    // The second unit of building 3.
    auto cellId = units.at(1).at("convertCellId");

    auto floors = items("getHouserFloorByParam",
        { { "projectId", "7" }, { "buildingId", buildingId }, { "cellId", cellId }, { "perSize", "8000" } });
    EXPECT_EQ(column(floors, "address"), (std::vector<std::string> { "1层", "2层", "3层" }));
    // The third floor, whose rooms are then listed.
    auto floorId = floors.at(2).at("convertFloorId");

    auto rooms = items("getHouserRoomByParam",
        { { "projectId", "7" }, { "buildingId", buildingId }, { "cellId", cellId }, { "floorId", floorId },
            { "perSize", "8000" } });
    // Rooms are named by floor then room number, so floor 3's rooms are 301 and 302.
    EXPECT_EQ(column(rooms, "address"), (std::vector<std::string> { "301", "302" }));
    auto ids = column(rooms, "infoId");
    EXPECT_NE(ids[0], ids[1]);
    // Every room carries an id of its own that is neither empty nor missing.
    EXPECT_TRUE(std::none_of(ids.begin(), ids.end(), [](auto& id) { return id.empty() || id == "<absent>"; }));
    // Only "houseInfo" directly inside "houseInfoBeans" counts as an item.
    EXPECT_EQ(XmlReader::getArrayFromXML(post("getHouserRoomByParam", {}), "houseInfo").size(), 0u);
}

TEST_F(HouseRegisterServiceTest, AnIdOutsideItsParentFindsNothing)
{
    auto b7 = items("getHouserBuildingByParam", { { "projectId", "7" } });
    auto cells = items("getHouserCellByParam", { { "projectId", "7" }, { "buildingId", b7.at(0).at("convertBuildingId") } });
    // The units of building 5, used to ask for a unit under building 3, which does not contain it.
    auto otherBuildingCells
        = items("getHouserCellByParam", { { "projectId", "7" }, { "buildingId", b7.at(1).at("convertBuildingId") } });
    struct Case {
        const char* what;
        std::string operation;
        httplib::Params params;
    };
    std::vector<Case> cases {
        { "unknown project", "getHouserBuildingByParam", { { "projectId", "999" } } },
        { "empty register", "getHouserBuildingByParam", { { "projectId", "8" } } },
        { "no project", "getHouserBuildingByParam", {} },
        { "building of project 7 asked under project 60", "getHouserCellByParam",
            { { "projectId", "60" }, { "buildingId", b7.at(0).at("convertBuildingId") } } },
        { "no building", "getHouserCellByParam", { { "projectId", "7" } } },
        { "unit of another building", "getHouserFloorByParam",
            { { "projectId", "7" }, { "buildingId", b7.at(0).at("convertBuildingId") },
                { "cellId", otherBuildingCells.at(0).at("convertCellId") } } },
        { "floor id that is a unit id", "getHouserRoomByParam",
            { { "projectId", "7" }, { "buildingId", b7.at(0).at("convertBuildingId") },
                { "cellId", cells.at(0).at("convertCellId") }, { "floorId", cells.at(0).at("convertCellId") } } },
    };
    // Each id that is valid somewhere else, or a missing parent, must find no rows.
    for (auto& each : cases)
        EXPECT_TRUE(items(each.operation, each.params).empty()) << each.what;
}

TEST_F(HouseRegisterServiceTest, PerSizeCapsAListAtEightThousand)
{
    // The parent ids of project 60's single floor are found once and reused by every case.
    auto floorPath = [this] {
        auto building = items("getHouserBuildingByParam", { { "projectId", "60" } }).at(0).at("convertBuildingId");
        auto cell = items("getHouserCellByParam", { { "projectId", "60" }, { "buildingId", building } })
                        .at(0)
                        .at("convertCellId");
        auto floor = items("getHouserFloorByParam", { { "projectId", "60" }, { "buildingId", building }, { "cellId", cell } })
                         .at(0)
                         .at("convertFloorId");
        return httplib::Params { { "projectId", "60" }, { "buildingId", building }, { "cellId", cell }, { "floorId", floor } };
    }();
    struct Case {
        const char* perSize;
        size_t expected;
    };
    // 8000 is kept as asked and 5 is honoured. 9000 is capped at 8000, and -3 and "12abc" also
    // give 8000, out of the 8001 rooms on the floor.
    for (auto& [perSize, expected] : std::vector<Case> {
             { "8000", 8000 }, { "5", 5 }, { "9000", 8000 }, { "-3", 8000 }, { "12abc", 8000 } }) {
        auto params = floorPath;
        params.emplace("perSize", perSize);
        auto rooms = items("getHouserRoomByParam", params);
        ASSERT_EQ(rooms.size(), expected) << "perSize " << perSize;
        // The list always starts at the first room of the floor.
        EXPECT_EQ(rooms.front().at("address"), "101") << "the first rooms of the floor";
    }
}

TEST_F(HouseRegisterServiceTest, AnAcceptedRequestAddsAPendingHouseThatTheBookLists)
{
    // Building 3, unit 2, floor 3, second room: room 302, matching the address checked below.
    auto room = services->module<HouseRegisterService>().projects().at("7").buildings.at(0).cells.at(1).floors.at(2).rooms.at(1);

    // "1" answers a request that added the house.
    EXPECT_EQ(text("authOwenerLocation", authParams("3001", room.infoId)), "1");
    auto houses = book().houses("3001");
    ASSERT_EQ(houses.size(), 1u);
    // A newly added house is pending, marked by authen "2".
    EXPECT_EQ(houses[0].authen, "2");
    // The house records the room's infoId as its buildingId.
    EXPECT_EQ(houses[0].buildingId, room.infoId);
    EXPECT_EQ(houses[0].projectId, "7");
    EXPECT_EQ(houses[0].projectName, "阳光花园");
    // The address joins the project name, building, unit and room with spaces.
    EXPECT_EQ(houses[0].address, "阳光花园 3栋 2单元 302");
    EXPECT_EQ(houses[0].contactName, "王小明");
    EXPECT_EQ(houses[0].contactTel, "13912345678");
    EXPECT_FALSE(houses[0].relateId.empty());

    // The book's own reply lists it for that resident only.
    auto listed = XmlReader::getArrayFromXML(post("getBuildLocation", { { "userId", "3001" } }), "buildingLocation");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].at("authen"), "2");
    EXPECT_TRUE(book().houses("3002").empty());

    // Asked again, pending or authenticated, the house is not added twice; another resident may add it.
    EXPECT_EQ(text("authOwenerLocation", authParams("3001", room.infoId)), "2");
    EXPECT_EQ(book().houses("3001").size(), 1u);
    // A different resident may add the same room and gets "1".
    EXPECT_EQ(text("authOwenerLocation", authParams("3002", room.infoId)), "1");
}

// Each case replaces one field of an otherwise valid request, and every one must answer "0".
TEST_F(HouseRegisterServiceTest, RefusedRequestsAddNothing)
{
    auto& projects = services->module<HouseRegisterService>().projects();
    auto room = projects.at("7").buildings.at(0).cells.at(0).floors.at(0).rooms.at(0).infoId;
    auto otherProjectRoom = projects.at("60").buildings.at(0).cells.at(0).floors.at(0).rooms.at(0).infoId;
    struct Case {
        const char* what;
        const char* key;
        std::string value;
    };
    std::vector<Case> cases {
        { "room of another project", "houseInfoId", otherProjectRoom },
        { "unknown room", "houseInfoId", "h7-9-9-909" },
        { "no room", "houseInfoId", "" },
        { "project of the empty register", "projectId", "8" },
        { "no resident", "owenId", "" },
        { "role 0", "propertyId", "0" },
        { "role 4", "propertyId", "4" },
        { "no name", "regName", "" },
        { "ten-digit phone", "regNumber", "1391234567" },
        { "phone with a letter", "regNumber", "1391234567x" },
    };
    for (auto& each : cases) {
        auto params = authParams("3001", room);
        // Params is a multimap, so the old value is erased first; emplace alone would send two
        // values under the key.
        params.erase(each.key);
        params.emplace(each.key, each.value);
        EXPECT_EQ(text("authOwenerLocation", params), "0") << each.what;
    }
    EXPECT_TRUE(book().houses("3001").empty());
    // The case with an empty resident id recorded nothing under the empty id either.
    EXPECT_TRUE(book().houses("").empty());
}

// Eight requests for the same room by the same resident arrive at once; exactly one adds it and
// the other seven see it already there.
TEST_F(HouseRegisterServiceTest, SimultaneousRequestsForOneHouseAddItOnce)
{
    auto room = services->module<HouseRegisterService>().projects().at("7").buildings.at(1).cells.at(0).floors.at(0).rooms.at(0);
    std::vector<std::future<std::string>> replies;
    for (int i = 0; i < 8; ++i) {
        // Each request opens its own client connection. room is captured by reference, and every
        // future is waited on below, while room is still in scope.
        replies.push_back(std::async(std::launch::async, [this, &room] {
            httplib::Client own("127.0.0.1", server.port());
            auto reply = own.Post(kModule + "authOwenerLocation", authParams("3005", room.infoId));
            return reply ? XmlReader::getStringFromXML(reply->body).value_or("") : std::string("no reply");
        }));
    }
    std::vector<std::string> answers;
    for (auto& reply : replies)
        answers.push_back(reply.get());
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "1"), 1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "2"), 7);
    EXPECT_EQ(book().houses("3005").size(), 1u);
}

TEST_F(HouseRegisterServiceTest, OwnerRequestsNeedAKnownRecordAndAMobileNumber)
{
    // addHouse returns the relateId that the owner request names as its addressId.
    auto relateId = book().addHouse("3001", { .address = "x", .projectId = "7", .buildingId = "h7-3-1-101" });
    struct Case {
        const char* what;
        std::string addressId;
        const char* phone;
        const char* expected;
    };
    // Only a known record with a full-length mobile number answers "1"; an unknown or empty
    // record, or a six-digit phone, answers "0".
    for (auto& each : std::vector<Case> {
             { "known record", relateId, "13912345678", "1" },
             { "unknown record", "6b1f0d7e-0000-4000-8000-000000000000", "13912345678", "0" },
             { "no record", "", "13912345678", "0" },
             { "phone too short", relateId, "139123", "0" },
         })
        EXPECT_EQ(text("uploadAuthLocation", { { "addressId", each.addressId }, { "regNumber", each.phone } }), each.expected)
            << each.what;
}

TEST_F(HouseRegisterServiceTest, SearchFindsRoomsByNumberOrTextOnePageAtATime)
{
    // Every search is made in project 7, ten rows to a page unless base is changed.
    auto search = [this](httplib::Params params) {
        params.emplace("projectId", "7");
        return items("getHouserInfoByParam", params);
    };
    auto base = [](const char* building, const char* unit, const char* floor, const char* room, const char* page) {
        return httplib::Params { { "houseBuiding", building }, { "houseCell", unit }, { "houseFloor", floor },
            { "houseRoom", room }, { "pageNum", page }, { "perSize", "10" } };
    };
    // Plain numbers and numbers followed by their suffixes both match, and an empty field matches
    // anything.
    EXPECT_EQ(column(search(base("3", "2", "3", "302", "1")), "address"),
        (std::vector<std::string> { "阳光花园 3栋 2单元 302" }));
    EXPECT_EQ(column(search(base("3栋", "2单元", "3层", "", "1")), "address"),
        (std::vector<std::string> { "阳光花园 3栋 2单元 301", "阳光花园 3栋 2单元 302" }));
    // Thirteen rooms in all: pages of ten, then three, then none.
    EXPECT_EQ(search(base("", "", "", "", "1")).size(), 10u);
    // The second page holds rooms 11 to 13: the two of building 3, unit 2, floor 3, then building
    // 5's only room, so rooms are ordered by building, unit, floor and room.
    EXPECT_EQ(column(search(base("", "", "", "", "2")), "address"),
        (std::vector<std::string> { "阳光花园 3栋 2单元 301", "阳光花园 3栋 2单元 302", "阳光花园 5栋 1单元 101" }));
    EXPECT_TRUE(search(base("", "", "", "", "3")).empty());
    auto found = search(base("5", "", "", "", "1"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].at("infoId").empty());
    EXPECT_EQ(found[0].at("projectId"), "7");

    // Calls items directly, so no projectId is sent and nothing is found.
    EXPECT_TRUE(items("getHouserInfoByParam", base("3", "", "", "", "1")).empty()) << "no project";
    // A page number of zero or one that is not a number gives no rows.
    EXPECT_TRUE(search(base("", "", "", "", "0")).empty());
    EXPECT_TRUE(search(base("", "", "", "", "x")).empty());
}

}
