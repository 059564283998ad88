/*
 * Tests the visitor pass service over HTTP with its clock fixed to a test-controlled time. SetUp
 * writes a login reply naming 1001 and one visit reason (R01), makes 1002 a resident in a
 * DoorKeyService, and builds the VisitorService on it. The tests cover how the JSON pass form is
 * checked and the codes it returns. They cover the pass limit, which counts only passes still
 * valid at the current time, and the QR pictures served for each pass, which scan back to their
 * keys. They also cover the separate XML save form, with its detail page and picture.
 */
#include "server/VisitorService.h"
#include "platform/media/QRCode.h"
#include "platform/net/Http.h"
#include "platform/ui/Image.h"
#include "server/DoorKeyService.h"
#include "tests/server/OperatorTest.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <map>

using operatorstub::VisitorService;

namespace {

using Form = std::map<std::string, std::string>;

// Milliseconds since 1970 of a local "yyyy-MM-dd HH:mm".
int64_t localMs(int year, int month, int day, int hour, int minute)
{
    // tm_isdst of -1 leaves daylight saving to mktime, and the result is in the machine's local
    // zone. For example, localMs(2015, 12, 30, 9, 0) is 09:00 local on 30 Dec 2015, the fixture's
    // starting now.
    std::tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&fields)) * 1000;
}

class VisitorServiceTest : public OperatorTest {
protected:
    // The clock lambda reads the fixture's now at every call, so a test that moves now moves the
    // service's time too. The service is installed only after OperatorTest::SetUp.
    void SetUp() override
    {
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/login.xml", "<root><list><userId>1001</userId></list></root>");
        writeFile(dataDir / "seed/visit-reasons.xml",
            "<reasons><visitReason><reasonId>R01</reasonId><reasonName>探亲访友</reasonName></visitReason></reasons>");
        doors = std::make_unique<operatorstub::DoorKeyService>(dataDir);
        doors->addResident("1002");
        service = std::make_unique<VisitorService>(dataDir, *doors);
        service->setNow([this] { return now; });
        OperatorTest::SetUp();
        service->install(server);
    }

    // A pass from 1001 for two visitors, 10:00 on 30 Dec to 10:00 on 31 Dec, one hour after the
    // starting now. The end time carries its "至" prefix as the form sends it.
    static Form goodForm()
    {
        return { { "ownerId", "1001" }, { "projectId", "7" }, { "visitorName", "王五" }, { "total", "2" },
            { "target", "访友" }, { "driveCar", "是" }, { "times", "1" }, { "startTime", "2015-12-30 10:00" },
            { "endTime", "至2015-12-31 10:00" }, { "version", "1.0" }, { "rst", "x" } };
    }

    // Parsing without exceptions turns a non-JSON body into a discarded value instead of throwing,
    // so a bad reply fails the expectations that follow.
    nlohmann::json post(const std::string& path, const Form& form)
    {
        net::Fields fields(form.begin(), form.end());
        auto reply = client->Post("/" + path + "?", net::formEncode(fields), "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        return reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json {};
    }

    // The status is checked here, so a call made only to expect a 404 needs no further test.
    std::string get(const std::string& pathAndQuery, int expectedStatus = 200)
    {
        auto reply = client->Get("/" + pathAndQuery);
        EXPECT_TRUE(reply);
        if (!reply)
            return {};
        EXPECT_EQ(reply->status, expectedStatus) << pathAndQuery;
        return reply->body;
    }

    VisitorService::Clock::time_point now { std::chrono::milliseconds { localMs(2015, 12, 30, 9, 0) } };
    std::unique_ptr<operatorstub::DoorKeyService> doors;
    std::unique_ptr<VisitorService> service;
};

TEST_F(VisitorServiceTest, APassNeedsAResidentAndAUsableForm)
{
    struct Case {
        const char* field;
        const char* value;
        const char* code;
        const char* subCode;
    };
    // Each case changes one field of goodForm. An unknown or empty owner gives IODB0002 with no
    // subCode, and an unusable field gives IOD0010.2. An end at 09:59 falls before the 10:00
    // start. The last two cases are accepted, which is why exactly two passes are kept.
    const Case cases[] {
        { "ownerId", "", "IODB0002", nullptr },
        { "ownerId", "9999", "IODB0002", nullptr },
        { "visitorName", "", "IOD0010", "IOD0010.2" },
        { "total", "", "IOD0010", "IOD0010.2" },
        { "total", "0", "IOD0010", "IOD0010.2" },
        { "total", "2x", "IOD0010", "IOD0010.2" },
        { "driveCar", "1", "IOD0010", "IOD0010.2" },
        { "startTime", "2015-12-30", "IOD0010", "IOD0010.2" },
        { "endTime", "至2015-12-30 09:59", "IOD0010", "IOD0010.2" },
        { "endTime", "2015-12-30 10:00", "IOD00000", nullptr },
        { "target", "", "IOD00000", nullptr },
    };
    for (auto& c : cases) {
        auto form = goodForm();
        form[c.field] = c.value;
        auto reply = post(VisitorService::kPassPath, form);
        EXPECT_EQ(reply.value("code", ""), c.code) << c.field << "=" << c.value;
        EXPECT_EQ(reply.value("subCode", ""), c.subCode ? c.subCode : "") << c.field << "=" << c.value;
    }
    EXPECT_EQ(service->passes().size(), 2u);
}

TEST_F(VisitorServiceTest, PassesAreListedWithTheirQRPicturesAndLimitedWhileValid)
{
    // With a limit of 2, the third pass at 09:00 on 30 Dec is refused with IOD0010.1, because both
    // earlier passes are still valid.
    service->setPassLimit(2);
    auto first = post(VisitorService::kPassPath, goodForm());
    ASSERT_EQ(first["code"], "IOD00000");
    auto key = first["body"]["key"].get<std::string>();
    auto keyUrl = first["body"]["keyUrl"].get<std::string>();
    EXPECT_EQ(keyUrl, server.baseURL() + VisitorService::kQRCodePath + "?key=" + key);
    // The picture is fetched by the path left after the base URL and must scan back to the same
    // key; an unknown key gets 404.
    auto picture = ui::Image::fromData(get(keyUrl.substr(server.baseURL().size())));
    EXPECT_EQ(media::QRCode::scan(picture), key);
    get(std::string(VisitorService::kQRCodePath) + "?key=nobody", 404);

    auto second = goodForm();
    second["visitorName"] = "李四";
    second["driveCar"] = "否";
    EXPECT_EQ(post(VisitorService::kPassPath, second)["code"], "IOD00000");
    auto third = post(VisitorService::kPassPath, goodForm());
    EXPECT_EQ(third["code"], "IOD0010");
    EXPECT_EQ(third["subCode"], "IOD0010.1");
    // Once the passes have ended they no longer count.
    now += std::chrono::hours(48);
    // At 09:00 on 1 Jan 2016 both earlier passes ended on 31 Dec, so this fourth pass is allowed.
    // The list holds three passes, since the refused one was never kept.
    auto later = goodForm();
    later["startTime"] = "2016-01-01 10:00";
    later["endTime"] = "至2016-01-02 10:00";
    EXPECT_EQ(post(VisitorService::kPassPath, later)["code"], "IOD00000");

    auto list = post(VisitorService::kListPath, { { "ownerId", "1001" }, { "version", "1.0" } });
    ASSERT_EQ(list["code"], "IOD00000");
    ASSERT_EQ(list["visitors"].size(), 3u);
    auto& pass = list["visitors"][0];
    EXPECT_EQ(pass["visitorName"], "王五");
    EXPECT_EQ(pass["total"], 2);
    // The listing gives driveCar as a number, 1 for "是" and 0 for "否" below, and gives times as
    // the local milliseconds of the form's strings.
    EXPECT_EQ(pass["driveCar"], 1);
    EXPECT_EQ(list["visitors"][1]["driveCar"], 0);
    EXPECT_EQ(pass["startTime"], localMs(2015, 12, 30, 10, 0));
    EXPECT_EQ(pass["endTime"], localMs(2015, 12, 31, 10, 0));
    EXPECT_EQ(pass["keyUrl"], keyUrl);
    // Resident 1002 has no passes and gets an empty list, while unknown 9999 is refused.
    EXPECT_TRUE(post(VisitorService::kListPath, { { "ownerId", "1002" } })["visitors"].empty());
    EXPECT_EQ(post(VisitorService::kListPath, { { "ownerId", "9999" } })["code"], "IODB0002");
}

TEST_F(VisitorServiceTest, TheAppServerFormKeepsOnlyCompletePassesOfResidents)
{
    EXPECT_NE(
        get(std::string(VisitorService::kReasonsPath)).find("<reasonName>探亲访友</reasonName>"), std::string::npos);
    Form good { { "projectId", "7" }, { "ownerId", "1001" }, { "houseInfoId", "B1" }, { "telephone", "138" },
        { "visitor", "王五" }, { "availNumber", "5" }, { "visitReason", "R01" }, { "availDate", "2016-03-02" } };
    struct Case {
        const char* field;
        const char* value;
        bool saved;
    };
    // Each of the first six changes makes the save answer 0, with 6 visitors refused where the
    // good form's 5 pass. Only an empty telephone is still saved, so exactly one pass is kept.
    const Case cases[] {
        { "ownerId", "9999", false },
        { "houseInfoId", "", false },
        { "visitor", "", false },
        { "availNumber", "6", false },
        { "visitReason", "R99", false },
        { "availDate", "2016-3-2x", false },
        { "telephone", "", true },
    };
    for (auto& c : cases) {
        auto form = good;
        form[c.field] = c.value;
        net::Fields fields(form.begin(), form.end());
        auto reply = client->Post(
            std::string("/") + VisitorService::kSavePath, net::formEncode(fields), "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply);
        EXPECT_NE(reply->body.find(c.saved ? ">1<" : ">0<"), std::string::npos) << c.field << "=" << c.value;
    }
    ASSERT_EQ(service->crmPasses().size(), 1u);

    auto detail = get(std::string(VisitorService::kDetailPath) + "?ownerId=1001");
    // The first saved pass gets id 1, its picture scans to VISITPASS-1, and id 2 is 404 because
    // nothing else was saved.
    EXPECT_NE(detail.find("<codePath>visitpass/qrcode.png?id=1</codePath>"), std::string::npos);
    EXPECT_EQ(get(std::string(VisitorService::kDetailPath) + "?ownerId=1002").find("crmVisitPass"), std::string::npos);
    auto picture = ui::Image::fromData(get("files/visitpass/qrcode.png?id=1"));
    EXPECT_EQ(media::QRCode::scan(picture), "VISITPASS-1");
    get("files/visitpass/qrcode.png?id=2", 404);
}

}
