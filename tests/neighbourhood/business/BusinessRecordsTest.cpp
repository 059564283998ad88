/*
 * Checks the record models that turn keyed text records into typed fields. The business and review
 * models read their own keys and derive a first picture, tags, a clamped score, a tel address and
 * a masked name. The address model builds a point only from coordinates that parse and lie in
 * range. The house models trim a trailing comma from pictures, read keys spelled as the records
 * spell them, and split selector XML by group. Each test builds a model straight from a record or
 * a text, with no server or screen, and compares the derived values with table-driven cases.
 */
#include "app/SurroundBusinessModel.h"
#include "neighbourhood/AddressModel.h"
#include "neighbourhood/business/SurroundBusinessReviewModel.h"
#include "neighbourhood/houses/newbuildings/BuildingDetailModel.h"
#include "neighbourhood/houses/HouseDetailModel.h"
#include "neighbourhood/houses/HouseListModel.h"
#include "neighbourhood/houses/HouseSelectorModel.h"
#include "neighbourhood/houses/newbuildings/ProjectSelectorModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(SurroundBusinessRecords, ReadTheirOwnKeysAndTellMissingFromEmpty)
{
    // The record carries both desc and description, and the expected desc shows the model takes
    // only the value under desc. An empty score stays an empty string, while the absent submitName
    // stays nullopt, so present-but-empty is kept apart from missing.
    SurroundBusinessReviewModel review({ { "desc", "很好" }, { "description", "x" }, { "score", "" } });
    EXPECT_EQ(review.desc, "很好") << "an evaluation's text arrives under \"desc\"";
    EXPECT_EQ(review.score, "");
    EXPECT_FALSE(review.submitName.has_value());

    // Pictures are comma-separated and the label is bar-separated. firstPicture gives the text
    // before the first comma, and tags splits the whole label, here into two entries.
    SurroundBusinessModel business({ { "businessPicUrl", "a/1.jpg,a/2.jpg" }, { "label", "生鲜|送货上门" } });
    EXPECT_EQ(business.firstPicture(), "a/1.jpg");
    EXPECT_EQ(business.tags(), (std::vector<std::string> { "生鲜", "送货上门" }));
    SurroundBusinessModel bare;
    EXPECT_FALSE(bare.firstPicture().has_value()) << "no picture at all shows none";
    // A missing label is split as if it were empty, so tags yields a vector holding one empty
    // string, not an empty vector.
    EXPECT_EQ(bare.tags(), (std::vector<std::string> { "" })) << "an empty label gives one empty tag";
}

TEST(SurroundBusinessRecords, ScoresAreNumbersWithinZeroToFive)
{
    struct Case {
        std::optional<std::string> score;
        double value;
    };
    // Each case sets the raw score text and expects scoreValue inside 0..5: 7 becomes 5 and -2
    // becomes 0. Text that does not parse, empty or absent text, nan and inf all give 0. A leading
    // space is accepted, so " 3.5" reads as 3.5.
    for (auto& [score, value] : std::vector<Case> { { "4.5", 4.5 }, { "0", 0 }, { "7", 5 }, { "-2", 0 }, { "abc", 0 },
             { "", 0 }, { std::nullopt, 0 }, { "nan", 0 }, { "inf", 0 }, { " 3.5", 3.5 } }) {
        SurroundBusinessModel business;
        business.score = score;
        EXPECT_DOUBLE_EQ(business.scoreValue(), value) << score.value_or("(absent)");
    }
}

TEST(SurroundBusinessRecords, OnlyDialablePhonesBecomeTelAddresses)
{
    struct Case {
        std::optional<std::string> phone;
        std::optional<std::string> url;
    };
    for (auto& [phone, url] : std::vector<Case> { { "0571-88886666", "tel://0571-88886666" },
             { "+86 138 0013 8000", "tel://+86 138 0013 8000" }, { "(0571)123#4", "tel://(0571)123#4" },
             { "", std::nullopt }, { std::nullopt, std::nullopt }, { "---", std::nullopt },
             { "123;x", std::nullopt }, { "123/../http://evil", std::nullopt }, { "12\n34", std::nullopt } }) {
        SurroundBusinessModel business;
        business.phone = phone;
        EXPECT_EQ(business.telURL(), url) << phone.value_or("(absent)");
    }
}

TEST(SurroundBusinessRecords, NamesAreMaskedByWholeCharacters)
{
    struct Case {
        std::optional<std::string> name;
        std::string masked;
    };
    // maskedName keeps the first UTF-8 character and puts one asterisk for each later character: a
    // two-character name gets one star, a five-character name four, and Tom gives T**. An empty or
    // absent name gives four asterisks, a single character is left bare, and an emoji counts as
    // one character. Each stray continuation byte after 'a' is masked as one character, while a
    // truncated two-byte lead sequence on its own comes back unchanged.
    for (auto& [name, masked] : std::vector<Case> { { "李雷", "李*" }, { "欧阳娜娜娜", "欧****" }, { "赵", "赵" },
             { "Tom", "T**" }, { "", "****" }, { std::nullopt, "****" }, { "😀ab", "😀**" },
             { "a\x80\x80", "a**" }, { "\xE6\x9D", "\xE6\x9D" } }) {
        EXPECT_EQ(SurroundBusinessReviewModel::maskedName(name), masked) << name.value_or("(absent)");
    }
}

TEST(AddressModelTest, OnlyCoordinatesThatParseAndLieOnEarthMakeAPoint)
{
    struct Case {
        std::optional<std::string> latitude, longitude;
        bool point;
    };
    // In these cases fromTexts makes a point when both texts parse completely as finite numbers,
    // with latitude within -90..90 and longitude within -180..180, ends included. Trailing text
    // (30x), an overflow (1e999), nan, missing or empty input, 90.1 and 180.5 each give nullopt.
    for (auto& [latitude, longitude, point] : std::vector<Case> { { "30.2741", "120.1551", true },
             { "-90", "180", true }, { "+45.5", "-179.9", true }, { "", "120", false },
             { std::nullopt, "120", false }, { "30", std::nullopt, false }, { "abc", "120", false },
             { "30x", "120", false }, { "90.1", "120", false }, { "30", "180.5", false }, { "nan", "1", false },
             { "1e999", "1", false } }) {
        auto made = AddressModel::fromTexts(latitude, longitude, "南门");
        EXPECT_EQ(made.has_value(), point) << latitude.value_or("-") << "," << longitude.value_or("-");
    }
    // A successful parse also keeps both numbers and the name exactly as given.
    auto made = AddressModel::fromTexts("30.2741", "120.1551", "南门");
    ASSERT_TRUE(made);
    EXPECT_DOUBLE_EQ(made->latitude, 30.2741);
    EXPECT_DOUBLE_EQ(made->longitude, 120.1551);
    EXPECT_EQ(made->addrName, "南门");
}

TEST(HouseRecords, PicPathDropsOnlyATrailingComma)
{
    struct Case {
        std::optional<std::string> sent, kept;
    };
    // Both the list and detail models drop one trailing comma only when text comes before it, so a
    // lone comma stays. Text without a comma, multi-byte text included, passes through, and an
    // absent picPath stays absent rather than becoming empty.
    for (auto& [sent, kept] : std::vector<Case> { { "a.jpg,", "a.jpg" }, { "a.jpg", "a.jpg" },
             { "a.jpg,b.jpg,", "a.jpg,b.jpg" }, { "房", "房" }, { "图片", "图片" }, { ",", "," }, { "", "" },
             { "x", "x" }, { std::nullopt, std::nullopt } }) {
        Record record;
        // The key is set only when the case has a value, so the nullopt case tests a record with
        // no picPath key at all.
        if (sent)
            record["picPath"] = *sent;
        EXPECT_EQ(HouseListModel(record).picPath, kept) << sent.value_or("(absent)");
        EXPECT_EQ(HouseDetailModel(record).picPath, kept) << sent.value_or("(absent)");
    }
}

TEST(HouseRecords, DetailTakesTheContactFromLinkMan)
{
    // The detail reads its contact from linkMan exactly, so a lowercase linkman key leaves it
    // absent. projectAdress and raleaseTime are matched with the spelling the record keys use.
    EXPECT_EQ(HouseDetailModel(Record { { "linkMan", "李先生" } }).linkman, "李先生");
    EXPECT_FALSE(HouseDetailModel(Record { { "linkman", "李先生" } }).linkman.has_value());
    EXPECT_EQ(HouseDetailModel(Record { { "projectAdress", "3幢" } }).projectAdress, "3幢");
    EXPECT_EQ(HouseListModel(Record { { "raleaseTime", "2026-12-01" } }).raleaseTime, "2026-12-01");
    EXPECT_FALSE(HouseListModel(Record {}).recordType.has_value());
}

TEST(HouseRecords, SelectorGroupsAreReadApartFromEachOther)
{
    // The reply puts a property entry between two orientation entries, so group must collect every
    // element of the named tag in document order, not one contiguous run.
    std::string reply = "<?xml version=\"1.0\"?><houseSelector>"
                        "<orientation><detailId>OR1</detailId><detailName>南北</detailName></orientation>"
                        "<property><detailId>P1</detailId><detailName>商品房</detailName></property>"
                        "<orientation><detailId>OR2</detailId><detailName>朝南</detailName></orientation>"
                        "</houseSelector>";
    // A group with no elements, an empty text, malformed XML and an absent reply all give an empty
    // list rather than failing.
    EXPECT_TRUE(HouseSelectorModel::group(reply, "roomType").empty());
    auto orientations = HouseSelectorModel::group(reply, "orientation");
    ASSERT_EQ(orientations.size(), 2u);
    EXPECT_EQ(orientations[1].detailId, "OR2");
    EXPECT_EQ(orientations[1].detailName, "朝南");
    EXPECT_EQ(HouseSelectorModel::group(reply, "property").size(), 1u);
    EXPECT_TRUE(HouseSelectorModel::group(std::string(), "orientation").empty());
    EXPECT_TRUE(HouseSelectorModel::group(std::string("<broken"), "orientation").empty());
    EXPECT_TRUE(ProjectSelectorModel::group(std::nullopt, "salesStatus").empty());
}

TEST(HouseRecords, BuildingDetailReadsItsFields)
{
    // An empty apartments value stays empty, and picPath, absent from the record, stays nullopt.
    BuildingDetailModel detail({ { "planningUsers", "500" }, { "apartments", "" }, { "averagePrice", "12000" } });
    EXPECT_EQ(detail.planningUsers, "500");
    EXPECT_EQ(detail.apartments, "");
    EXPECT_FALSE(detail.picPath.has_value());
}

}
