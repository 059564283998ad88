/*
 * Exercises the cart's order page (SubmitOrderViewController) and the coupon-number page.
 * goodsLine() builds goods lines from a record, and serviceLine() builds service lines from
 * setters. The fixture's open() copies goods lines into the local cart database, sets the bottom
 * bar's count, then pushes the page with those lines and an opener total. Tests drive the page's
 * row, sheet and button handlers. They then read the requests the stub server recorded, the
 * StoreService module's stored orders and the navigation stack. Goods and services go out as
 * separate orders that must share one order id.
 */
#include "app/CartBottomBar.h"
#include "app/Screens.h"
#include "app/ShopCartModel.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/coupons/UseCouponsViewController.h"
#include "checkout/order/ContactSelect.h"
#include "checkout/order/SubmitOrderViewController.h"
#include "platform/media/PeoplePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TextField.h"
#include "server/StoreService.h"
#include "tests/checkout/CartPageFixture.h"

#include <set>

namespace {

using namespace carttest;
using operatorstub::StoreService;

std::shared_ptr<ShopCartModel> goodsLine(const std::string& id, const std::string& price, const std::string& style,
    int64_t count, bool ticked)
{
    // Every value goes into the record as text, the count included; the tick is set afterwards.
    auto line = std::make_shared<ShopCartModel>();
    line->initWithDictionary(Record { { "projectId", "7" }, { "goodsId", id }, { "goodsPrice", price },
        { "standardModel", style }, { "shopGoodsCount", std::to_string(count) }, { "goodsName", id } });
    line->setIsSelected(ticked);
    return line;
}

std::shared_ptr<ShopCartModel> serviceLine(const std::string& id, const std::string& price, int64_t appointmentType,
    const std::string& time)
{
    auto line = std::make_shared<ShopCartModel>();
    // Type 1 marks a service line, which open() keeps out of the local cart. Service lines are
    // always ticked and counted once.
    line->setType(1);
    line->setWsId(id);
    line->setCurrentPrice(price);
    line->setCount(1);
    line->setAppointmentType(appointmentType);
    line->setServiceTime(time);
    line->setIsSelected(true);
    return line;
}

// The older order page over the cart lines a test gives, the ticked goods lines also in the local cart.
class SubmitOrderPage : public CartPageFixture {
protected:
    void SetUp() override
    {
        CartPageFixture::SetUp();
        // Any code asking Screens for the my-coupons screen gets a plain page.
        Screens::shared().myCoupons = [] { return std::make_shared<BaseViewController>(); };
    }

    std::shared_ptr<SubmitOrderViewController> open(ShopCartModel::List lines, double total)
    {
        for (auto& line : lines) {
            // Every goods line is synced, ticked or not, so unticked ones sit in the local cart
            // too.
            if (line->type() == 0)
                DBOperation::Instance().syncWaresDataFromServer(*line);
        }
        // The bottom bar gets the local cart's count of wares and services before the page opens.
        CartBottomBar::instanceCartBottomBar()->setTotalCount(DBOperation::Instance().getTotalWaresAndServicesCountInCart());
        auto root = std::make_shared<BaseViewController>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        // Kept in the fixture so tests read it; a second open() replaces both the stack and the
        // page.
        page = std::make_shared<SubmitOrderViewController>();
        page->setCartArray(std::move(lines));
        page->setTotalVal(total);
        navigation->pushViewController(page, false);
        settle();
        return page;
    }

    StoreService& store() { return services->module<StoreService>(); }

    std::shared_ptr<SubmitOrderViewController> page;
};

TEST_F(SubmitOrderPage, OneSubmissionOneOrderIdForGoodsAndServices)
{
    open({ goodsLine("G1001", "39.90", "5kg", 2, true), goodsLine("G1002", "12.50", "", 1, false),
             serviceLine("70", "25.50", 1, "2026-12-14 09:00"), serviceLine("71", "0", 2, "2026-12-15 14:00") },
        131.3);
    // Three orders to send: the ticked G1001 goods line as one goods order, plus the two service
    // lines. The unticked G1002 does not count.
    EXPECT_EQ(page->shouldSubmitCount(), 3);
    EXPECT_EQ(page->addr().rfind("阳光花园  阳光花园 ", 0), 0u) << page->addr();
    EXPECT_FALSE(page->buildingId().empty());
    // What the ticked lines cost (the rice twice and the two services), whatever figure the opener had.
    EXPECT_EQ(page->waresMoneyLabel()->text(), "105.30");
    // Layout is forced before the snapshot so the image shows final frames.
    window->layoutIfNeeded();
    testsupport::UiHarness(window).snapshot("submit-order");

    // "货到付款" is chosen, yet every order goes unpaid.
    page->didSelectRowAtIndexPath(*page->tableView(), { 0, 2 });
    // Row 2 of section 0 opened an action sheet of pay methods; dismissing with button 1 sets the
    // method compared below.
    auto sheet = testsupport::UiHarness(window).findByClass("ActionSheet");
    ASSERT_TRUE(sheet);
    std::static_pointer_cast<ui::ActionSheet>(sheet)->dismissWithClickedButtonIndex(1, false);
    EXPECT_EQ(page->payMethod(), "货到付款");
    // Requests recorded while opening are dropped so only the submission's remain.
    server.clearRequests();
    page->submitBtnClickHandler();
    settle();

    auto goods = server.requestsTo(StoreService::kUploadGoodsOrderPath);
    auto services = server.requestsTo(StoreService::kUploadCrmOrderPath);
    ASSERT_EQ(goods.size(), 1u);
    ASSERT_EQ(services.size(), 2u);
    // The goods order's id is the reference that each service order must repeat.
    auto orderId = goods[0].param("orderId");
    ASSERT_TRUE(orderId && !orderId->empty());
    for (auto& each : services)
        EXPECT_EQ(each.param("orderId"), orderId);
    // goodsIds is id:price:count per submitted goods line, here G1001 at 39.90 twice. totalMoney
    // 79.80 covers those goods only, not the 25.50 of services.
    EXPECT_EQ(goods[0].param("goodsIds"), "G1001:39.90:2");
    EXPECT_EQ(goods[0].param("totalMoney"), "79.80");
    // payment is 0 even though a pay-on-delivery method was picked.
    EXPECT_EQ(goods[0].param("payment"), "0");
    EXPECT_EQ(goods[0].param("remarks"), "") << "the untouched remark prompt is no remark";
    // The service orders are in flight together: their arrival order is free.
    if (services[0].param("serviceId") != "70")
        std::swap(services[0], services[1]);
    // Service 70, built with appointment type 1, sends an empty time; service 71, type 2, sends
    // both its time and its type.
    EXPECT_EQ(services[0].param("appointmenTime"), "");
    EXPECT_EQ(services[1].param("appointmenTime"), "2026-12-15 14:00");
    EXPECT_EQ(services[1].param("type"), "2");

    // Once every reply is in, the result page is pushed over the order page.
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(navigation->topViewController());
    ASSERT_TRUE(result) << topClass();
    // Only the unticked G1002 stays among the page's lines.
    EXPECT_TRUE(page->cartArray().size() == 1 && page->cartArray()[0]->wsId() == "G1002") << "accepted lines leave";
    // The local cart is either emptied or keeps only the G1002 entry.
    EXPECT_TRUE(localCart().empty() || localCart() == std::vector<std::string> { "G1002//1" });
    // Each submitted line, goods and services alike, is dropped from the server cart by a save
    // request with goodsNum 0.
    auto removed = server.requestsTo(kSavePath);
    ASSERT_EQ(removed.size(), 3u);
    std::set<std::string> removedIds;
    for (auto& each : removed) {
        EXPECT_EQ(each.param("goodsNum"), "0");
        removedIds.insert(each.param("goodsId").value_or(""));
    }
    EXPECT_EQ(removedIds, (std::set<std::string> { "G1001", "70", "71" }));
    // The store module kept one goods order and two service orders.
    EXPECT_EQ(store().goodsOrders().size(), 1u);
    EXPECT_EQ(store().serviceOrders().size(), 2u);
}

TEST_F(SubmitOrderPage, RefusedOrderKeepsItsLinesAndShowsWhatIsLeft)
{
    // The goods line carries a price the catalogue does not ask: the server refuses that order only.
    open({ goodsLine("G1001", "1.00", "5kg", 1, true), serviceLine("70", "25.50", 1, "") }, 26.5);
    // Both orders go out and the server turns down the goods one.
    page->submitBtnClickHandler();
    settle();
    // With one order refused, no result page is pushed.
    EXPECT_EQ(topClass(), "SubmitOrderViewController") << "no result page";
    // Two replies came back and one order counted as submitted. The total label then shows the
    // 1.00 of the line that is left, still ticked.
    EXPECT_EQ(page->hasSubmittedCount(), 1);
    EXPECT_EQ(page->hasReturnResultCount(), 2);
    EXPECT_EQ(page->totalMoneyLabel()->text(), "1.00");
    ASSERT_EQ(page->cartArray().size(), 1u);
    EXPECT_TRUE(page->cartArray()[0]->isSelected());

    // Nothing ticked: the checks pass and nothing is sent.
    open({ goodsLine("G1001", "39.90", "5kg", 1, false) }, 0);
    // open() built a new stack and page, so the earlier page plays no part here.
    EXPECT_EQ(page->shouldSubmitCount(), 0);
    server.clearRequests();
    page->submitBtnClickHandler();
    settle();
    // With nothing ticked, submitting passes its checks but sends no goods order and pushes
    // nothing.
    EXPECT_TRUE(server.requestsTo(StoreService::kUploadGoodsOrderPath).empty());
    EXPECT_EQ(topClass(), "SubmitOrderViewController");
}

TEST_F(SubmitOrderPage, AddressIsNeededAndTypedRemarkIsSent)
{
    // The default-location service answers 500, so the page is left without an address and shows
    // the service failure toast.
    server.handle("kvtapp/rest/crmServiceInfo/crmDefaultLocation", [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.status = 500;
        return reply;
    });
    open({ goodsLine("G1001", "39.90", "5kg", 1, true) }, 39.9);
    EXPECT_EQ(lastToast(), kServiceFailureText) << "the service answered, wrongly";
    EXPECT_EQ(page->addr(), SubmitOrderViewController::kNoAddress);
    // Submitting without an address is stopped with a toast before any goods order is sent.
    page->submitBtnClickHandler();
    settle();
    EXPECT_EQ(lastToast(), "请选择收货地址");
    EXPECT_TRUE(server.requestsTo(StoreService::kUploadGoodsOrderPath).empty());

    // The prompt goes when editing begins; a long remark grows the footer.
    auto remark = page->remarkTextView();
    // The remark view starts with the hint text; beginning to edit clears it and allows the edit.
    EXPECT_EQ(remark->text(), SubmitOrderViewController::kRemarkHint);
    EXPECT_TRUE(page->textViewShouldBeginEditing(*remark));
    EXPECT_EQ(remark->text(), "");
    // Footer height before the long text, compared after textViewDidChange recomputes the remark
    // height.
    auto footer = page->footerView()->frame().height();
    remark->setText("请在工作日送达，谢谢。放在门卫处即可，如有问题请打电话联系我，或者发短信也可以，多谢配合。");
    page->textViewDidChange(*remark);
    EXPECT_GT(page->remarkTextHeight(), SubmitOrderViewController::kRemarkMinHeight);
    EXPECT_GT(page->footerView()->frame().height(), footer);
    // remarks() returns the typed text, not the hint.
    EXPECT_EQ(page->remarks(), remark->text());
}

TEST_F(SubmitOrderPage, ContactComesFromThePeoplePicker)
{
    // Two address-book entries: one with two numbers, one with none. The list is static, so the
    // test empties it again at the end.
    media::PeoplePickerController::setContacts(
        { { "张", "三", { "13900000000", "0571-8800 1234" } }, { "", "Lee", {} } });
    open({}, 0);
    // Row 1 opens the contact page, prefilled with an empty name and a phone number that this test
    // did not supply.
    page->didSelectRowAtIndexPath(*page->tableView(), { 0, 1 });
    settle();
    auto contact = std::dynamic_pointer_cast<ContactSelect>(navigation->topViewController());
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->name()->text(), "");
    EXPECT_EQ(contact->telno()->text(), "13800131001");
    // The contact button presents the people picker over the stack.
    contact->contactBtnClickHandler();
    settle();
    auto picker = std::dynamic_pointer_cast<media::PeoplePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    testsupport::UiHarness(window).snapshot("people-picker");

    // A tap on a person without a number, or past the book, takes nothing.
    picker->pick(1, std::nullopt);
    // pick(person, number index): person 7 does not exist, and person 1 just above had no number
    // index. Neither call changes the phone or dismisses the picker.
    picker->pick(7, 0);
    settle();
    EXPECT_EQ(contact->telno()->text(), "13800131001");
    // Person 0's second number is taken, the name joins family and given names with no space, and
    // the picker is dismissed.
    picker->pick(0, 1);
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(contact->name()->text(), "张三");
    EXPECT_EQ(contact->telno()->text(), "0571-8800 1234");

    // The right bar item returns to the order page. There the name and number are joined by three
    // spaces, and the same text is the second row's value.
    contact->navBarRightItemClick();
    settle();
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(page->contact(), "张三   0571-8800 1234");
    EXPECT_EQ(page->submitDataArray()[1].second, "张三   0571-8800 1234");
    // Restores the static contact list so later tests start from an empty book.
    media::PeoplePickerController::setContacts({});
}

TEST_F(SubmitOrderPage, CouponNumberIsCheckedAsAFormValue)
{
    // The coupon-number page is pushed on its own stack; selectCouponsId receives the record of a
    // number that passes.
    auto root = std::make_shared<BaseViewController>();
    navigation = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(navigation);
    auto coupons = std::make_shared<UseCouponsViewController>();
    navigation->pushViewController(coupons, false);
    settle();
    std::vector<Record> handed;
    coupons->selectCouponsId = [&](const Record& record) { handed.push_back(record); };

    // With nothing typed no verify request is sent.
    coupons->verifiCouponsBtn();
    settle();
    EXPECT_TRUE(server.requestsTo(StoreService::kVerifyCouponsPath).empty()) << "nothing typed";

    coupons->couponsTextFileld()->setText("YH2026");
    // A known number hands back its record, here cdId CD02, and the page then pushes an order
    // page, popped again before the next case.
    coupons->verifiCouponsBtn();
    settle();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].at("cdId"), "CD02");
    EXPECT_EQ(topClass(), "SubmitOrderViewController");
    navigation->popViewController(false);
    settle();

    // A number holding &, =, / and ? is still sent as the single couponsCode form value,
    // unchanged, and the request path stays exactly the verify path.
    coupons->couponsTextFileld()->setText("A&b=1/../x?y");
    coupons->verifiCouponsBtn();
    settle();
    auto sent = server.lastRequestTo(StoreService::kVerifyCouponsPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->path, StoreService::kVerifyCouponsPath);
    EXPECT_EQ(sent->params, (operatorstub::Fields { { "couponsCode", "A&b=1/../x?y" } }));
    EXPECT_EQ(handed.size(), 1u) << "an unknown number hands nothing";
    EXPECT_EQ(topClass(), "UseCouponsViewController") << "and opens no order page";
    // An unknown number shows an alert whose retry button empties the field.
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "优惠券编号验证未通过！");
    EXPECT_TRUE(testsupport::UiHarness(window).pressAlertButton("重新输入"));
    EXPECT_EQ(coupons->couponsTextFileld()->text(), "");

    // A check that failed is said as the failure, and the number stays.
    server.handle(StoreService::kVerifyCouponsPath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.status = 500;
        return reply;
    });
    // The number that passed before now meets a 500 reply.
    coupons->couponsTextFileld()->setText("YH2026");
    coupons->verifiCouponsBtn();
    settle();
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_EQ(coupons->couponsTextFileld()->text(), "YH2026");
}

}
