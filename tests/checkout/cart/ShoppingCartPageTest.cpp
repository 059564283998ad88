/*
 * Drives the shopping cart page against the fixture's stub server: opening fills the local cart
 * from the server's cart, lines fall into one section per seller, ticking updates counts and
 * totals, settling checks shelf and stock, and deletions and quantity changes reach the server.
 * Most tests set the server's cart with cart().setCart, call openCart, call the page's handlers
 * directly, and call settle before checking anything that waits on a reply. Both the local table
 * and the server's cart are read as "goods/style/count" strings, so one comparison checks both.
 */
#include "app/CartBottomBar.h"
#include "app/CartService.h"
#include "checkout/cart/CartCountButton.h"
#include "checkout/cart/RecommendGoods.h"
#include "checkout/cart/ShoppingCartCollectionViewCell.h"
#include "checkout/cart/ShoppingCartFooterView.h"
#include "checkout/cart/ShoppingCartHeaderView.h"
#include "checkout/cart/ShoppingCartServiceTableViewCell.h"
#include "checkout/cart/ShoppingCartTableViewCell.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "tests/checkout/CartPageFixture.h"

using namespace carttest;

namespace {

// Builds a reply from a given body with every other field at Reply's defaults; used to script
// malformed or hand-made XML.
operatorstub::Reply xmlReply(const std::string& body)
{
    operatorstub::Reply reply;
    reply.body = body;
    return reply;
}

class ShoppingCartPageTest : public CartPageFixture {
protected:
    // Two sellers: S01 has milk (a special offer) and rice, S02 the cleaning set; newest first after the fill.
    void twoSellers()
    {
        // The lines go in oldest first, so the page shows milk G1002 as the newest line, then rice
        // G1001, both in the first section, and the cleaning set G1003 alone in the second.
        cart().setCart("1001", { line("G1003", "标准", 1), line("G1001", "5kg", 2), line("G1002", "1L", 1) });
    }
    // Casts the table's cell at the path; the cast yields null when the row there is not a goods
    // row.
    std::shared_ptr<ShoppingCartTableViewCell> goodsRow(int section, int row)
    {
        return std::dynamic_pointer_cast<ShoppingCartTableViewCell>(
            cartPage->tableView()->cellForRowAtIndexPath({ section, row }));
    }
    int sectionOf(const std::string& goodsId)
    {
        auto sections = sectionIds(*cartPage);
        for (size_t s = 0; s < sections.size(); ++s) {
            if (std::find(sections[s].begin(), sections[s].end(), goodsId) != sections[s].end())
                return static_cast<int>(s);
        }
        // -1 when no section holds the id.
        return -1;
    }
    // The id must be on the page; for a missing id the section is -1, which as a size_t makes at()
    // throw std::out_of_range.
    ui::IndexPath pathOf(const std::string& goodsId)
    {
        auto section = sectionOf(goodsId);
        auto sections = sectionIds(*cartPage);
        auto& ids = sections.at(static_cast<size_t>(section));
        // The row is the id's offset inside its section.
        return { section, static_cast<int>(std::find(ids.begin(), ids.end(), goodsId) - ids.begin()) };
    }
};

// Sections come in the order of each seller's newest line, with lines newest first inside: P, Q,
// P, R, Q gives P {A, C}, Q {B, E}, R {D}.
TEST_F(ShoppingCartPageTest, SectionsFollowEachSellersNewestLine)
{
    // Newest first the lines are of sellers P, Q, P, R, Q; an empty seller id is a seller like any other.
    struct Case {
        std::vector<std::pair<std::string, std::string>> newestFirst; // goods id, seller id
        std::vector<std::vector<std::string>> sections;
    };
    std::vector<Case> cases {
        { { { "A", "P" }, { "B", "Q" }, { "C", "P" }, { "D", "R" }, { "E", "Q" } }, { { "A", "C" }, { "B", "E" }, { "D" } } },
        { { { "A", "" }, { "B", "P" }, { "C", "" } }, { { "A", "C" }, { "B" } } },
        { { { "A", "P" } }, { { "A" } } },
    };
    for (auto& c : cases) {
        std::vector<operatorstub::CartService::Line> lines;
        // The page lists the newest line first, and the server's lines are inserted in reply order.
        for (auto it = c.newestFirst.rbegin(); it != c.newestFirst.rend(); ++it) {
            operatorstub::CartService::Line each = line(it->first, "", 1);
            // Replaces the line's fields, so the goods name is the id and the seller is the case's
            // seller.
            each.fields = { { "goodsName", it->first }, { "goodsPrice", "1.00" }, { "sellerId", it->second } };
            lines.push_back(each);
        }
        cart().setCart("1001", lines);
        // Removes the previous case's local lines so only this case's server cart is shown.
        DBOperation::Instance().deleteCartAllData();
        openCart();
        EXPECT_EQ(sectionIds(*cartPage), c.sections);
        // Nothing is ticked after opening: one "0" per section.
        EXPECT_EQ(cartPage->selectedCountInSection(), std::vector<std::string>(c.sections.size(), "0"));
    }
}

TEST_F(ShoppingCartPageTest, FillsTheLocalCartFromTheServerOnceAndKeepsItsListWhenItComesBack)
{
    twoSellers();
    openCart();
    EXPECT_EQ(localCart(), (std::vector<std::string> { "G1001/5kg/2", "G1002/1L/1", "G1003/标准/1" }));
    EXPECT_EQ(sectionIds(*cartPage).size(), 2u);
    // The recommendation strip is asked for once, and the table footer that holds it is in place.
    EXPECT_EQ(server.requestsTo(kBySellerPath).size(), 1u);
    EXPECT_NE(cartPage->tableView()->tableFooterView(), nullptr);

    server.clearRequests();
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    navigation->popViewController(false);
    settle();
    // Coming back asks no cart detail again, so the local list stays as it was.
    EXPECT_TRUE(server.requestsTo(kDetailPath).empty());
    // The bottom bar is back inside the cart's bottom view after the return.
    EXPECT_EQ(cartPage->carBar()->superview(), cartPage->cartBottomView());
}

TEST_F(ShoppingCartPageTest, ARepliedCartThatIsNotACartLeavesTheLocalLines)
{
    twoSellers();
    openCart();
    auto before = localCart();
    struct Case {
        std::string body;
        size_t linesAfter;
    };
    // Not XML: nothing changes, and the local lines are shown. An empty list: the server's cart is empty. A line
    // without a goods id is left out.
    std::vector<Case> cases {
        { "<html><body>busy</body>", 3 },
        { "", 3 },
        { "<?xml version=\"1.0\"?><list><goods><goodsId>null</goodsId></goods><goods><shopGoodsCount>2</shopGoodsCount>"
          "</goods></list>",
            0 },
    };
    for (auto& c : cases) {
        // The handler copies the body, so it does not depend on the loop's reference; each case's
        // reply replaces the previous one.
        server.handle(kDetailPath, [body = c.body](const operatorstub::RecordedRequest&) { return xmlReply(body); });
        // A fresh page is pushed so that its own opening reads this case's scripted reply.
        auto page = std::make_shared<ShoppingCartViewController>();
        page->setEFromType(1);
        navigation->pushViewController(page, false);
        settle();
        EXPECT_EQ(localCart().size(), c.linesAfter) << c.body;
        // The third case's XML has one line with "null" as its goods id and one with none; both
        // are dropped, the empty list replaces the local lines, and the page shows its empty
        // state.
        if (c.linesAfter == 0) {
            EXPECT_TRUE(page->cartGoodsArray().empty());
            EXPECT_EQ(lastToast(), "赶紧添加商品进购物车吧!");
            EXPECT_EQ(page->tableView()->tableFooterView(), nullptr);
            EXPECT_TRUE(page->cartBottomView()->isHidden());
        } else {
            // Non-XML and empty bodies leave the local table untouched.
            EXPECT_EQ(localCart(), before);
            // The lines the phone holds are shown, with the failure said; never an empty cart.
            EXPECT_EQ(page->cartWaresArray().size(), before.size());
            EXPECT_FALSE(lastToast().empty());
            EXPECT_NE(lastToast(), "赶紧添加商品进购物车吧!");
        }
        // Popped so that the next case starts from the cart page again.
        navigation->popViewController(false);
        settle();
    }
}

TEST_F(ShoppingCartPageTest, TickingKeepsSectionCountsTheAllCheckBoxAndTheTotalInStep)
{
    twoSellers();
    openCart();
    // From twoSellers: milk and rice share the first section, the cleaning set is the second.
    auto milk = pathOf("G1002");
    auto rice = pathOf("G1001");
    auto cleaning = pathOf("G1003");

    cartPage->checkBoxStatusChanged(milk, true);
    EXPECT_EQ(cartPage->selectedCount(), 1);
    // Milk's one unit is counted at its special-offer price, 990 cents.
    EXPECT_EQ(cartPage->totalValCents(), 990); // the special offer's one unit
    cartPage->checkBoxStatusChanged(rice, true);
    EXPECT_EQ(cartPage->selectedCountInSection()[static_cast<size_t>(milk.section)], "2");
    EXPECT_FALSE(cartPage->allCheckBox()->isSelected());
    cartPage->checkBoxStatusChanged(cleaning, true);
    EXPECT_TRUE(cartPage->allCheckBox()->isSelected()) << "ticking the last line ticks the all-check box";
    // 990 + 2 × 3990 + 1990 = 10960 cents.
    EXPECT_EQ(cartPage->totalValCents(), 990 + 2 * 3990 + 1990);
    // The bar's label formats the same cents with ShopCartModel::priceText.
    EXPECT_EQ(cartPage->carBar()->leftLabel()->text(), "合计:￥" + ShopCartModel::priceText(990 + 2 * 3990 + 1990));

    // Unticking any line unticks the all-check box; milk and cleaning stay ticked.
    cartPage->checkBoxStatusChanged(rice, false);
    EXPECT_FALSE(cartPage->allCheckBox()->isSelected());
    EXPECT_EQ(cartPage->selectedCount(), 2);

    // The section box of the seller with one unticked line ticks the rest; again, unticks them all.
    cartPage->sectionCheckBoxClicked(milk.section);
    // Rice was the unticked line in milk's section, so the first click ticks it, making 3 and
    // ticking the all-check box; the second unticks both lines, leaving only the cleaning set.
    EXPECT_EQ(cartPage->selectedCount(), 3);
    EXPECT_TRUE(cartPage->allCheckBox()->isSelected());
    cartPage->sectionCheckBoxClicked(milk.section);
    EXPECT_EQ(cartPage->selectedCount(), 1);
    EXPECT_EQ(cartPage->selectedCountInSection()[static_cast<size_t>(milk.section)], "0");

    // From a partial state the all-check ticks every line, giving {"2", "1"}; the second click
    // unticks all and the total drops to 0.
    cartPage->allCheckBtnClickHandler();
    EXPECT_EQ(cartPage->selectedCount(), 3);
    EXPECT_EQ(cartPage->selectedCountInSection(), (std::vector<std::string> { "2", "1" }));
    cartPage->allCheckBtnClickHandler();
    EXPECT_EQ(cartPage->selectedCount(), 0);
    EXPECT_EQ(cartPage->totalValCents(), 0);
}

// Two styles of the same offer goods: only the newest line, row 0 (1L), takes the offer price, so
// the total is 990 + 2 × 1250 = 3490 cents and row 1 shows 25.00.
TEST_F(ShoppingCartPageTest, TwoLinesOfOneSpecialOfferCountTheOfferOnce)
{
    cart().setCart("1001", { line("G1002", "2L", 2), line("G1002", "1L", 1) });
    openCart();
    cartPage->allCheckBtnClickHandler();
    settle();
    // 1L (newest) keeps the right: 9.90; 2L pays 2 x 12.50.
    EXPECT_EQ(cartPage->totalValCents(), 990 + 2 * 1250);
    auto first = cartPage->lineAt({ 0, 0 });
    auto second = cartPage->lineAt({ 0, 1 });
    EXPECT_TRUE(first->isUseSpecialOfferRight());
    EXPECT_FALSE(second->isUseSpecialOfferRight());
    EXPECT_EQ(goodsRow(0, 1)->totalPrice()->text(), "¥25.00");
}

// Settling compares each ticked line with the goods' shelf state and remaining stock: 2 left for 3
// wanted, or a remaining count that is no number, gives the stock toast; isPutGoods "0" gives the
// off-shelf toast; 3 left for 3 opens the confirm page.
TEST_F(ShoppingCartPageTest, SettlingChecksShelfAndStockBeforeTheConfirmPage)
{
    struct Case {
        std::string goodsId, style, field, value;
        int64_t count;
        std::string toast; // empty: the confirm-order page opens
    };
    std::vector<Case> cases {
        { "G1003", "标准", "storeRemainCount", "2", 3, "厨房清洁套装库存不足" },
        { "G1003", "标准", "storeRemainCount", "abc", 1, "厨房清洁套装库存不足" },
        { "G1003", "标准", "isPutGoods", "0", 1, "厨房清洁套装已下架" },
        { "G1003", "标准", "storeRemainCount", "3", 3, "" },
    };
    for (auto& c : cases) {
        // Both fields are reset on every pass because the goods stub keeps them across cases; the
        // case's own field then overrides one of them.
        goods().setGoodsField("G1003", "isPutGoods", "1");
        goods().setGoodsField("G1003", "storeRemainCount", "15");
        goods().setGoodsField(c.goodsId, c.field, c.value);
        cart().setCart("1001", { line(c.goodsId, c.style, c.count) });
        DBOperation::Instance().deleteCartAllData();
        // Cleared so that lastToast shows only this case's toast.
        clearToast();
        openCart();
        cartPage->allCheckBtnClickHandler();
        cartPage->rightBtnClickHandler();
        settle();
        if (c.toast.empty()) {
            ASSERT_EQ(topClass(), "ConfirmOrderViewController");
            auto confirm = std::dynamic_pointer_cast<ConfirmOrderViewController>(navigation->topViewController());
            EXPECT_EQ(confirm->cartArray().size(), 1u);
            // 3 × 19.90 = 59.70 for the cleaning set.
            EXPECT_DOUBLE_EQ(confirm->totalVal(), 59.70);
        } else {
            EXPECT_EQ(lastToast(), c.toast);
            EXPECT_EQ(topClass(), "ShoppingCartViewController");
        }
    }
}

// With nothing ticked, settling only toasts; once the line is ticked, the notice about the offer
// already bought is shown and the confirm page still opens behind it.
TEST_F(ShoppingCartPageTest, NothingTickedOrABoughtOfferAnswersBeforeSettling)
{
    cart().setCart("1001", { line("G1016", "2kg", 1) }); // its one special unit was bought already
    openCart();
    cartPage->rightBtnClickHandler();
    EXPECT_EQ(lastToast(), "请选择商品");
    cartPage->allCheckBtnClickHandler();
    cartPage->rightBtnClickHandler();
    settle();
    auto notice = shownAlert();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->message(), "您已成功购买1件特价商品，如再次购买按原价进行计算，请仔细核对");
    EXPECT_EQ(topClass(), "ConfirmOrderViewController");
}

TEST_F(ShoppingCartPageTest, DeletingTickedLinesLeavesTheRestAndTellsTheServer)
{
    twoSellers();
    openCart();
    // Switches the page to edit mode, where the bar's right button deletes instead of settling.
    cartPage->rightBarButtonItemClickHandler();
    EXPECT_EQ(cartPage->carBar()->rightBtn()->currentTitle(), "删除");
    cartPage->rightBtnClickHandler();
    EXPECT_EQ(lastToast(), "请选择商品");

    // All of seller S01 goes; the badge shows the quantity left.
    cartPage->sectionCheckBoxClicked(sectionOf("G1001"));
    // The section box ticked both of seller S01's lines, so asking to delete shows the
    // confirmation alert.
    cartPage->rightBtnClickHandler();
    auto ask = shownAlert();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->message(), "确定删除选中的商品吗？");
    // The alert is dismissed, and the page's own handler is called with index 1, the answer that
    // deletes.
    ask->dismissWithClickedButtonIndex(0, false);
    cartPage->clickedButtonAtIndex(*ask, 1);
    settle();
    EXPECT_EQ(localCart(), (std::vector<std::string> { "G1003/标准/1" }));
    EXPECT_EQ(serverCart(), (std::vector<std::string> { "G1003/标准/1" }));
    EXPECT_EQ(sectionIds(*cartPage), (std::vector<std::vector<std::string>> { { "G1003" } }));
    // The badge shows the total quantity left, here the one cleaning set.
    EXPECT_EQ(cartPage->tabBarItem().badgeValue, "1");
    EXPECT_EQ(cartPage->selectedCount(), 0);

    // Without a network nothing goes.
    LoginConfig::Instance().changeNetStatus(0);
    // With the network status at 0, confirming toasts that there is no connection and deletes
    // nothing.
    cartPage->allCheckBtnClickHandler();
    cartPage->clickedButtonAtIndex(*ask, 1);
    EXPECT_EQ(lastToast(), "网络无连接！");
    EXPECT_EQ(localCart().size(), 1u);

    // Everything: the list empties, the badge clears, the bar and the edit button hide.
    LoginConfig::Instance().changeNetStatus(2);
    // With the status back at 2, the line still ticked from the failed try is deleted, emptying
    // both carts and hiding the bar and the edit button.
    cartPage->clickedButtonAtIndex(*ask, 1);
    settle();
    EXPECT_TRUE(localCart().empty());
    EXPECT_TRUE(serverCart().empty());
    EXPECT_EQ(cartPage->tabBarItem().badgeValue, "");
    EXPECT_TRUE(cartPage->cartBottomView()->isHidden());
    EXPECT_TRUE(cartPage->navRightItem()->isHidden());

    // Leaving in edit mode comes back in normal mode.
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    navigation->popViewController(false);
    settle();
    // Leaving and coming back resets edit mode and the edit button's title.
    EXPECT_FALSE(cartPage->isEditting());
    EXPECT_EQ(cartPage->rightBarTitle()->currentTitle(), "编辑");
}

TEST_F(ShoppingCartPageTest, AQuantityChangeReachesTheServerOrPutsTheRowBack)
{
    twoSellers();
    openCart();
    auto rice = pathOf("G1001");
    auto row = goodsRow(rice.section, rice.row);
    ASSERT_NE(row, nullptr);
    // Rice is ticked so that the total follows its count.
    cartPage->checkBoxStatusChanged(rice, true);

    // One plus makes 3 on the page, in the local table and on the server, and the total 3 × 3990 =
    // 11970 cents.
    row->countBtn()->plusBtnClickHandler();
    settle();
    EXPECT_EQ(cartPage->lineAt(rice)->count(), 3);
    EXPECT_EQ(localCart()[0], "G1001/5kg/3");
    EXPECT_EQ(serverCart()[0], "G1001/5kg/3");
    EXPECT_EQ(cartPage->totalValCents(), 3 * 3990);

    // A refusal: a toast, and the stepper shows the line's count again, which is what settling orders.
    cart().refuseSaves(true);
    // Path and row are looked up again rather than reusing the ones from before the save.
    rice = pathOf("G1001");
    row = goodsRow(rice.section, rice.row);
    row->countBtn()->plusBtnClickHandler();
    // The stepper shows the new count before the server answers.
    EXPECT_EQ(row->countBtn()->countTextField()->text(), "4");
    settle();
    EXPECT_EQ(lastToast(), "商品信息不正确, 无法加入购物车");
    EXPECT_EQ(serverCart()[0], "G1001/5kg/3");
    EXPECT_EQ(cartPage->lineAt(pathOf("G1001"))->count(), 3);
    auto shown = goodsRow(pathOf("G1001").section, pathOf("G1001").row);
    EXPECT_EQ(shown->countBtn()->countTextField()->text(), "3");
    // After the refusal the server still holds 3, and the page's line, the stepper and the local
    // table all show 3 again.
    EXPECT_EQ(localCart()[0], "G1001/5kg/3") << "the local table is reloaded from the server";
}

TEST_F(ShoppingCartPageTest, ATypedZeroIsOneAndNeverDeletesTheLine)
{
    twoSellers();
    openCart();
    auto rice = pathOf("G1001");
    auto field = goodsRow(rice.section, rice.row)->countBtn()->countTextField();
    field->becomeFirstResponder();
    // The field as a resident leaves it after selecting the quantity and typing 0 over it.
    field->setText("");
    // The field is emptied and then receives "0", as a resident typing over a selected quantity
    // would leave it.
    field->insertText("0");
    settle();
    EXPECT_EQ(field->text(), "1");
    for (auto& request : server.requestsTo(kSavePath))
        EXPECT_NE(request.param("goodsNum"), "0");
    EXPECT_EQ(serverCart()[0], "G1001/5kg/1");
    EXPECT_EQ(localCart()[0], "G1001/5kg/1");
}

TEST_F(ShoppingCartPageTest, HeadersNameTheSellerAndOpenTheShop)
{
    // A line with an empty seller id and a goods name of its own.
    operatorstub::CartService::Line own = line("X1", "", 1);
    own.fields = { { "goodsName", "自营" }, { "goodsPrice", "1.00" }, { "sellerId", "" } };
    cart().setCart("1001", { own, line("G1003", "标准", 1) });
    openCart();
    std::vector<std::string> names;
    for (int s = 0; s < 2; ++s)
        names.push_back(std::dynamic_pointer_cast<ShoppingCartHeaderView>(
            cartPage->viewForHeaderInSection(*cartPage->tableView(), s))->shopName()->text());
    // G1003 is the newest line, so its seller's header comes first; the empty seller's header has
    // a fixed name, not the line's goods name.
    EXPECT_EQ(names, (std::vector<std::string> { "安心家政", "社区自营" }));
    // Tapping the first header's shop button opens that seller's goods page.
    cartPage->storeBtnClicked(0);
    settle();
    EXPECT_EQ(topClass(), "GoodsForSaleViewController");
}

// A service line's row shows its name, its price after "￥", its time and whether it is served at once ("即时服务", an
// appointment type of 1) or booked ("预约服务", any other); its box turns over and tells the page.
TEST_F(ShoppingCartPageTest, AServiceRowShowsItsNamePriceTimeAndKind)
{
    // Appointment type 1 is shown as served at once; 2 and 0 are both shown as booked.
    twoSellers();
    openCart();
    struct Case {
        const char* id;
        const char* name;
        const char* price;
        int64_t appointmentType;
        const char* time;
        const char* kind;
    };
    const Case cases[] = {
        { "S1", "上门保洁", "88.00", 1, "半小时内", "即时服务" },
        { "S2", "家电清洗", "120", 2, "2024-05-01 09:30", "预约服务" },
        { "S3", "管道疏通", "0.50", 0, "2024-05-02 14:00", "预约服务" },
    };
    for (auto& c : cases) {
        CartService service;
        service.serviceId = c.id;
        service.serviceName = c.name;
        service.servicePrice = c.price;
        service.servicePicUrl = std::string("upload/") + c.id + ".jpg";
        service.appointmentType = c.appointmentType;
        service.serviceTime = c.time;
        // The services go straight into the local table; ASSERT stops the test if one is not
        // stored.
        ASSERT_TRUE(DBOperation::Instance().insertServiceData(service));
    }
    // Back on screen after the cart changed: the services the phone holds beside the goods the opening took.
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    navigation->popViewController(false);
    settle();
    ASSERT_FALSE(cartPage->cartGoodsArray().empty());
    // The services have their own section, the last of the page.
    auto section = static_cast<int>(cartPage->cartGoodsArray().size()) - 1;
    auto& services = cartPage->cartGoodsArray().back();
    ASSERT_EQ(services.size(), std::size(cases)) << "the services' own section, last";
    for (int row = 0; row < static_cast<int>(services.size()); ++row) {
        auto id = services[static_cast<size_t>(row)]->wsId().value_or("");
        // Rows are matched to cases by service id, so the test does not rely on the order of the
        // rows.
        auto c = std::find_if(std::begin(cases), std::end(cases), [&](const Case& each) { return id == each.id; });
        ASSERT_NE(c, std::end(cases)) << id;
        SCOPED_TRACE(c->id);
        auto cell = std::dynamic_pointer_cast<ShoppingCartServiceTableViewCell>(
            cartPage->cellForRowAtIndexPath(*cartPage->tableView(), { section, row }));
        // The cast gives null for any cell that is not a service row.
        ASSERT_TRUE(cell) << "a service line has the service row";
        EXPECT_EQ(cell->serviceName()->text(), c->name);
        EXPECT_EQ(cell->servicePrice()->text(), std::string("￥") + c->price);
        EXPECT_EQ(cell->serviceTime()->text(), c->time);
        EXPECT_EQ(cell->serviceType()->text(), c->kind);

        std::vector<bool> told;
        cell->setCheckBoxStatusChangeBlock([&told](bool ticked) { told.push_back(ticked); });
        bool before = cell->checkBox()->isSelected();
        // A tap turns the box over and tells the block its new state once.
        cell->checkBox()->sendActions(ui::ControlEvent::TouchUpInside);
        EXPECT_EQ(cell->checkBox()->isSelected(), !before);
        EXPECT_EQ(told, std::vector<bool> { !before });
        // Setting the state from the page does not call the block.
        cell->setCheckBoxSelectStatus(before);
        EXPECT_EQ(cell->checkBox()->isSelected(), before);
        EXPECT_EQ(told.size(), 1u) << "a state set by the page is not told";
    }
}

// Below each seller's lines a gap with a hairline at its top, and nothing else.
TEST_F(ShoppingCartPageTest, ASectionFooterIsAHairlineAndNothingElse)
{
    // Each of the two seller sections has a footer of the class's fixed height.
    twoSellers();
    openCart();
    ASSERT_EQ(cartPage->cartGoodsArray().size(), 2u);
    for (int section = 0; section < 2; ++section) {
        SCOPED_TRACE(section);
        EXPECT_EQ(cartPage->heightForFooterInSection(*cartPage->tableView(), section), ShoppingCartFooterView::Height);
        auto footer = std::dynamic_pointer_cast<ShoppingCartFooterView>(
            cartPage->viewForFooterInSection(*cartPage->tableView(), section));
        ASSERT_TRUE(footer);
        footer->layoutIfNeeded();
        // After layout the footer is 375 wide and its one subview is a 375 × 0.5 line at its top,
        // a plain view with no text or picture.
        EXPECT_EQ(footer->bounds().width(), 375);
        ASSERT_EQ(footer->subviews().size(), 1u) << "the hairline alone";
        auto line = footer->subviews().front();
        EXPECT_EQ(line->frame(), ui::Rect(0, 0, 375, 0.5));
        EXPECT_FALSE(line->isHidden());
        EXPECT_TRUE(line->subviews().empty());
        EXPECT_EQ(std::string(line->className()), "View") << "no text, no picture";
    }
}

// The strip below the cart shows the first seller's goods: each cell the picture of the first path of "goodsPic", the
// name, and the price after "￥".
TEST_F(ShoppingCartPageTest, TheRecommendationStripShowsEachGoodsFirstPictureNameAndPrice)
{
    // A 16 × 16 opaque image served as PNG for every path, so a loaded picture is told from the
    // placeholder by its width.
    std::vector<uint32_t> pixels(16 * 16, 0xFF3366CCu);
    operatorstub::Reply picture;
    picture.contentType = "image/png";
    picture.body = ui::Image::fromPixels(16, 16, std::move(pixels)).pngData();
    server.script("files/strip-a.png", picture);
    server.script("files/strip-b.png", picture);
    server.script("files/strip-c.png", picture);
    // R1 has two picture paths, R2 one, and R3 only an id, so its cell shows no name, "￥" alone
    // and the placeholder.
    server.handle(kBySellerPath, [](const operatorstub::RecordedRequest&) {
        return xmlReply("<?xml version=\"1.0\"?><list>"
                        "<result><goodsId>R1</goodsId><goodsName>有机牛奶</goodsName><goodsPrice>12.5</goodsPrice>"
                        "<goodsPic>strip-a.png,strip-b.png</goodsPic></result>"
                        "<result><goodsId>R2</goodsId><goodsName>东北大米</goodsName><goodsPrice>45</goodsPrice>"
                        "<goodsPic>strip-c.png</goodsPic></result>"
                        "<result><goodsId>R3</goodsId></result>"
                        "</list>");
    });
    twoSellers();
    openCart();
    // The strip's collection view sits in the table footer.
    ASSERT_EQ(cartPage->tableView()->tableFooterView(), cartPage->collectionView()->superview());
    struct Shown {
        std::string name, price;
        bool picture;
    };
    const std::vector<Shown> expected {
        { "有机牛奶", "￥12.5", true },
        { "东北大米", "￥45", true },
        { "", "￥", false },
    };
    auto& strip = *cartPage->collectionView();
    ASSERT_EQ(cartPage->numberOfItemsInSection(strip, 0), 3);
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        auto cell = std::dynamic_pointer_cast<ShoppingCartCollectionViewCell>(
            cartPage->cellForItemAtIndexPath(strip, ui::IndexPath { 0, item }));
        ASSERT_TRUE(cell);
        // Settled after each cell is made so that its picture download finishes before the check.
        settle();
        EXPECT_EQ(cell->name()->text(), expected[static_cast<size_t>(item)].name);
        EXPECT_EQ(cell->price()->text(), expected[static_cast<size_t>(item)].price);
        auto& shown = cell->icon()->image();
        if (expected[static_cast<size_t>(item)].picture) {
            EXPECT_EQ(shown.pixelWidth(), 16) << "the goods' picture";
        } else {
            EXPECT_EQ(shown.pixelWidth(), ui::Image::named("ShopCartWaresDefaultImg").pixelWidth())
                << "the placeholder";
        }
    }
    // Each goods' first path is fetched once; R1's second path is never asked for.
    EXPECT_EQ(server.requestsTo("files/strip-a.png").size(), 1u);
    EXPECT_TRUE(server.requestsTo("files/strip-b.png").empty()) << "only the first path is the picture";
    EXPECT_EQ(server.requestsTo("files/strip-c.png").size(), 1u);
}

}
