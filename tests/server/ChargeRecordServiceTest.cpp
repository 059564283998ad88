/*
 * Tests the charge-record module against a seeded bills.xml. SetUp writes two owners' buildings,
 * builds a ChargeRecordService over dataDir, lets the base fixture start the server and installs
 * the service's routes. The helpers fetch a list path and parse its XML into records through
 * RequestRoad::getArrayFromXML, take one column of those records, and post payment forms to read
 * back the text answer. The tests cover house lists, the unpaid summary, bill lines by type and by
 * month, upload validation with serial-number deduplication, record listing by phone, and a
 * scripted upload answer.
 */
#include "app/RequestRoad.h"
#include "server/ChargeRecordService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using operatorstub::ChargeRecordService;

// One owner (account 13900000000, user 2001) with one house of three bill lines, one of them unpaid, and one
// earlier payment record; a second owner's house with nothing on it.
class ChargeRecordServiceTest : public OperatorTest {
protected:
    // B1 holds three bills, and only R2 has settlementStatus 0. It also holds one earlier payment
    // record, G1, in state 2. B2 carries nothing. The service must be built before the base SetUp
    // and installed after it, once the server exists.
    void SetUp() override
    {
        writeFile(dataDir / "seed" / "bills.xml",
            R"(<?xml version="1.0" encoding="UTF-8"?><charges>
<building><ownerId>13900000000</ownerId><userId>2001</userId><ownerPhone>13900000000</ownerPhone>
  <buildingId>B1</buildingId><address>一栋 101</address><houseId>H1</houseId><location>1-101</location>
  <buildAddress>一栋101室</buildAddress><isDefault>1</isDefault><authType>1</authType><prepaidAmount>8.00</prepaidAmount>
  <bill><receivableId>R1</receivableId><fiName>物业费</fiName><billDate>11/2026</billDate><receivable>100.50</receivable><settlementStatus>1</settlementStatus><billType>1</billType></bill>
  <bill><receivableId>R2</receivableId><fiName>水费</fiName><billDate>12/2026</billDate><receivable>20.25</receivable><settlementStatus>0</settlementStatus><billType>0</billType></bill>
  <bill><receivableId>R3</receivableId><fiName>停车费</fiName><billDate>12/2026</billDate><receivable>1.10</receivable><settlementStatus>1</settlementStatus><billType>1</billType></bill>
  <paymentRecord><payMentAmount>100.50</payMentAmount><payMentDate>2026-11-05 10:00:00</payMentDate><paymentType>409</paymentType><paySerNo>G1</paySerNo><state>2</state></paymentRecord>
</building>
<building><ownerId>13700000000</ownerId><userId>2002</userId><ownerPhone>13700000000</ownerPhone><buildingId>B2</buildingId></building>
</charges>)");
        charges = std::make_unique<ChargeRecordService>(dataDir);
        OperatorTest::SetUp();
        charges->install(server);
    }

    // Unlike the seller tests, these paths take no /kvtapp prefix, only a leading slash. A missing
    // reply or a non-200 status fails the expectation, and a missing reply also returns an empty
    // list.
    RecordList list(const std::string& path, const std::string& query, const std::string& element)
    {
        auto reply = client->Get(std::string("/") + path + "?" + query);
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? RequestRoad::getArrayFromXML(reply->body, element) : RecordList {};
    }

    // A record that lacks the key contributes "-", so the comparison shows the gap instead of at()
    // throwing.
    std::vector<std::string> column(const RecordList& records, const std::string& key)
    {
        std::vector<std::string> values;
        for (auto& record : records)
            values.push_back(record.count(key) ? record.at(key) : "-");
        return values;
    }

    // On a transport failure or a non-text body it returns a marker string, so these outcomes can
    // never compare equal to "0" or "1".
    std::string upload(const httplib::Params& params)
    {
        auto reply = client->Post(std::string("/") + ChargeRecordService::kUploadPaymentRecordPath, params);
        if (!reply || reply->status != 200)
            return "no reply";
        return RequestRoad::getStringFromXML(reply->body).value_or("not a text reply");
    }

    // Builds a sound form for house B1. ownerId here is the user id 2001, while house lists are
    // asked by the account 13900000000. The date and type are fixed, so two calls with the same
    // amount and serial form the identical record.
    static httplib::Params payment(const std::string& amount, const std::string& serial)
    {
        return { { "buildingId", "B1" }, { "paymentAmount", amount }, { "ownerId", "2001" },
            { "paymentDate", "2026-12-13 08:00:00" }, { "paymentType", "409" }, { "paySerNo", serial } };
    }

    std::unique_ptr<ChargeRecordService> charges;
};

TEST_F(ChargeRecordServiceTest, HousesSummaryAndBillLines)
{
    auto houses = list(ChargeRecordService::kBuildingListPath, "ownerId=13900000000", "building");
    ASSERT_EQ(houses.size(), 1u);
    EXPECT_EQ(houses[0].at("buildingId"), "B1");
    EXPECT_EQ(houses[0].at("buildAddress"), "一栋101室");
    EXPECT_TRUE(list(ChargeRecordService::kBuildingListPath, "ownerId=2001", "building").empty())
        << "houses are listed by the account name, not the user id";

    // unpaidAmount is 20.25, the receivable of R2 alone, since it is the only bill with
    // settlementStatus 0. prepaidAmount is read from the house.
    auto summary = list(ChargeRecordService::kPaymentListPath, "buildingId=B1", "payment");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].at("prepaidAmount"), "8.00");
    EXPECT_EQ(summary[0].at("unpaidAmount"), "20.25");
    EXPECT_TRUE(list(ChargeRecordService::kPaymentListPath, "buildingId=B9", "payment").empty());

    struct Case {
        std::string path, query, element;
        std::vector<std::string> ids;
    };
    // billType=1 lists all three lines, while billType=0 lists only R2, the single line seeded
    // with type 0. A year-month date matches bill dates written as month/year, and an empty date
    // lists nothing.
    for (auto& c : std::vector<Case> {
             { ChargeRecordService::kBillCateLogListPath, "buildingId=B1&billType=1", "billCateLog", { "R1", "R2", "R3" } },
             { ChargeRecordService::kBillCateLogListPath, "buildingId=B1&billType=0", "billCateLog", { "R2" } },
             { ChargeRecordService::kBillCateLogListPath, "buildingId=B2&billType=1", "billCateLog", {} },
             { ChargeRecordService::kBillListPath, "buildingId=B1&date=2026-12", "bill", { "R2", "R3" } },
             { ChargeRecordService::kBillListPath, "buildingId=B1&date=2026-11", "bill", { "R1" } },
             { ChargeRecordService::kBillListPath, "buildingId=B1&date=", "bill", {} },
         }) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(column(list(c.path, c.query, c.element), "receivableId"), c.ids);
    }
}

TEST_F(ChargeRecordServiceTest, KeepsOnlySoundPaymentRecordsOfTheHousesOwner)
{
    struct Case {
        const char* name;
        httplib::Params params;
        std::string answer;
    };
    // httplib::Params is a multimap, so the old value is erased first; emplace alone would add a
    // second value under the same key.
    auto with = [](httplib::Params params, const std::string& key, const std::string& value) {
        params.erase(key);
        params.emplace(key, value);
        return params;
    };
    auto base = payment("12.50", "G100");
    // The cases run in order against one service, so each "serial used again" case meets the G100
    // record kept by the first case. An amount needs exactly two decimals and must lie between
    // 0.10 and 9999999999999.99.
    for (auto& c : std::vector<Case> {
             { "sound", base, "1" },
             // The app sends a record again, as registered, once the wallet paid: the same record, kept once.
             { "the same record again", base, "1" },
             { "serial used again, another amount", payment("12.51", "G100"), "0" },
             { "serial used again, another date", with(base, "paymentDate", "2026-12-13 08:00:01"), "0" },
             { "serial used again, another house", with(base, "buildingId", "B2"), "0" },
             { "serial used again, another owner", with(base, "ownerId", "2002"), "0" },
             { "serial used again, another type", with(base, "paymentType", "410"), "0" },
             { "the minimum", payment("0.10", "G101"), "1" },
             { "below the minimum", payment("0.09", "G102"), "0" },
             { "one decimal", payment("12.5", "G103"), "0" },
             { "not a number", payment("nan", "G104"), "0" },
             { "negative", payment("-5.00", "G105"), "0" },
             { "another owner", with(payment("5.00", "G106"), "ownerId", "2002"), "0" },
             { "no owner", with(payment("5.00", "G107"), "ownerId", ""), "0" },
             { "unknown house", with(payment("5.00", "G108"), "buildingId", "B9"), "0" },
             { "other payment type", with(payment("5.00", "G109"), "paymentType", "410"), "0" },
             { "no serial", payment("5.00", ""), "0" },
             // The app's own bound: the largest amount it sends is kept, a larger one could not come from it.
             { "the most the app pays", payment("9999999999999.99", "G110"), "1" },
             { "twelve whole digits", payment("999999999999.99", "G111"), "1" },
             { "past the most the app pays", payment("10000000000000.00", "G112"), "0" },
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(upload(c.params), c.answer);
    }
    // Five answers are "1", but the repeated sound record is kept once, so 4 new records plus the
    // seeded G1 make 5. They are in upload order after the seed, and a new record is stored with
    // state "1".
    auto kept = charges->payments();
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[1].payMentAmount, "12.50");
    EXPECT_EQ(kept[1].paySerNo, "G100");
    EXPECT_EQ(kept[1].state, "1");
    EXPECT_EQ(kept[2].payMentAmount, "0.10");
    EXPECT_EQ(kept[3].payMentAmount, "9999999999999.99");
}

// The new upload lists ahead of the seeded G1, newest first, and both records' type 409 comes back
// as the same label. Only the house's ownerPhone finds the records; another phone, an empty phone
// or a missing phone lists nothing.
TEST_F(ChargeRecordServiceTest, PaymentRecordsNewestFirstForTheOwnersPhoneOnly)
{
    ASSERT_EQ(upload(payment("12.50", "G100")), "1");
    auto records = list(ChargeRecordService::kPaymentRecordListPath, "buildingId=B1&phone=13900000000", "paymentRecord");
    EXPECT_EQ(column(records, "payMentAmount"), (std::vector<std::string> { "12.50", "100.50" }));
    EXPECT_EQ(column(records, "state"), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(column(records, "paymentType"), (std::vector<std::string> { "线上缴费", "线上缴费" }));
    // Each names the serial number it was registered under, so that a payment finds its own record's state.
    EXPECT_EQ(column(records, "paySerNo"), (std::vector<std::string> { "G100", "G1" }));
    for (auto query : { "buildingId=B1&phone=13700000000", "buildingId=B1&phone=", "buildingId=B1" }) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(list(ChargeRecordService::kPaymentRecordListPath, query, "paymentRecord").empty());
    }
}

// With the scripted answer "0", even a sound form is answered 0 and nothing is added, which leaves
// only the seeded record.
TEST_F(ChargeRecordServiceTest, AScriptedAnswerKeepsNothing)
{
    charges->setUploadAnswer("0");
    EXPECT_EQ(upload(payment("12.50", "G100")), "0");
    EXPECT_EQ(charges->payments().size(), 1u);
}

}
