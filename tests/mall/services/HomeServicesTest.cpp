#include "mall/services/ConvenienceServiceCollectionViewCell.h"
#include "mall/services/DetailServicePriceViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "mall/services/DoorToDoorServiceViewController.h"
#include "mall/services/MoreServicesViewController.h"
#include "mall/services/ServiceDetail.h"
#include "mall/services/ServiceOrderBridge.h"
#include "mall/services/ServiceOrderViewController.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/web/WebView.h"
#include "tests/mall/services/HomeServicesFixture.h"

namespace {

using namespace homeservices;
using Arguments = web::ScriptBridge::Arguments;

// The tab's web page path, counted in the server log to see each reload.
constexpr const char* kTabPath = "wechat/serviceIndex/index.do";
// The payment report the bridge sends after a confirmed payment.
constexpr const char* kPayPath = "kvtapp/rest/goodsModuleInfo/payOrder";

class HomeServicesTab : public HomeServicesFixture {
protected:
    // Waits until the tab's web view has finished loading a non-empty address, so the bridge is in
    // place before a test calls it.
    std::shared_ptr<DoorToDoorServiceViewController> showTab()
    {
        auto tab = show(std::make_shared<DoorToDoorServiceViewController>());
        EXPECT_TRUE(harness.runUntil([&] { return !tab->webVC()->isLoading() && !tab->webVC()->url().empty(); }, 5s));
        return tab;
    }

    // Yields nullopt when the current page has no such function, which is how a foreign page's
    // missing bridge shows.
    std::optional<nlohmann::json> callBridge(web::WebView& view, const Arguments& arguments)
    {
        return view.scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, arguments);
    }
};

// The address carries the resident as memberId and the project from UserDefaults as commId. Each
// appearance reloads it, so a project change shows in the second load. Values are percent-encoded:
// "7&type=9" becomes "7%26type%3D9", so it cannot add parameters of its own.
TEST_F(HomeServicesTab, LoadsTheResidentsPageAfreshOnEveryAppearanceWithTheCurrentProject)
{
    auto tab = showTab();
    EXPECT_EQ(tab->title(), "服务");
    EXPECT_EQ(tab->url(), server.baseURL() + "wechat/serviceIndex/index.do?memberId=1001&commId=7&type=2");
    EXPECT_EQ(tab->webVC()->title(), "到家服务");

    foundation::UserDefaults::standard().setString("projectId", "1");
    tab->viewWillAppear(false);
    settle();
    auto loads = server.requestsTo(kTabPath);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].param("commId"), "1");

    LoginConfig::Instance().userLogout();
    foundation::UserDefaults::standard().setString("projectId", "7&type=9");
    EXPECT_EQ(DoorToDoorServiceViewController::tabURL("", "7&type=9"),
        server.baseURL() + "wechat/serviceIndex/index.do?memberId=&commId=7%26type%3D9&type=2")
        << "the values cannot add parameters of their own";
}

// Arguments are order id, order number and amount. The pay page gets the order number as both
// orderId and daojiaNo, while the numeric id 17 stays on the bridge's order for the later report.
// The bridge itself is the pay page's delegate.
TEST_F(HomeServicesTab, BridgeOpensAnAlipayOnlyPayPageForTheOrderAndAnswersOne)
{
    auto tab = showTab();
    auto answer = callBridge(*tab->webVC(), { 17, "S1", 25.5 });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "1");
    auto pay = std::dynamic_pointer_cast<PayProbe>(top());
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->amount, 25.5);
    EXPECT_EQ(pay->orderId, "S1");
    EXPECT_EQ(pay->daojiaNo, "S1");
    EXPECT_EQ(pay->delegate.lock(), tab->bridge());
    EXPECT_EQ(tab->bridge()->order()->orderId, "17");
}

// Each refused call answers "0" and leaves the tab on top. Amounts must be positive, finite and at
// least a cent. Order numbers refuse quotes and slashes and must fit 64 characters; 65 is refused.
TEST_F(HomeServicesTab, BridgeRefusesArgumentsItCannotPay)
{
    auto tab = showTab();
    struct Case {
        const char* name;
        Arguments arguments;
    };
    for (auto& c : std::vector<Case> {
             { "no order id", { "", "S1", 25.5 } },
             { "no order number", { 17, "", 25.5 } },
             { "order number with a quote", { 17, "S1'); evil('", 25.5 } },
             { "order number with a slash", { 17, "../S1", 25.5 } },
             { "order number too long", { 17, std::string(65, 'S'), 25.5 } },
             { "zero", { 17, "S1", 0 } },
             { "negative", { 17, "S1", -25.5 } },
             { "not a number", { 17, "S1", "abc" } },
             { "infinite", { 17, "S1", "inf" } },
             { "below a cent", { 17, "S1", 0.001 } },
             { "missing amount", { 17, "S1" } },
             { "object id", { nlohmann::json::object(), "S1", 25.5 } },
         }) {
        auto answer = callBridge(*tab->webVC(), c.arguments);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(*answer, "0") << c.name;
        EXPECT_EQ(top(), tab) << c.name;
    }
    // Numeric texts for id and amount are accepted like numbers.
    EXPECT_EQ(*callBridge(*tab->webVC(), { "17", "S2-20261210_a", "60" }), "1") << "texts that are numbers pass";
    EXPECT_EQ(std::string(ServiceOrderBridge::readArguments({ 17, std::string(64, 'S'), 60.0 })->orderNo), std::string(64, 'S'));
}

// Only pages served from the operator's own base keep the bridge; after a foreign load the
// function is gone, and a direct call still answers "0".
TEST_F(HomeServicesTab, APageOfAnotherHostGetsNoBridge)
{
    operatorstub::StandInServer foreign;
    foreign.setDataDirectory(BRELLISK_DEMO_DATA);
    operatorstub::Reply page;
    page.contentType = "text/html;charset=UTF-8";
    page.body = "<html><body><p>另一个网站</p></body></html>";
    foreign.script("wechat/serviceIndex/index.do", page);
    ASSERT_TRUE(foreign.start());
    auto tab = showTab();
    ASSERT_TRUE(tab->webVC()->scriptBridge().hasFunction(ServiceOrderBridge::FunctionName));

    tab->webVC()->loadRequest(foreign.baseURL() + "wechat/serviceIndex/index.do?memberId=1001");
    ASSERT_TRUE(harness.runUntil([&] { return !tab->webVC()->isLoading() && tab->webVC()->url().starts_with(foreign.baseURL()); }, 5s));
    EXPECT_FALSE(tab->webVC()->scriptBridge().hasFunction(ServiceOrderBridge::FunctionName));
    EXPECT_FALSE(callBridge(*tab->webVC(), { 17, "S1", 25.5 }));
    EXPECT_EQ(tab->bridge()->clickOnIOSForOrderInfo(*tab->webVC(), { 17, "S1", 25.5 }), "0")
        << "the function checks the page it answers";
    EXPECT_EQ(top(), tab);

    struct Case {
        std::string url;
        bool operatorPage;
    };
    auto base = server.baseURL();
    for (auto& c : std::vector<Case> {
             { base + "kvtapp/x.html", true },
             { base + "wechat/serviceIndex/index.do", true },
             { "https://" + base.substr(7) + "x", false },
             { foreign.baseURL(), false },
             { "http://evil.example@" + base.substr(7), false },
             { "file:///index.html", false },
         })
        EXPECT_EQ(ServiceOrderBridge::isOperatorPage(c.url), c.operatorPage) << c.url;
}

// Confirming the payment reports order id 17 twice and marks the order paid. The result page then
// opens with origin 4 and the order number in its text. The web page is told once, with "1", the
// order number and the amount written to two places, 25.5 as "25.50".
TEST_F(HomeServicesTab, APaymentIsReportedTwiceThenTheResultAndThePageHearOfIt)
{
    auto tab = showTab();
    ASSERT_EQ(*callBridge(*tab->webVC(), { 17, "S1", 25.5 }), "1");
    auto pay = std::dynamic_pointer_cast<PayProbe>(top());
    walletPaid("S1");
    pay->delegate.lock()->paymentOkTodo();
    ASSERT_TRUE(harness.runUntil([&] { return std::dynamic_pointer_cast<ResultProbe>(top()) != nullptr; }, 5s));
    settle();

    auto calls = server.requestsTo(kPayPath);
    ASSERT_EQ(calls.size(), 2u);
    for (auto& call : calls)
        EXPECT_EQ(call.param("orderId"), "17");
    EXPECT_TRUE(homeServices().order("17")->paid);
    auto result = std::dynamic_pointer_cast<ResultProbe>(top());
    EXPECT_EQ(result->origin, 4);
    EXPECT_EQ(result->title, "支付成功");
    EXPECT_EQ(result->desc, "订单编号:S1");
    auto pageCalls = tab->webVC()->scriptBridge().pageCalls();
    ASSERT_EQ(pageCalls.size(), 1u);
    EXPECT_EQ(pageCalls[0].name, "alipayinfoIOS");
    EXPECT_EQ(pageCalls[0].arguments, (Arguments { "1", "S1", "25.50" }));
    EXPECT_TRUE(harness.findByText("提交订单成功"));
}

// Order 99 has no ledger entry: both reports are still sent, but the pay page stays on top and the
// web page hears nothing. With the server stopped, the network error text appears instead.
TEST_F(HomeServicesTab, AnUnknownOrderOrNoNetworkChangesNothing)
{
    auto tab = showTab();
    ASSERT_EQ(*callBridge(*tab->webVC(), { 99, "S9", 1 }), "1");
    auto pay = std::dynamic_pointer_cast<PayProbe>(top());
    pay->delegate.lock()->paymentOkTodo();
    settle();
    EXPECT_EQ(server.requestsTo(kPayPath).size(), 2u);
    EXPECT_EQ(top(), pay);
    EXPECT_TRUE(tab->webVC()->scriptBridge().pageCalls().empty());
    EXPECT_FALSE(harness.findByText("提交订单成功"));

    server.stop();
    pay->delegate.lock()->paymentOkTodo();
    settle();
    EXPECT_EQ(top(), pay);
    EXPECT_TRUE(harness.findByText("无法连接到网络，请检查网络后重试"));
}

// The order page loads from webAppBase with only memberId, and calls back "alipayinfo" rather than
// the tab's "alipayinfoIOS".
TEST_F(HomeServicesTab, ServiceOrderPageUsesItsOwnAddressAndPageFunction)
{
    auto orders = show(std::make_shared<ServiceOrderWebViewController>());
    ASSERT_TRUE(harness.runUntil([&] { return !orders->webView()->isLoading() && !orders->webView()->url().empty(); }, 5s));
    EXPECT_EQ(orders->url(), AppConfig::webAppBase() + "page/tazu/ownerWeixin/center/service/orderAIIOS.html?memberId=1001");
    EXPECT_EQ(orders->title(), "服务订单");
    ASSERT_EQ(*orders->webView()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { 17, "S1", 25.5 }), "1");
    walletPaid("S1");
    std::dynamic_pointer_cast<PayProbe>(top())->delegate.lock()->paymentOkTodo();
    ASSERT_TRUE(harness.runUntil([&] { return !orders->webView()->scriptBridge().pageCalls().empty(); }, 5s));
    EXPECT_EQ(orders->webView()->scriptBridge().pageCalls()[0].name, "alipayinfo");
    ASSERT_TRUE(harness.runUntil([&] { return std::dynamic_pointer_cast<ResultProbe>(top()) != nullptr; }, 5s));
    settle();

    // Back walks back through the page's history before it leaves.
    navigation->popToViewController(orders.get(), false);
    // Loading a second page gives the web view a history entry to walk back through.
    orders->webView()->loadRequest(server.baseURL() + "wechat/serviceIndex/index.do?memberId=1001");
    ASSERT_TRUE(harness.runUntil([&] { return !orders->webView()->isLoading() && orders->webView()->canGoBack(); }, 5s));
    orders->navBarLeftItemBackBtnClick();
    ASSERT_TRUE(harness.runUntil([&] { return !orders->webView()->isLoading(); }, 5s));
    EXPECT_EQ(top(), orders);
    EXPECT_FALSE(orders->webView()->canGoBack());
    orders->navBarLeftItemBackBtnClick();
    settle();
    EXPECT_NE(top(), orders);
}

// An empty goodsPrice becomes "0.0", while a missing one stays nullopt. serviceId is not read from
// these goods fields, and unknown keys are ignored.
TEST(ServiceDetailRecord, ReadsTheGoodsFields)
{
    struct Case {
        Record record;
        std::optional<std::string> price;
    };
    for (auto& c : std::vector<Case> {
             { { { "goodsPrice", "25.50" } }, "25.50" },
             { { { "goodsPrice", "" } }, "0.0" },
             { {}, std::nullopt },
         }) {
        ServiceDetail detail;
        detail.initWithDictionary(c.record);
        EXPECT_EQ(detail.servicePrice, c.price);
    }
    ServiceDetail detail;
    detail.initWithDictionary({ { "goodsName", "保洁" }, { "goodsDescription", "d" }, { "priceDesc", "p" },
        { "goodsUrl", "goods/a.jpg" }, { "paymentType", "1" }, { "supportCoupons", "1,3" }, { "payService", "先付费" },
        { "other", "x" } });
    EXPECT_EQ(detail.serviceName, "保洁");
    EXPECT_EQ(detail.serviceDesc, "d");
    EXPECT_EQ(detail.priceDesc, "p");
    EXPECT_EQ(detail.servicePicUrl, "goods/a.jpg");
    EXPECT_EQ(detail.supportCoupons, "1,3");
    EXPECT_EQ(detail.payService, "先付费");
    EXPECT_FALSE(detail.serviceId);
}

class ServicePages : public HomeServicesFixture { };

// Service 70 is pay-first: it shows its price and the coupon tags 1 and 3. Service 71 hides the
// price and shows the price link instead. The footer is 214 high either way.
TEST_F(ServicePages, DetailShowsThePriceOfAPayFirstServiceAndThePriceLinkOfAnyOther)
{
    struct Case {
        std::string id;
        std::string name, tag;
        bool priceShown;
        std::string price;
        std::vector<std::string> coupons;
    };
    for (auto& c : std::vector<Case> {
             { "70", "家庭保洁", "先付费", true, "￥25.50", { "1", "3" } },
             { "71", "家电清洗", "后付费", false, "", {} },
         }) {
        SCOPED_TRACE(c.id);
        auto detail = std::make_shared<DetailServiceViewController>();
        detail->setServiceId(c.id);
        show(detail);
        ASSERT_TRUE(detail->detail());
        EXPECT_EQ(detail->title(), "服务详情");
        EXPECT_EQ(detail->detail()->serviceId, c.id);
        EXPECT_EQ(detail->serviceNameLabel()->text(), c.name);
        EXPECT_EQ(detail->payTypeBtn()->currentTitle(), c.tag);
        EXPECT_EQ(detail->servicePriceLabel()->isHidden(), !c.priceShown);
        EXPECT_EQ(detail->priceDetailBtn()->isHidden(), c.priceShown);
        if (c.priceShown) {
            EXPECT_EQ(detail->servicePriceLabel()->text(), c.price);
        }
        std::vector<std::string> tags;
        for (auto& tag : detail->labelView()->subviews())
            tags.push_back(testsupport::UiHarness::textOf(*tag));
        EXPECT_EQ(tags, c.coupons);
        EXPECT_EQ(detail->footerView()->frame().size.height, 214);
        EXPECT_EQ(server.lastRequestTo("kvtapp/rest/goodsModuleInfo/getServiceGoodModule")->param("goodsId"), c.id);
        navigation->popToRootViewController(false);
    }
}

// Service 71's price link opens the price text page; back on the detail page, the booking button
// opens the form with that same service.
TEST_F(ServicePages, DetailOpensThePriceTextAndTheBookingFormWithTheService)
{
    auto detail = std::make_shared<DetailServiceViewController>();
    detail->setServiceId("71");
    show(detail);
    ASSERT_TRUE(harness.tap(detail->priceDetailBtn()));
    settle();
    auto price = std::dynamic_pointer_cast<DetailServicePriceViewController>(top());
    ASSERT_TRUE(price);
    EXPECT_EQ(price->title(), "价格介绍");
    EXPECT_EQ(price->priceDetail()->text(), "空调挂机 80元/台；柜机 120元/台；油烟机 150元/台；洗衣机 100元/台。");
    navigation->popViewController(false);
    settle();
    ASSERT_TRUE(harness.tapText("立即预约"));
    settle();
    auto form = std::dynamic_pointer_cast<ServiceOrderViewController>(top());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->serviceDetail().serviceId, "71");
    EXPECT_EQ(form->serviceDetail().serviceName, "家电清洗");
}

// The operator answers an unknown service without its record: that is no answer, said in the record's place, never
// a service of no facts to book; the empty layout stays behind the failure.
TEST_F(ServicePages, DetailOfAnUnknownServiceSaysItDidNotLoad)
{
    auto detail = std::make_shared<DetailServiceViewController>();
    detail->setServiceId("999");
    show(detail);
    EXPECT_FALSE(detail->detail());
    EXPECT_FALSE(detail->recordLoad().hasLoaded());
    ASSERT_TRUE(detail->recordLoad().showsFailure());
    EXPECT_EQ(detail->recordLoad().failureView()->text(), kServiceFailureText);
    // With no record the booking button is disabled and the pay tag and price are hidden, leaving
    // only the price link.
    EXPECT_FALSE(detail->bookButton()->isEnabled());
    EXPECT_TRUE(detail->payTypeBtn()->isHidden());
    EXPECT_TRUE(detail->servicePriceLabel()->isHidden());
    EXPECT_FALSE(detail->priceDetailBtn()->isHidden());
    EXPECT_EQ(detail->footerView()->frame().size.height, 214);
}

// Project 7 lists its two kinds before the three defaults, and project 99 gets only the defaults.
// The second explicit load must not append the defaults again. Captions come from knownKind when
// it knows the id, else from the entry's name.
TEST_F(ServicePages, MoreServicesListsTheProjectsKindsThenTheThreeDefaults)
{
    struct Case {
        std::string project;
        std::vector<std::string> captions;
    };
    for (auto& c : std::vector<Case> {
             { "7", { "家庭保洁", "家电清洗", "房屋维修", "管道疏通", "水电暖维修" } },
             { "99", { "房屋维修", "管道疏通", "水电暖维修" } },
         }) {
        auto more = std::make_shared<MoreServicesViewController>();
        more->setProjectId(c.project);
        show(more);
        more->getConvenienceServiceDataFromService();
        settle();
        EXPECT_EQ(more->title(), "更多服务");
        std::vector<std::string> captions;
        for (auto& entry : more->serviceArray()) {
            auto known = ConvenienceServiceCollectionViewCell::knownKind(entry.serviceId.value_or(""));
            captions.push_back(known.caption.empty() ? entry.serviceName.value_or("") : known.caption);
        }
        EXPECT_EQ(captions, c.captions) << "loading twice does not repeat the defaults";
        EXPECT_EQ(more->collectionView()->numberOfItemsInSection(0), static_cast<int>(c.captions.size()));
        auto request = server.lastRequestTo("kvtapp/rest/crmServiceInfo/serviceTypeList");
        EXPECT_EQ(request->param("projectId"), c.project);
        EXPECT_EQ(request->param("serviceType"), "-1");
        EXPECT_EQ(request->param("userId"), "1001");
        navigation->popToRootViewController(false);
    }
}

// Signed out, the list request carries no userId and the page keeps the three defaults, which
// still open their details (for example 71). A fresh page with the server down shows only the
// defaults and the network error, while the earlier page keeps its five entries.
TEST_F(ServicePages, MoreServicesKeepsTheDefaultsWhenTheListCannotLoadAndOpensTheDetail)
{
    LoginConfig::Instance().userLogout();
    auto more = std::make_shared<MoreServicesViewController>();
    more->setProjectId("7");
    show(more);
    EXPECT_FALSE(server.lastRequestTo("kvtapp/rest/crmServiceInfo/serviceTypeList")->param("userId"));
    ASSERT_TRUE(harness.tapText("家电清洗"));
    settle();
    auto detail = std::dynamic_pointer_cast<DetailServiceViewController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->serviceId(), "71");
    navigation->popToViewController(more.get(), false);

    auto fresh = std::make_shared<MoreServicesViewController>();
    fresh->setProjectId("7");
    server.stop();
    show(fresh);
    EXPECT_EQ(fresh->serviceArray().size(), 3u);
    EXPECT_TRUE(harness.findByText("无法连接到网络，请检查网络后重试"));
    more->getConvenienceServiceDataFromService();
    settle();
    EXPECT_EQ(more->serviceArray().size(), 5u) << "an earlier list stays";
    EXPECT_EQ(ConvenienceServiceCollectionViewCell::knownKind("66").caption, "五金配件");
}

// The project comes from UserDefaults, which the fixture set to 7.
TEST_F(ServicePages, TheTabsRightItemOpensTheProjectsMoreServices)
{
    auto tab = show(std::make_shared<DoorToDoorServiceViewController>());
    tab->navBarRightItemClick();
    settle();
    auto more = std::dynamic_pointer_cast<MoreServicesViewController>(top());
    ASSERT_TRUE(more);
    EXPECT_EQ(more->projectId(), "7");
}

}
