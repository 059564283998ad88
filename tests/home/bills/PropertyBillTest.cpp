/*
 * Exercises the property-bill pages against the demo operator data: the bill timeline, pay,
 * prepay, history, detail and the house picker. The fixture replaces the app's pay-method maker
 * with one that records each call and returns PayMethodStandIn, then restores the original
 * afterwards. defaultHouses overrides the server's default-house answer, and sent collects one
 * parameter from every recorded request to a path. Pay flows are traced from the typed amount,
 * through the payment record registered on the server, to the pay-method call made under that
 * record's serial number.
 */
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "app/Screens.h"
#include "home/bills/BillDetailTableViewCell.h"
#include "home/bills/BillDetailViewController.h"
#include "home/bills/BillHistoryTableViewCell.h"
#include "home/bills/BillHistoryViewController.h"
#include "home/bills/PayBillViewController.h"
#include "home/bills/PaymentHistoryModel.h"
#include "home/bills/PrepayBillViewController.h"
#include "home/bills/PropertyBillBuildingSelectViewController.h"
#include "home/bills/PropertyBillTableViewCell.h"
#include "home/bills/PropertyBillViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "server/ChargeRecordService.h"
#include "server/RepairService.h"
#include "server/SeedXml.h"
#include "tests/home/PropertyPagesFixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using operatorstub::ChargeRecordService;
using operatorstub::RecordedRequest;
using operatorstub::Reply;
using propertypages::kNetworkToast;

// This toast is shown when a typed amount is refused before anything is sent, whether it is below
// the minimum or unreadable.
constexpr const char* kMinimumToast = "最低缴费金额为0.1元";

// What the pay-method maker was asked for.
struct PayCall {
    double amount;
    std::optional<std::string> orderId;
    // Held weakly, as the maker receives it, so a test can check whether it still leads to the
    // page that asked.
    std::weak_ptr<PayMethodViewDelegate> delegate;
};

class PayMethodStandIn : public propertypages::RootScreen {
public:
    // It carries the pay page's class name, so class checks on the top screen see it as the pay
    // method.
    std::string className() const override { return "PayMethodViewController"; }
};

// Each pair gives a building id and its authentication state. An empty id yields an element with
// nothing in it.
Reply houses(const std::vector<std::pair<std::string, std::string>>& idsAndAuthen)
{
    std::string body = "<list>";
    for (auto& [id, authen] : idsAndAuthen) {
        body += id.empty() ? "<buildingLocation></buildingLocation>"
                           : "<buildingLocation><buildingId>" + id + "</buildingId><authen>" + authen
                + "</authen><address>房 " + id + "</address><contactName>韩梅梅</contactName><contactTel>13900000001</contactTel></buildingLocation>";
    }
    Reply reply;
    reply.body = operatorstub::SeedXml::document(body + "</list>");
    return reply;
}

// The demo operator, the demo resident signed in, and a pay-method stand-in that records its calls.
class PropertyBillTest : public propertypages::PropertyPagesFixture {
protected:
    void SetUp() override
    {
        PropertyPagesFixture::SetUp();
        // The maker is saved before it is replaced, so TearDown can put it back on the shared
        // Screens registry.
        savedPayMethod = Screens::shared().payMethod;
        Screens::shared().payMethod = [this](double amount, const std::optional<std::string>& orderId,
                                          const std::optional<std::string>&, std::weak_ptr<PayMethodViewDelegate> delegate) {
            payCalls.push_back({ amount, orderId, std::move(delegate) });
            return std::make_shared<PayMethodStandIn>();
        };
    }

    void TearDown() override
    {
        // Alerts still showing are dismissed with their first button before the maker is restored
        // and the base teardown runs.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        Screens::shared().payMethod = savedPayMethod;
        PropertyPagesFixture::TearDown();
    }

    void defaultHouses(std::vector<std::pair<std::string, std::string>> idsAndAuthen)
    {
        server.handle(operatorstub::RepairService::kDefaultLocationPath,
            [idsAndAuthen](const RecordedRequest&) { return houses(idsAndAuthen); });
    }

    std::shared_ptr<PropertyBillViewController> openBills()
    {
        auto page = std::make_shared<PropertyBillViewController>();
        push(page);
        // push has settled once already; settling again lets requests started by the first answers
        // be answered too.
        settle();
        return page;
    }

    std::vector<std::string> sent(const char* path, const std::string& key) const
    {
        std::vector<std::string> values;
        for (auto& request : server.requestsTo(path))
            values.push_back(request.param(key).value_or("-"));
        return values;
    }

    ChargeRecordService& charges() { return services->module<ChargeRecordService>(); }

    // Opens the pay page for the demo house unless another building id is given.
    std::shared_ptr<PayBillViewController> openPay(const std::string& buildingId = "B7-3-1202")
    {
        auto page = std::make_shared<PayBillViewController>();
        page->setBuildingId(buildingId);
        push(page);
        return page;
    }

    std::vector<PayCall> payCalls;
    Screens::PayMethodMaker savedPayMethod;
};

TEST_F(PropertyBillTest, AnAuthenticatedDefaultHouseShowsItsSummaryAndBillsAsATimeline)
{
    // The only default house is authenticated, so the summary and the bill list load as soon as
    // the page opens.
    defaultHouses({ { "B7-3-1202", "1" } });
    auto page = openBills();
    EXPECT_EQ(page->title(), "物业缴费");
    ASSERT_TRUE(page->roadData());
    EXPECT_EQ(page->buildInfoLabel()->text(), "房 B7-3-1202");
    EXPECT_EQ(page->userNameTelnoLabel()->text(), "韩梅梅  13900000001");
    EXPECT_EQ(page->prepayMoneyLabel()->text(), "￥50.00");
    EXPECT_EQ(page->unpayMoneyLabel()->text(), "￥537.00");
    ASSERT_EQ(page->billListArray().size(), 5u);
    EXPECT_EQ(page->allBillBtn()->backgroundColor(), ui::Color::rgb255(246, 131, 29));
    EXPECT_EQ(page->unpayBillBtn()->backgroundColor(), ui::Color::whiteColor());

    auto first = std::dynamic_pointer_cast<PropertyBillTableViewCell>(
        page->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->month()->text(), "10");
    EXPECT_EQ(first->year()->text(), "/2026");
    EXPECT_EQ(first->cost()->text(), "物业管理费");
    EXPECT_EQ(first->unpay()->text(), "268.50");
    // The first row is a paid bill at the top of the timeline, so its upper line is hidden and its
    // lower one shown.
    EXPECT_EQ(first->unPayMarkLabel()->text(), "已交");
    EXPECT_TRUE(first->topLeftLineImgView()->isHidden());
    EXPECT_FALSE(first->bottomLeftLineImgView()->isHidden());
    harness.snapshot("property-bill");

    // The unpaid filter keeps only unpaid lines, and switching back to all restores all five.
    page->unpayBillBtnClickHandler();
    settle();
    EXPECT_EQ(page->billListArray().size(), 2u);
    for (auto& line : page->billListArray())
        EXPECT_FALSE(line->isPaid());
    EXPECT_EQ(page->unpayBillBtn()->backgroundColor(), ui::Color::rgb255(246, 131, 29));
    page->allBillBtnClickHandler();
    settle();
    EXPECT_EQ(page->billListArray().size(), 5u);
    auto types = sent(ChargeRecordService::kBillCateLogListPath, "billType");
    ASSERT_GE(types.size(), 2u);
    // The last two list requests asked for billType "0" for the unpaid tap and "1" for the all
    // tap, in that order.
    EXPECT_EQ(std::vector<std::string>(types.end() - 2, types.end()), (std::vector<std::string> { "0", "1" }));
    EXPECT_EQ(sent(ChargeRecordService::kBillCateLogListPath, "buildingId").back(), "B7-3-1202");
}

TEST_F(PropertyBillTest, RowsTakeTheirPlaceOnTheTimeline)
{
    struct Case {
        size_t row, count;
        int type;
    };
    // Row 0 is type 0, the last row is type 2, and rows between are 1. A single row counts as the
    // top, while row 1 of two is the bottom.
    for (auto c : std::vector<Case> { { 0, 1, 0 }, { 0, 3, 0 }, { 1, 3, 1 }, { 2, 3, 2 }, { 1, 2, 2 } }) {
        SCOPED_TRACE(std::to_string(c.row) + " of " + std::to_string(c.count));
        EXPECT_EQ(PropertyBillViewController::cellTypeForRow(c.row, c.count), c.type);
        auto cell = PropertyBillTableViewCell::make();
        BillListModel line;
        cell->loadCellModelData(line, c.type);
        // Type 0 hides both upper lines, type 2 hides both lower ones, and a middle row shows all
        // four.
        EXPECT_EQ(cell->topLeftLineImgView()->isHidden(), c.type == 0);
        EXPECT_EQ(cell->topRightLineImgView()->isHidden(), c.type == 0);
        EXPECT_EQ(cell->bottomLeftLineImgView()->isHidden(), c.type == 2);
        EXPECT_EQ(cell->bottomRightLineImgView()->isHidden(), c.type == 2);
        // A blank line is not paid, so its mark reads as unpaid.
        EXPECT_EQ(cell->unPayMarkLabel()->text(), "未交");
    }
}

TEST_F(PropertyBillTest, AnUnauthenticatedHouseAsksForAnotherWithItsOwnAlert)
{
    // The last element holding a value is the house: here the pending one.
    defaultHouses({ { "B7-3-1202", "1" }, { "B7-5-0303", "2" }, { "", "" } });
    auto page = openBills();
    ASSERT_TRUE(page->roadData());
    // The pending house is taken, so neither bills nor payments are requested and an alert asks
    // for another address.
    EXPECT_EQ(page->roadData()->buildingId(), "B7-5-0303");
    EXPECT_EQ(alertMessage(), "该地址未认证,请选择认证地址");
    EXPECT_TRUE(server.requestsTo(ChargeRecordService::kBillCateLogListPath).empty());
    EXPECT_TRUE(server.requestsTo(ChargeRecordService::kPaymentListPath).empty());

    ASSERT_TRUE(harness.pressAlertButton("确认"));
    settle();
    auto book = std::dynamic_pointer_cast<RoadAddressManageViewController>(topScreen());
    ASSERT_TRUE(book);
    // The address book opens in selection mode, with both of its flags at 1.
    EXPECT_EQ(book->isAddressSel(), 1);
    EXPECT_EQ(book->showType(), 1);

    // A picked house that is not authenticated changes nothing and brings the second alert.
    auto pending = std::make_shared<RoadData>(Record { { "buildingId", "B9" }, { "authen", "3" } });
    ASSERT_TRUE(book->selectRoadData);
    book->selectRoadData(pending);
    settle();
    EXPECT_EQ(page->roadData()->buildingId(), "B7-5-0303");
    EXPECT_EQ(alertMessage(), "该地址未认证，请选择认证的地址");
    ASSERT_TRUE(harness.pressAlertButton("重新选择"));
    settle();
    // Choosing again pushes a second address book onto the first instead of returning to it.
    EXPECT_EQ(navigation->viewControllers().size(), 4u) << "root, bills, the first address book and a new one";

    // An authenticated pick becomes the house; its bills follow when the page shows again.
    navigation->popToViewController(page.get(), false);
    auto picked = std::make_shared<RoadData>(
        Record { { "buildingId", "B7-3-1202" }, { "authen", "1" }, { "address", "三栋" }, { "contactName", "李雷" }, { "contactTel", "138" } });
    // The authenticated pick updates the labels at once, while the bill list waits for the page to
    // appear again.
    page->didSelectRoadData(picked);
    settle();
    EXPECT_EQ(page->buildInfoLabel()->text(), "三栋");
    EXPECT_EQ(page->userNameTelnoLabel()->text(), "李雷  138");
    EXPECT_EQ(page->prepayMoneyLabel()->text(), "￥50.00");
    page->viewWillAppear(false);
    settle();
    EXPECT_EQ(page->billListArray().size(), 5u);

    // "取消" in the alert closes the bill page.
    page->didSelectRoadData(pending);
    settle();
    ASSERT_TRUE(harness.pressAlertButton("取消"));
    settle();
    EXPECT_EQ(topScreen(), root);
}

TEST_F(PropertyBillTest, WithoutADefaultHouseOnlyPrepayUsesTheChargeSystemsHouse)
{
    // With no default house, the charge system's building list is fetched by account, and its
    // first house labels the page.
    defaultHouses({});
    auto page = openBills();
    EXPECT_FALSE(page->roadData());
    EXPECT_EQ(sent(ChargeRecordService::kBuildingListPath, "ownerId"), std::vector<std::string> { "13800138000" })
        << "the account name, not the user id";
    ASSERT_EQ(page->buildingListArray().size(), 2u);
    EXPECT_EQ(page->buildInfoLabel()->text(), "阳光花园 3栋 1单元 1202");
    EXPECT_FALSE(page->selBuildImg()->isHidden());
    EXPECT_TRUE(server.requestsTo(ChargeRecordService::kBillCateLogListPath).empty());
    EXPECT_TRUE(server.requestsTo(ChargeRecordService::kPaymentListPath).empty());

    // Pay and history do nothing without a default house, so the bill page stays on top. Only
    // prepay opens, for the charge system's first building.
    page->payBillBtnClickHandler();
    page->navBarRightItemClick();
    settle();
    EXPECT_EQ(topScreen(), page);
    page->prepayBillBtnClickHandler();
    settle();
    auto prepay = std::dynamic_pointer_cast<PrepayBillViewController>(topScreen());
    ASSERT_TRUE(prepay);
    EXPECT_EQ(prepay->buildingId(), "B7-3-1202");
}

TEST_F(PropertyBillTest, TheNameLabelFromTheSignInRecord)
{
    struct Case {
        Record user;
        std::string label, toast;
    };
    // The label is the name, two spaces and then the phone. Without a name it starts with the two
    // spaces, and without a phone the name stands alone. With neither, a placeholder shows and a
    // toast asks for personal details.
    for (auto& c : std::vector<Case> {
             { { { "userId", "1001" }, { "userName", "李雷" }, { "ownerPhone", "13800138000" } }, "李雷  13800138000", "" },
             { { { "userId", "1001" }, { "ownerPhone", "13800138000" } }, "  13800138000", "" },
             { { { "userId", "1001" }, { "userName", "李雷" } }, "李雷", "" },
             { { { "userId", "1001" } }, "用户名  联系电话", "尚未登记个人信息" },
         }) {
        SCOPED_TRACE(c.label);
        signIn(c.user);
        // The house is not authenticated, so no bill lists load; its alert is dismissed at the end
        // of each case.
        defaultHouses({ { "B7-5-0303", "2" } });
        // The toast is cleared first, so a toast from an earlier case is not read as this one's.
        AppToast::shareInstance()->removeFromSuperview();
        auto page = openBills();
        EXPECT_EQ(page->userNameTelnoLabel()->text(), c.label);
        EXPECT_EQ(lastToast(), c.toast);
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(PropertyBillTest, HistoryAndPayOpenForTheChosenHouse)
{
    // History, pay and prepay each open for the authenticated default house's building id.
    defaultHouses({ { "B7-3-1202", "1" } });
    auto page = openBills();
    page->navBarRightItemClick();
    settle();
    auto history = std::dynamic_pointer_cast<BillHistoryViewController>(topScreen());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->buildingId(), "B7-3-1202");
    navigation->popViewController(false);
    page->payBillBtnClickHandler();
    settle();
    auto pay = std::dynamic_pointer_cast<PayBillViewController>(topScreen());
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->buildingId(), "B7-3-1202");
    navigation->popViewController(false);
    page->prepayBillBtnClickHandler();
    settle();
    auto prepay = std::dynamic_pointer_cast<PrepayBillViewController>(topScreen());
    ASSERT_TRUE(prepay) << "prepay opens for the chosen house, as pay and history do";
    EXPECT_EQ(prepay->buildingId(), "B7-3-1202");
}

TEST_F(PropertyBillTest, PayingRegistersTheExactAmountThenPaysUnderTheSameSerial)
{
    struct Case {
        std::string typed;
        std::optional<std::string> registered; // none: refused on the phone
        double yuan;
    };
    // The clock is fixed, so the paymentDate sent can be predicted from it.
    foundation::Clock::setNow(foundation::DateFormat::parse("2026-12-13 08:00:00", "yyyy-MM-dd HH:mm:ss").value());
    // Amounts are registered with two decimals, and text after the number is ignored, so "8.8元"
    // sends 8.80. Anything below 0.1 yuan, unreadable or negative is refused on the phone with the
    // minimum toast, and nothing is sent.
    for (auto& c : std::vector<Case> {
             { "12.5", "12.50", 12.5 },
             { "0.1", "0.10", 0.1 },
             { "8.8元", "8.80", 8.8 },
             { "0.09", std::nullopt, 0 },
             { "0", std::nullopt, 0 },
             { "", std::nullopt, 0 },
             { "abc", std::nullopt, 0 },
             { "inf", std::nullopt, 0 },
             { "nan", std::nullopt, 0 },
             { "-20", std::nullopt, 0 },
         }) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        // A new second for every serial number.
        foundation::Clock::advance(std::chrono::seconds(1));
        server.clearRequests();
        payCalls.clear();
        AppToast::shareInstance()->removeFromSuperview();
        auto page = openPay();
        page->payValue()->setText(c.typed);
        page->confirmBtnClickHandler();
        settle();
        auto uploads = server.requestsTo(ChargeRecordService::kUploadPaymentRecordPath);
        if (!c.registered) {
            EXPECT_TRUE(uploads.empty());
            EXPECT_EQ(lastToast(), kMinimumToast);
            EXPECT_TRUE(payCalls.empty());
        } else {
            ASSERT_EQ(uploads.size(), 1u);
            auto& upload = uploads[0];
            EXPECT_EQ(upload.method, "POST");
            EXPECT_EQ(upload.param("paymentAmount"), *c.registered);
            EXPECT_EQ(upload.param("buildingId"), "B7-3-1202");
            EXPECT_EQ(upload.param("ownerId"), "1001");
            // paymentType is 409 for a pay, as it is for a prepay.
            EXPECT_EQ(upload.param("paymentType"), "409");
            EXPECT_EQ(upload.param("paymentDate"),
                foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM-dd HH:mm:ss"));
            // The serial is taken from the upload, so the pay call and the stored record can both
            // be matched against it.
            auto serial = upload.param("paySerNo").value_or("");
            EXPECT_EQ(serial.front(), 'G');
            ASSERT_EQ(payCalls.size(), 1u);
            EXPECT_DOUBLE_EQ(payCalls[0].amount, c.yuan);
            EXPECT_EQ(payCalls[0].orderId, serial) << "the payment carries the record's serial";
            // The delegate handed to the maker is the pay page itself.
            EXPECT_EQ(payCalls[0].delegate.lock().get(), static_cast<PayMethodViewDelegate*>(page.get()));
            EXPECT_EQ(topClass(), "PayMethodViewController");
            // The server stored the newest record under the same serial.
            EXPECT_EQ(charges().payments().back().paySerNo, serial);
        }
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(PropertyBillTest, PayPageSummaryRefusalsAndOutcomes)
{
    auto page = openPay();
    EXPECT_EQ(page->title(), "缴纳费用");
    EXPECT_EQ(page->prepayMoneyLabel()->text(), "￥50.00");
    EXPECT_EQ(page->unpayMoneyLabel()->text(), "￥537.00");
    auto empty = openPay("B7-5-0303");
    EXPECT_EQ(empty->prepayMoneyLabel()->text(), "￥0.0") << "an empty amount shows as 0.0";

    // A record the server refuses: no payment, and the refusal is said.
    charges().setUploadAnswer("0");
    AppToast::shareInstance()->removeFromSuperview();
    empty->payValue()->setText("10");
    empty->confirmBtnClickHandler();
    settle();
    EXPECT_TRUE(payCalls.empty());
    EXPECT_EQ(lastToast(), "缴费失败，请稍后重试");
    EXPECT_EQ(topScreen(), empty);

    // The check box only flips.
    empty->useBtnClickHandler();
    EXPECT_TRUE(empty->useCheckBox()->isSelected());
    empty->useBtnClickHandler();
    EXPECT_FALSE(empty->useCheckBox()->isSelected());

    struct Outcome {
        std::function<void(PayBillViewController&)> report;
        std::string toast;
    };
    // A success report without text toasts success, one with a result text toasts nothing, and a
    // failure toasts failure.
    for (auto& outcome : std::vector<Outcome> {
             { [](PayBillViewController& pay) { pay.paymentOkTodo(); }, "缴费成功" },
             { [](PayBillViewController& pay) { pay.paymentOkTodo("resultStatus={9000}"); }, "" },
             { [](PayBillViewController& pay) { pay.paymentFailTodo(); }, "缴费失败" },
         }) {
        AppToast::shareInstance()->removeFromSuperview();
        outcome.report(*empty);
        EXPECT_EQ(lastToast(), outcome.toast);
    }

    // Without a signed-in resident nothing is registered.
    signOut();
    // The refusal is cleared, so a missing upload here follows from the sign-out alone.
    charges().setUploadAnswer(std::nullopt);
    server.clearRequests();
    empty->payValue()->setText("10");
    empty->confirmBtnClickHandler();
    settle();
    EXPECT_TRUE(server.requestsTo(ChargeRecordService::kUploadPaymentRecordPath).empty());
}

TEST_F(PropertyBillTest, NetworkFailuresShowTheNetworkToast)
{
    // With the server stopped every request fails, and each page must show the network toast.
    server.stop();
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    for (auto& c : std::vector<Case> {
             { "bills", [&] { openBills(); } },
             { "pay summary", [&] { openPay(); } },
             { "history", [&] {
                  auto history = std::make_shared<BillHistoryViewController>();
                  history->setBuildingId("B7-3-1202");
                  push(history);
              } },
             { "detail", [&] {
                  auto detail = std::make_shared<BillDetailViewController>();
                  detail->setBuildingId("B7-3-1202");
                  push(detail);
              } },
         }) {
        SCOPED_TRACE(c.name);
        AppToast::shareInstance()->removeFromSuperview();
        c.open();
        settle();
        EXPECT_EQ(lastToast(), kNetworkToast);
        // Returning to the root between cases keeps each page's toast separate.
        navigation->popToRootViewController(false);
    }
}

// A prepayment is registered against its house first, then paid under the record's serial number.
TEST_F(PropertyBillTest, PrepayingRegistersAgainstTheHouseThenPays)
{
    struct Case {
        std::string typed;
        std::optional<std::string> registered; // the amount of the record; none: nothing is sent
        std::string toast;
    };
    // Empty text sends nothing and shows no toast, unlike zero or unreadable text, which bring the
    // minimum toast.
    for (auto& c : std::vector<Case> { { "", std::nullopt, "" }, { "0", std::nullopt, kMinimumToast },
             { "abc", std::nullopt, kMinimumToast }, { "88.8", "88.80", "" } }) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        payCalls.clear();
        server.clearRequests();
        AppToast::shareInstance()->removeFromSuperview();
        auto page = std::make_shared<PrepayBillViewController>();
        page->setBuildingId("B7-3-1202");
        push(page);
        EXPECT_EQ(page->title(), "预交费用");
        page->prepayValue()->setText(c.typed);
        // Two taps before settling must still register and pay only once.
        page->confirmBtnClickHandler();
        page->confirmBtnClickHandler();
        settle();
        EXPECT_EQ(lastToast(), c.toast);
        auto uploads = server.requestsTo(ChargeRecordService::kUploadPaymentRecordPath);
        ASSERT_EQ(uploads.size(), c.registered ? 1u : 0u) << "a double tap registers once";
        ASSERT_EQ(payCalls.size(), c.registered ? 1u : 0u);
        if (c.registered) {
            EXPECT_EQ(uploads[0].param("buildingId"), "B7-3-1202");
            EXPECT_EQ(uploads[0].param("paymentAmount"), *c.registered);
            EXPECT_EQ(uploads[0].param("paymentType"), "409");
            // The pay call gets the amount as a number, while the record carries it as text with
            // two decimals.
            EXPECT_DOUBLE_EQ(payCalls[0].amount, 88.8);
            EXPECT_EQ(payCalls[0].orderId, uploads[0].param("paySerNo")) << "the payment carries the record's serial";
        }
        navigation->popToRootViewController(false);
    }
}

TEST_F(PropertyBillTest, HistoryListsTheHousesRecordsWithTheirState)
{
    auto history = std::make_shared<BillHistoryViewController>();
    history->setBuildingId("B7-3-1202");
    push(history);
    EXPECT_EQ(history->title(), "缴费历史");
    ASSERT_EQ(history->billHistoryArray().size(), 2u);
    // The history is asked for by the signed-in account's phone.
    EXPECT_EQ(server.requestsTo(ChargeRecordService::kPaymentRecordListPath).back().param("phone"), "13800138000");
    EXPECT_TRUE(harness.findByText("￥150.00"));
    EXPECT_TRUE(harness.findByText("已确认"));
    harness.snapshot("bill-history");

    struct Case {
        std::optional<std::string> state;
        std::string text;
        ui::Color color;
    };
    // State "1" shows unconfirmed in red and "2" confirmed in dark gray. Any other value,
    // including an empty or missing state, shows settled in red.
    for (auto& c : std::vector<Case> {
             { "1", "未确认", ui::Color::redColor() },
             { "2", "已确认", ui::Color::darkGray() },
             { "3", "已结算", ui::Color::redColor() },
             { "", "已结算", ui::Color::redColor() },
             { std::nullopt, "已结算", ui::Color::redColor() },
         }) {
        SCOPED_TRACE(c.state.value_or("(absent)"));
        PaymentHistoryModel record;
        record.state = c.state;
        record.payMentAmount = "12.50";
        auto cell = BillHistoryTableViewCell::make();
        cell->loadCellData(record);
        EXPECT_EQ(cell->state()->text(), c.text);
        EXPECT_EQ(cell->state()->textColor(), c.color);
        // The money text is a currency sign followed by the amount as stored.
        EXPECT_EQ(cell->money()->text(), "￥12.50");
    }
}

TEST_F(PropertyBillTest, DetailSumsTheMonthsLinesInWholeCents)
{
    struct Case {
        const char* name;
        std::string lines;
        std::string total, paid;
    };
    // Builds one bill element for the month; a settlement status of "1" counts it as paid.
    auto line = [](const std::string& amount, const std::string& settled) {
        return "<bill><fiName>物业费</fiName><billDate>12/2026</billDate><receivable>" + amount
            + "</receivable><settlementStatus>" + settled + "</settlementStatus></bill>";
    };
    // The total sums every line and paid sums the lines with status "1", both in whole cents. So
    // 100.5 and 20.25 make 120.75 with 20.25 paid, and 1000000.01 plus 0.02 make exactly
    // 1000000.03. Unreadable amounts count as zero, and each text ends in a space.
    for (auto& c : std::vector<Case> {
             { "none", "", "￥0.00 ", "￥0.00 " },
             { "one settled", line("100.5", "0") + line("20.25", "1"), "￥120.75 ", "￥20.25 " },
             { "a million and cents", line("1000000.01", "1") + line("0.02", "0"), "￥1000000.03 ", "￥1000000.01 " },
             { "not a number", line("abc", "1") + line("nan", "0") + line("7", "0"), "￥7.00 ", "￥0.00 " },
         }) {
        SCOPED_TRACE(c.name);
        auto body = operatorstub::SeedXml::document("<list>" + c.lines + "</list>");
        // Each case replaces the bill-list answer before its page is pushed.
        server.handle(ChargeRecordService::kBillListPath, [body](const RecordedRequest&) {
            Reply reply;
            reply.body = body;
            return reply;
        });
        auto detail = std::make_shared<BillDetailViewController>();
        detail->setBuildingId("B7-3-1202");
        push(detail);
        EXPECT_EQ(detail->totalCost()->text(), c.total);
        EXPECT_EQ(detail->paidCost()->text(), c.paid);
        navigation->popToRootViewController(false);
    }

    BillListModel unsettled;
    unsettled.fiName = "物业费";
    unsettled.billDate = "12/2026";
    unsettled.receivable = "100.5";
    auto cell = BillDetailTableViewCell::make();
    cell->loadCellData(unsettled);
    EXPECT_EQ(cell->title()->text(), "物业费 12/2026");
    // The cell shows the receivable as written, without padding to two decimals, and shows paid as
    // "￥0" until the line is settled.
    EXPECT_EQ(cell->currentCost()->text(), "￥100.5");
    EXPECT_EQ(cell->paidCost()->text(), "￥0");
    unsettled.settlementStatus = "1";
    cell->loadCellData(unsettled);
    EXPECT_EQ(cell->paidCost()->text(), "￥100.5");
}

TEST_F(PropertyBillTest, DetailAsksForTheMonthCurrentWhenItLoads)
{
    // The clock stands one second before a month ends.
    foundation::Clock::setNow(foundation::DateFormat::parse("2026-12-31 23:59:59", "yyyy-MM-dd HH:mm:ss").value());
    auto detail = std::make_shared<BillDetailViewController>();
    detail->setBuildingId("B7-3-1202");
    push(detail);
    EXPECT_EQ(detail->title(), "物业缴费详情");
    // The date parameter is the year and month of the clock at the moment the page loads.
    EXPECT_EQ(server.requestsTo(ChargeRecordService::kBillListPath).back().param("date"), "2026-12");
    ASSERT_EQ(detail->billDetailArray().size(), 2u);
    EXPECT_EQ(detail->totalCost()->text(), "￥418.50 ");
    EXPECT_EQ(detail->paidCost()->text(), "￥150.00 ");
    harness.snapshot("bill-detail");
    // Two seconds later the month has turned, yet no new request is made and the list stays as it
    // was.
    foundation::Clock::advance(std::chrono::seconds(2));
    settle();
    EXPECT_EQ(detail->billDetailArray().size(), 2u) << "the month turning changes nothing shown";
    EXPECT_EQ(server.requestsTo(ChargeRecordService::kBillListPath).size(), 1u);
}

TEST_F(PropertyBillTest, HousePickerChoosesByTapAndStaysOpen)
{
    auto empty = std::make_shared<PropertyBillBuildingSelectViewController>();
    push(empty);
    EXPECT_EQ(empty->title(), "选择地址");
    // An empty list leaves the selection empty.
    EXPECT_FALSE(empty->selBuildingindex()) << "an empty list chooses nothing";
    navigation->popToRootViewController(false);

    auto picker = std::make_shared<PropertyBillBuildingSelectViewController>();
    std::vector<std::shared_ptr<BuildingListModel>> list;
    for (auto address : { "一栋101室", "二栋202室" }) {
        auto house = std::make_shared<BuildingListModel>();
        house->buildAddress = address;
        list.push_back(house);
    }
    picker->setBuildingList(list);
    std::vector<size_t> chosen;
    picker->selectBuilding = [&](size_t index) { chosen.push_back(index); };
    push(picker);
    // A list given before the push starts with its first house selected.
    EXPECT_EQ(picker->selBuildingindex(), 0u);
    ASSERT_TRUE(harness.tapText("二栋202室"));
    settle();
    // Tapping the second address reports index 1 once and moves the selection there, and the
    // picker stays on top.
    EXPECT_EQ(chosen, std::vector<size_t> { 1 });
    EXPECT_EQ(picker->selBuildingindex(), 1u);
    EXPECT_EQ(topScreen(), picker);
}

}
