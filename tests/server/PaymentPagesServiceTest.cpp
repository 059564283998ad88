#include "server/ChargeRecordService.h"
#include "server/OperatorWebPagesService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using Pages = operatorstub::OperatorWebPagesService;

// The property payment pages over the demo bills: the resident's house, its unpaid lines, paying them once,
// and the payment orders.
class PaymentPagesServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        OperatorTest::SetUp();
        pages.install(server);
    }

    std::string get(const std::string& pathAndQuery, const std::string& agent = kAgent)
    {
        httplib::Headers headers { { "User-Agent", agent } };
        auto reply = client->Get(pathAndQuery, headers);
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    // The address of the link with the text, entities decoded.
    static std::string hrefOf(const std::string& body, const std::string& text)
    {
        std::smatch found;
        if (!std::regex_search(body, found, std::regex("<a href=\"([^\"]*)\">" + text)))
            return {};
        return std::regex_replace(found[1].str(), std::regex("&amp;"), "&");
    }

    static constexpr const char* kAgent { "Mozilla/5.0;kvtios(1001,7)" };
    std::filesystem::path demo { std::filesystem::path(__FILE__).parent_path() / "../../server/demo" };
    operatorstub::ChargeRecordService charges { demo };
    Pages pages { demo, charges };
};

TEST_F(PaymentPagesServiceTest, TheIndexNamesTheHouseAndItsUnpaidLines)
{
    auto index = get(std::string("/") + Pages::kIndexPath);
    EXPECT_NE(index.find("阳光花园 3栋 1单元 1202"), std::string::npos) << index;
    EXPECT_EQ(index.find("1001"), std::string::npos) << "no internal ids";
    EXPECT_NE(index.find("2026年11月"), std::string::npos);
    EXPECT_NE(index.find("待缴合计 ¥ 537.00"), std::string::npos);
    EXPECT_EQ(hrefOf(index, "缴费记录"), "/kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp");
    EXPECT_EQ(hrefOf(index, "返回首页"), "/kvtapp/page/tazu/propertyPayment/PaymentHomeClientPage.jsp");
    EXPECT_EQ(hrefOf(index, "去缴费"), std::string("/") + Pages::kPayPath + "?buildingId=B7-3-1202");

    // The resident's other house, and nobody else's.
    auto other = get(hrefOf(index, "切换到 阳光花园 5栋 2单元 303"));
    EXPECT_NE(other.find("待缴合计 ¥ 198.00"), std::string::npos) << other;
    auto stranger = get(std::string("/") + Pages::kIndexPath + "?buildingId=B7-3-1202", "A;kvtios(1002,7)");
    EXPECT_EQ(stranger.find("1202"), std::string::npos) << "another resident's house is not shown";
}

TEST_F(PaymentPagesServiceTest, ConfirmingPaysTheUnpaidLinesOnceAndTheOrderIsListed)
{
    auto confirm = get(std::string("/") + Pages::kPayPath + "?buildingId=B7-3-1202");
    auto pay = hrefOf(confirm, "确认支付 ¥ 537.00");
    ASSERT_FALSE(pay.empty()) << confirm;
    auto before = charges.payments().size();

    auto paid = get(pay);
    EXPECT_NE(paid.find("缴费成功"), std::string::npos) << paid;
    EXPECT_EQ(hrefOf(paid, "缴费记录"), "/kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp");
    ASSERT_EQ(charges.payments().size(), before + 1);
    EXPECT_EQ(charges.payments().back().payMentAmount, "537.00");
    auto building = charges.building("B7-3-1202");
    ASSERT_TRUE(building);
    for (auto& bill : building->bills)
        EXPECT_EQ(bill.billType, "1") << bill.receivableId;

    // The same confirmation again (a reload, or back and forward) pays nothing more.
    auto again = get(pay);
    EXPECT_EQ(again.find("缴费成功"), std::string::npos);
    EXPECT_EQ(charges.payments().size(), before + 1);
    EXPECT_NE(get(std::string("/") + Pages::kIndexPath).find("已全部缴清"), std::string::npos);

    auto orders = get(std::string("/") + Pages::kOrderListPath);
    auto newest = orders.find(charges.payments().back().paySerNo);
    ASSERT_NE(newest, std::string::npos) << orders;
    EXPECT_LT(newest, orders.find("G2612021940051001")) << "newest first";
    EXPECT_NE(orders.find("¥ 537.00"), std::string::npos);
}

TEST_F(PaymentPagesServiceTest, PayingNeedsTheHousesOwnerAndAnUnusedSerial)
{
    struct Case {
        std::string query;
        std::string agent;
    };
    const Case cases[] {
        { "?buildingId=B7-3-1202&paySerNo=X1", "A;kvtios(1002,7)" }, { "?buildingId=B7-3-1202&paySerNo=", kAgent },
        { "?buildingId=NOPE&paySerNo=X2", kAgent },
        { "?buildingId=B7-3-1202&paySerNo=G2612021940051001", kAgent }, // a serial paid before
    };
    auto before = charges.payments().size();
    for (auto& c : cases) {
        auto body = get(std::string("/") + Pages::kPaidPath + c.query, c.agent);
        EXPECT_EQ(body.find("缴费成功"), std::string::npos) << c.query;
    }
    EXPECT_EQ(charges.payments().size(), before);
    auto browser = client->Get(std::string("/") + Pages::kPaidPath + "?buildingId=B7-3-1202&paySerNo=X3");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->status, 403);
}

}
