/*
 * Checks the repair and contact models on their own, with no screens or server. The cases cover
 * list-date trimming, building dial URLs, reading phone-book entries, choosing a track step's
 * date, splitting photo paths, and grouping service types parsed from an XML reply. Each test runs
 * a table of inputs through a static helper or initWithDictionary and compares the result field by
 * field.
 */
#include "app/OrderTrackModel.h"
#include "app/RequestRoad.h"
#include "home/butler/ConnectMode.h"
#include "home/repairs/MyPostRepair.h"
#include "home/repairs/OrderPostRepair.h"
#include "home/repairs/RepairCategories.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// shownDate removes the last three characters, counted as characters rather than bytes. For
// example, the 19-character "2016-05-01 08:30:15" keeps its first 16 characters. Any input of
// three characters or fewer becomes "".
TEST(RepairRecords, ListDateDropsTheLastThreeCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        { "2016-05-01 08:30:15", "2016-05-01 08:30" },
        { "2016-05-01 08:30", "2016-05-01 08" }, // no seconds: still three characters off, as the list does
        { "abc", "" },
        { "ab", "" },
        { "", "" },
        { "二〇一六年五月一日", "二〇一六年五" }, // characters, not bytes
        { "08:30:1五", "08:30" },
    };
    for (auto [date, shown] : cases)
        EXPECT_EQ(MyPostRepair::shownDate(date), shown) << date;
}

TEST(RepairRecords, OnlyPhoneNumbersDialAndTheirGroupsJoin)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "0571-88886600", "tel://0571-88886600" }, { "+86-13900139000", "tel://+86-13900139000" },
        { "13800138000", "tel://13800138000" }, { "0571 8888 6602", "tel://057188886602" }, { " 110 ", "tel://110" },
        { "   ", std::nullopt }, { "0571 - 1", "tel://0571-1" }, { "0571\t1", std::nullopt }, { "", std::nullopt },
        { "+", std::nullopt }, { "-110", std::nullopt }, { "110-", std::nullopt }, { "0571--1", std::nullopt },
        { "1+2", std::nullopt }, { "110;http://evil", std::nullopt }, { "110/../sms:1", std::nullopt },
        { "１１０", std::nullopt }, // full-width digits
    };
    for (auto& [number, url] : cases)
        EXPECT_EQ(ConnectMode::dialURL(number), url) << number;
}

TEST(RepairRecords, PhoneBookEntryReadsItsKeysAndShowsNoMadeUpAddress)
{
    ConnectMode entry;
    // The entry takes "name" as address and "phone" as telNo. With no address key, detailAddress
    // stays empty.
    entry.initWithDictionary({ { "callId", "P1" }, { "name", "物业服务中心" }, { "phone", "0571-1" } });
    EXPECT_EQ(entry.address, "物业服务中心");
    EXPECT_EQ(entry.telNo, "0571-1");
    EXPECT_FALSE(entry.detailAddress);
    // shownAddress tells an absent address ("") apart from an empty one, which gets the
    // placeholder text. Any other text is returned unchanged.
    EXPECT_EQ(ConnectMode::shownAddress(entry.detailAddress), "") << "no element: the label stays empty";
    EXPECT_EQ(ConnectMode::shownAddress(std::string()), "暂无地址");
    EXPECT_EQ(ConnectMode::shownAddress(std::string("文三路99号")), "文三路99号");
}

// A submitDate key that is present wins even when it is "". updateTime is used only when the key
// is absent, and with neither key submitDate stays nullopt.
TEST(RepairRecords, TrackStepFallsBackOnUpdateTimeOnlyWhenSubmitDateIsMissing)
{
    struct Case {
        Record record;
        std::optional<std::string> submitDate;
    };
    const Case cases[] = {
        { { { "trackDesc", "受理" }, { "submitDate", "2016-01-01 08:00:00" }, { "updateTime", "x" } },
            "2016-01-01 08:00:00" },
        { { { "trackDesc", "受理" }, { "updateTime", "2016-01-02 09:00:00" } }, "2016-01-02 09:00:00" },
        { { { "trackDesc", "受理" }, { "submitDate", "" }, { "updateTime", "2016-01-02 09:00:00" } }, "" },
        { { { "trackDesc", "受理" } }, std::nullopt },
    };
    for (auto& c : cases) {
        OrderTrackModel step;
        step.initWithDictionary(c.record);
        EXPECT_EQ(step.trackDesc, "受理");
        EXPECT_EQ(step.submitDate, c.submitDate);
    }
}

// The state field is read into statu. photoPaths splits filePath on commas and drops the empty
// pieces, so ",a.jpg,," gives just "a.jpg", and an absent or empty filePath gives none.
TEST(RepairRecords, DetailReadsStateAndSplitsPhotoPaths)
{
    const std::pair<std::optional<std::string>, std::vector<std::string>> cases[] = {
        { "a.jpg,b.jpg", { "a.jpg", "b.jpg" } },
        { "a.jpg", { "a.jpg" } },
        { "", {} },
        { std::nullopt, {} },
        { ",a.jpg,,", { "a.jpg" } },
    };
    for (auto& [filePath, paths] : cases) {
        Record record { { "state", "处理中" }, { "orderNum", "BX1" } };
        if (filePath)
            record["filePath"] = *filePath;
        OrderPostRepair post;
        post.initWithDictionary(record);
        EXPECT_EQ(post.statu, "处理中");
        EXPECT_EQ(post.photoPaths(), paths) << filePath.value_or("(none)");
    }
}

// A category with no serviceName shows as "?", so the list keeps one entry per category.
std::vector<std::string> names(const std::vector<RepairCategories::Category>& list)
{
    std::vector<std::string> out;
    for (auto& each : list)
        out.push_back(each->serviceName.value_or("?"));
    return out;
}

TEST(RepairRecords, CategoriesGroupSubTypesUnderTheirTopLevelTypeInReplyOrder)
{
    auto reply = RequestRoad::getArrayFromXML(std::string(R"(<list>
        <serviceType><serviceId>1</serviceId><serviceName>A</serviceName><parentId></parentId></serviceType>
        <serviceType><serviceId>11</serviceId><serviceName>A1</serviceName><parentId>1</parentId></serviceType>
        <serviceType><serviceId>2</serviceId><serviceName>B</serviceName><parentId></parentId></serviceType>
        <serviceType><serviceId>3</serviceId><serviceName>C</serviceName><parentId></parentId></serviceType>
        <serviceType><serviceId>31</serviceId><serviceName>C1</serviceName><parentId>3</parentId></serviceType>
        <serviceType><serviceId>12</serviceId><serviceName>A2</serviceName><parentId>1</parentId></serviceType>
        <serviceType><serviceId>99</serviceId><serviceName>orphan</serviceName><parentId>9</parentId></serviceType>
        <serviceType><serviceId>98</serviceId><serviceName>no parent element</serviceName></serviceType>
        <serviceType><serviceId>32</serviceId><serviceName>under a sub-type</serviceName><parentId>31</parentId></serviceType>
        <serviceType><serviceId></serviceId><serviceName>empty id</serviceName><parentId></parentId></serviceType>
    </list>)"),
        "serviceType");
    // categoryData keeps all 10 records in reply order. Only records with an empty parentId
    // element count as top-level, including the one whose serviceId is empty; the record with no
    // parentId element does not. Sub-types are grouped under the top-level type whose serviceId
    // equals their parentId, so the orphan (parent 9) and the sub-type of sub-type 31 appear in no
    // group.
    auto categories = RepairCategories::fromRecords(reply);
    EXPECT_EQ(categories.categoryData.size(), 10u);
    EXPECT_EQ(names(categories.parentCategory), (std::vector<std::string> { "A", "B", "C", "empty id" }));
    ASSERT_EQ(categories.childCategory.size(), 4u);
    EXPECT_EQ(names(categories.childrenOf(0)), (std::vector<std::string> { "A1", "A2" }));
    EXPECT_TRUE(categories.childrenOf(1).empty()) << "a type without sub-types";
    EXPECT_EQ(names(categories.childrenOf(2)), (std::vector<std::string> { "C1" })) << "after an empty one";
    EXPECT_TRUE(categories.childrenOf(3).empty()) << "top-level types are nobody's sub-types";
    // A row of -1 or any row from the number of top-level types upward gives an empty list rather
    // than failing.
    for (int64_t row : { -1, 4, 1000 })
        EXPECT_TRUE(categories.childrenOf(row).empty()) << row;
    // The top-level list holds records separate from those in categoryData, so the two compare
    // unequal even for the same type.
    EXPECT_NE(categories.parentCategory[0], categories.categoryData[0]) << "a record of its own for the parent list";
}

}
