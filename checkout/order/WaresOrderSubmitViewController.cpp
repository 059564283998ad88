/*
 * Runs a checkout page for a single goods item. The page is a table: its header holds the goods
 * card and the offer, coupon, delivery and payment rows, some of which can be hidden, and its
 * footer holds the contact, remark, total and submit button. The contact comes from two server
 * lookups plus a last address stored on the device. Quantity, coupon and delivery choices all lead
 * into freshDiscount, which recomputes the discount and the total in integer cents. Before a new
 * order is sent, any kept sub-order for the user is settled first; the new sub-order is stored
 * before sending, and an accepted reply leads to payment or straight to the paid result.
 */
#include "checkout/order/WaresOrderSubmitViewController.h"

#include "account/addresses/RoadAddressManageViewController.h"
#include "app/AppDelegate.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/NSStringHelper.h"
#include "app/Screens.h"
#include "app/ShopCartModel.h"
#include "app/UILabelPrice.h"
#include "app/UserModel.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/order/ExpressTypeViewController.h"
#include "checkout/order/OrderSubmission.h"
#include "checkout/order/PendingOrderSettler.h"
#include "checkout/order/RemarkViewController.h"
#include "checkout/payment/PaymentNotice.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Device.h"
#include "platform/net/Http.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// Fallback toast text for submitted when the reply is empty or has no errorMsg.
constexpr const char* kSubmitFailed = "订单提交失败";
constexpr double kRowHeight { 44 };

// All money on this page is held as integer cents and is turned into text only for labels and
// request parameters.
std::string yuan(int64_t cents) { return ShopCartModel::priceText(cents); }

// Maps an absent field to empty, so each later emptiness check covers both absent and blank
// values.
std::string text(const std::optional<std::string>& value) { return value.value_or(""); }

// The length as the phone counts text: UTF-16 code units.
size_t utf16Length(const std::string& utf8)
{
    size_t length { 0 };
    // A byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character. Lead bytes of
    // 0xF0 and above start four-byte sequences, which need a surrogate pair and so count 2.
    // Example: "a中😀" is 1+3+4 bytes and gives 1+1+2 = 4.
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80)
            length += c >= 0xF0 ? 2 : 1;
    }
    return length;
}

// Absent values go through as empty text before CartCountButton::integerValue parses them.
int64_t integer(const std::optional<std::string>& value) { return CartCountButton::integerValue(text(value)); }

// Always yields at least one part: "" gives one empty string, and "a,,b" gives "a", "", "b".
// displayWareInfo relies on front() being present.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, double size, const ui::Color& color)
{
    auto label = ui::make<ui::Label>(frame);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

}

// Downcasts shared_from_this, so the page must already be owned by a shared_ptr. Every callback
// below builds its weak reference from this.
std::shared_ptr<WaresOrderSubmitViewController> WaresOrderSubmitViewController::self()
{
    return std::static_pointer_cast<WaresOrderSubmitViewController>(shared_from_this());
}

void WaresOrderSubmitViewController::viewDidLoad()
{
    // The steps run in a fixed order. The table exists before buildHeader, because layoutHeader
    // installs the header into it. The coupon state is reset before the offer and coupon rows are
    // shown and before the total is first computed.
    BaseViewController::viewDidLoad();
    if (!m_waresDetail)
        m_waresDetail = std::make_shared<WaresDetail>();
    // The quantity always starts at 1, matching initCartCount(1) on the count button below.
    m_waresDetail->shopGoodsCount = 1;

    m_table = ui::make<ui::TableView>(view()->bounds());
    view()->addSubview(m_table);
    buildHeader();
    buildFooter();
    m_cartCountButton = CartCountButton::instanceCartButton();
    // The count button reports quantity changes back through cartCountChange.
    m_cartCountButton->setDelegate(std::static_pointer_cast<CartCountButtonDelegate>(self()));
    m_cartCountButton->initCartCount(1);
    m_cartCountView->addSubview(m_cartCountButton);

    setNavBarLeftItemAsBackArrow();
    setTitle("提交订单");
    // getDefaultUser and getBuildLocation both request asynchronously. Whichever one answers last
    // with data decides m_useRoad and the contact shown.
    getDefaultUser();

    ui::EndEditingTapGestureRecognizer::addTo(*view());

    m_couponIds.clear();
    m_discountCents = 0;
    getBuildLocation();

    initSpecialOffer();
    refreshCouponView();
    displayWareInfo();
    freshDiscount();
}

void WaresOrderSubmitViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Keeps the table filling the view after rotation or resizing.
    if (m_table)
        m_table->setFrame(view()->bounds());
}

// Builds a white row of kRowHeight with the caption on the left and a right-aligned value label,
// which is handed back through `value`. When an action is given, a full-size button calls that
// member on the page through a weak reference and is recorded under `name`. Rows without an action
// get no button.
std::shared_ptr<ui::View> WaresOrderSubmitViewController::addRow(ui::View& parent, const std::string& name,
    const std::string& caption, std::shared_ptr<ui::Label>& value, void (WaresOrderSubmitViewController::*action)())
{
    auto width = ui::Window::screenSize().width;
    auto row = ui::make<ui::View>(ui::Rect(0, 0, width, kRowHeight));
    row->setBackgroundColor(ui::Color::whiteColor());
    row->setClipsToBounds(true);
    auto title = makeLabel(ui::Rect(15, 0, 90, kRowHeight), 14, ui::Color::rgb255(57, 57, 57));
    title->setText(caption);
    row->addSubview(title);
    value = makeLabel(ui::Rect(105, 0, width - 135, kRowHeight), 14, ui::Color::rgb255(131, 131, 131));
    value->setTextAlignment(ui::TextAlignment::Right);
    row->addSubview(value);
    if (action) {
        auto button = ui::Button::make(row->bounds());
        std::weak_ptr<WaresOrderSubmitViewController> weak = self();
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        });
        row->addSubview(button);
        m_rowButtons.emplace_back(name, button);
    }
    parent.addSubview(row);
    return row;
}

// Linear search that returns the first match. It returns null when the name is unknown or the row
// was made without an action.
std::shared_ptr<ui::Button> WaresOrderSubmitViewController::rowButton(const std::string& name) const
{
    for (auto& [each, button] : m_rowButtons) {
        if (each == name)
            return button;
    }
    return nullptr;
}

void WaresOrderSubmitViewController::buildHeader()
{
    auto width = ui::Window::screenSize().width;
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, kHeaderHeight));
    // The goods card spans y 10 to 131; layoutHeader places the item count and the rows below it.
    auto card = ui::make<ui::View>(ui::Rect(0, 10, width, 121));
    card->setBackgroundColor(ui::Color::whiteColor());
    m_tableHead->addSubview(card);
    m_shopTitle = makeLabel(ui::Rect(15, 0, width - 30, 30), 14, ui::Color::rgb255(57, 57, 57));
    card->addSubview(m_shopTitle);
    m_wareImage = ui::make<ui::ImageView>(ui::Rect(15, 32, 80, 80));
    card->addSubview(m_wareImage);
    m_wareName = makeLabel(ui::Rect(105, 32, width - 120, 20), 14, ui::Color::rgb255(57, 57, 57));
    card->addSubview(m_wareName);
    m_wareLabelView = ui::make<ui::View>(ui::Rect(105, 54, width - 120, 24));
    card->addSubview(m_wareLabelView);
    m_unitPrice = makeLabel(ui::Rect(105, 82, width - 215, 30), 14, ui::Color::rgb255(236, 68, 17));
    card->addSubview(m_unitPrice);
    m_cartCountView = ui::make<ui::View>(ui::Rect(width - 105, 82, CartCountButton::Width, CartCountButton::Height));
    card->addSubview(m_cartCountView);

    // Passing no action makes the special-offer row display-only.
    m_specialPriceBg = addRow(*m_tableHead, "specialOffer", "特价优惠", m_specialOfferPriceLabel, nullptr);
    m_couponBg = addRow(*m_tableHead, "coupon", "优惠券", m_couponLabel, &WaresOrderSubmitViewController::toSelCoupon);
    m_expressBg
        = addRow(*m_tableHead, "express", "配送方式", m_expressLabel, &WaresOrderSubmitViewController::toSelExpress);
    // Goods without a delivery type show the free-delivery text. Otherwise the label asks for a
    // choice, and toSelExpress fills it in.
    m_expressLabel->setText(text(m_waresDetail->deliveryType).empty() ? kFreeDelivery : "请选择配送方式");
    m_paymentBg
        = addRow(*m_tableHead, "payment", "支付方式", m_paymentLabel, &WaresOrderSubmitViewController::toSelPayment);
    // Shows the first payment type when the list has any, otherwise the online-payment default.
    m_paymentLabel->setText(m_paymentTypes.empty() ? "在线支付" : m_paymentTypes.front());
    m_allWareCount = makeLabel(ui::Rect(15, 0, width - 30, 30), 13, ui::Color::rgb255(131, 131, 131));
    m_allWareCount->setTextAlignment(ui::TextAlignment::Right);
    m_allWareCount->setText("共1件商品");
    m_tableHead->addSubview(m_allWareCount);
    layoutHeader();
}

// The special-offer and coupon rows collapse to no height; the rows below move up.
void WaresOrderSubmitViewController::layoutHeader()
{
    // The item count sits at 131, and the rows start at 162. Each visible row takes 44 plus a
    // 1-point gap. With both optional rows hidden, express sits at 162 and payment at 207, and top
    // ends at 252. With all four rows shown, top ends at 342. The header is never shorter than
    // kHeaderHeight.
    auto width = ui::Window::screenSize().width;
    double top = 131;
    m_allWareCount->setFrame(ui::Rect(15, top, width - 30, 30));
    top += 31;
    for (auto& row : { m_specialPriceBg, m_couponBg, m_expressBg, m_paymentBg }) {
        double height = row->isHidden() ? 0 : kRowHeight;
        row->setFrame(ui::Rect(0, top, width, height));
        top += height + (height > 0 ? 1 : 0);
    }
    m_tableHead->setFrame(ui::Rect(0, 0, width, std::max(kHeaderHeight, top)));
    // The header view is set again so that the table picks up the new height. This is why every
    // change to a row's hidden state is followed by layoutHeader.
    m_table->setTableHeaderView(m_tableHead);
}

void WaresOrderSubmitViewController::buildFooter()
{
    auto width = ui::Window::screenSize().width;
    // The footer uses fixed offsets: contact at 0, address at 45, remark at 66 (44+22), and the
    // total and submit button at 116 (2*44+28).
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, kFooterHeight));
    auto contact
        = addRow(*m_tableFooter, "contact", "联系人", m_contactLabel, &WaresOrderSubmitViewController::toSelContact);
    contact->setFrame(ui::Rect(0, 0, width, kRowHeight));
    m_contactLabel->setText(kNoContact);
    m_addressLabel = makeLabel(ui::Rect(15, kRowHeight + 1, width - 30, 20), 12, ui::Color::rgb255(131, 131, 131));
    m_addressLabel->setText(kNoAddress);
    m_tableFooter->addSubview(m_addressLabel);
    auto remark = addRow(*m_tableFooter, "remark", "备注", m_remarks, &WaresOrderSubmitViewController::toEditRemark);
    remark->setFrame(ui::Rect(0, kRowHeight + 22, width, kRowHeight));
    m_remarks->setText(kNoRemark);
    m_allGoodsPriceLabel
        = makeLabel(ui::Rect(15, 2 * kRowHeight + 28, width - 145, 44), 16, ui::Color::rgb255(236, 68, 17));
    m_tableFooter->addSubview(m_allGoodsPriceLabel);
    m_submitButton = ui::Button::make(ui::Rect(width - 125, 2 * kRowHeight + 28, 110, 44));
    m_submitButton->setTitle("提交订单");
    m_submitButton->setTitleColor(ui::Color::whiteColor());
    m_submitButton->setBackgroundColor(ui::Color::rgb255(236, 68, 17));
    m_submitButton->setCornerRadius(4);
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    // The submit button holds only a weak reference, so the button never keeps a closed page
    // alive.
    m_submitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->submitOrderToServer();
    });
    m_tableFooter->addSubview(m_submitButton);
    m_table->setTableFooterView(m_tableFooter);
}

void WaresOrderSubmitViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    // Does nothing when the page is not inside a navigation stack or the screen is null.
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

std::string WaresOrderSubmitViewController::lastAddressKey() const
{
    // The key is per user, so one resident's stored address is not offered to another who signs in
    // on the same device.
    return "lastAddress" + LoginConfig::Instance().userID();
}

void WaresOrderSubmitViewController::getDefaultUser()
{
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "crmDefaultLocation", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() } }, "buildingLocation",
        [weak](RecordList records) {
            auto page = weak.lock();
            if (!page)
                return;
            // Later non-empty records overwrite earlier ones, so the last non-empty record wins.
            std::optional<RoadData> chosen;
            for (auto& record : records) {
                if (!record.empty())
                    chosen = RoadData(record);
            }
            if (!chosen) {
                // With no server default, the page falls back to the JSON that submitOrderToServer
                // stores. Only a JSON object is used, and its non-string values are dropped.
                auto stored = foundation::UserDefaults::standard().string(page->lastAddressKey());
                auto json = stored ? Common::getArrayFromJson(*stored) : std::nullopt;
                if (json && json->is_object()) {
                    Record record;
                    for (auto& [key, value] : json->items()) {
                        if (value.is_string())
                            record[key] = value.get<std::string>();
                    }
                    chosen = RoadData(record);
                }
            }
            // When neither source gives a road, m_useRoad keeps its current value, and showContact
            // redraws it.
            if (chosen)
                page->m_useRoad = chosen;
            page->showContact();
        },
        RequestFailure::toast([weak](const RequestError& error) {
            if (auto page = weak.lock())
                page->contactNotLoaded(error);
        }));
}

void WaresOrderSubmitViewController::getBuildLocation()
{
    // The houses are asked for the signed-in user; nobody signed in means no houses to ask for.
    auto* delegate = Common::appDelegate();
    // Each part of the signed-in user check is tested in turn before front() is dereferenced.
    if (!delegate || delegate->userArray().empty() || !delegate->userArray().front()
        || text(delegate->userArray().front()->userId()).empty())
        return;
    auto& users = delegate->userArray();
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "getBuildLocation", std::string("GET"),
        Parameters { { "userId", text(users.front()->userId()) } }, "buildingLocation",
        [weak](RecordList records) {
            auto page = weak.lock();
            // An empty reply leaves the current contact untouched. Otherwise the last record
            // replaces whatever contact is current.
            if (!page || records.empty())
                return;
            page->m_useRoad = RoadData(records.back());
            page->showContact();
        },
        RequestFailure::toast([weak](const RequestError& error) {
            if (auto page = weak.lock())
                page->contactNotLoaded(error);
        }));
}

void WaresOrderSubmitViewController::showContact()
{
    // A road with an empty address counts as no road, and the placeholders are shown.
    if (m_useRoad && !m_useRoad->address().empty()) {
        m_addressLabel->setText(m_useRoad->projectName() + " " + m_useRoad->address());
        m_contactLabel->setText(m_useRoad->contactName() + " " + m_useRoad->contactTel());
    } else {
        m_addressLabel->setText(kNoAddress);
        m_contactLabel->setText(kNoContact);
    }
}

void WaresOrderSubmitViewController::contactNotLoaded(const RequestError& error)
{
    // A contact the other road brought, or the resident chose, stays; none shown is a failure, never "none chosen".
    if (m_useRoad && !m_useRoad->address().empty())
        return;
    // The address label carries the failure text from failureText, so the resident sees why
    // nothing is listed.
    m_contactLabel->setText(kContactNotLoaded);
    m_addressLabel->setText(failureText(error));
}

// The address is always shown. The contact label changes only when both name and phone are
// present. Otherwise it keeps its old text, while submitOrderToServer still checks m_useRoad's own
// name and phone.
void WaresOrderSubmitViewController::takeContact(const RoadData& road)
{
    m_useRoad = road;
    m_addressLabel->setText(road.projectName() + " " + road.address());
    if (!road.contactName().empty() && !road.contactTel().empty())
        m_contactLabel->setText(road.contactName() + " " + road.contactTel());
}

void WaresOrderSubmitViewController::initSpecialOffer()
{
    // The saving row is visible only for goods that carry a special-offer right.
    m_specialPriceBg->setHidden(!m_waresDetail->isHasSpecialOfferRight());
    layoutHeader();
}

void WaresOrderSubmitViewController::refreshCouponView()
{
    // Special-offer goods hide the coupon row and stop using a coupon, while m_selectedCoupon
    // keeps the choice. This must run before freshDiscount, which reads m_useCoupon.
    bool special = m_waresDetail->isSpecialOfferGoods();
    m_couponBg->setHidden(special);
    m_useCoupon = special ? nullptr : m_selectedCoupon;
    layoutHeader();
}

void WaresOrderSubmitViewController::displayWareInfo()
{
    auto& goods = *m_waresDetail;
    // Saving is computed in cents. Example: a price of 12.50 with an offer price of 9.90 gives
    // 1250 − 990 = 260, shown through yuan(260).
    auto saving = ShopCartModel::priceCents(goods.goodsPrice) - ShopCartModel::priceCents(goods.specialOfferPrice);
    m_specialOfferPriceLabel->setText("优惠：¥" + yuan(saving));
    if (text(goods.deliveryType).empty())
        m_expressLabel->setText(kFreeDelivery);
    m_shopTitle->setText(text(goods.sellerName).empty() ? "社区自营" : text(goods.sellerName));
    if (goods.isHasSpecialOfferRight())
        Price::setNewPrice(*m_unitPrice, text(goods.specialOfferPrice), text(goods.goodsPrice));
    else
        m_unitPrice->setText("￥" + text(goods.goodsPrice));
    m_wareName->setText(text(goods.goodsName));
    // Only the first comma-separated picture is shown. An empty goodsUrl yields one empty part, so
    // no image is requested.
    auto pictures = split(text(goods.goodsUrl), ",");
    if (!pictures.front().empty())
        m_wareImage->setImageURL(Common::setCorrectURL(pictures.front()), ui::Image::named("DefaultImg"));
    if (goods.label) {
        auto frame = m_wareLabelView->frame();
        // Style tags are drawn into m_wareLabelView from the comma-separated selectedStyle, and
        // only when goods.label is set.
        Common::insertLabelForStrings(split(text(goods.selectedStyle), ","), *m_wareLabelView, frame.height(),
            frame.width(), 20, 6, 6, ui::Font::systemFont(13), ui::Color::rgb255(220, 220, 220),
            ui::Color::rgb255(120, 120, 120));
    }
}

void WaresOrderSubmitViewController::cartCountChange(int64_t count)
{
    // The discount is recomputed because buy-and-get and cash coupons depend on the quantity and
    // the goods total.
    m_waresDetail->shopGoodsCount = count;
    freshDiscount();
    m_allWareCount->setText("共" + std::to_string(count) + "件商品");
}

int64_t WaresOrderSubmitViewController::expressCents() const
{
    // Delivery costs nothing until a delivery type has been chosen.
    return m_useExpress ? ShopCartModel::priceCents(m_useExpress->ExpressTypePrice()) : 0;
}

// Every discount is capped at what the order costs (goods plus delivery), so the amount to pay is never
// below zero.
void WaresOrderSubmitViewController::reCaculateDiscount()
{
    // The discount is reset first, so dropping a coupon also clears the old discount.
    m_discountCents = 0;
    if (!m_useCoupon)
        return;
    auto& coupon = *m_useCoupon;
    auto& goods = *m_waresDetail;
    int64_t goodsCents = goods.calculationTotlePriceCents();
    int64_t orderCents = goodsCents + expressCents();
    auto kind = text(coupon.ticketstype());
    auto preferential = ShopCartModel::priceCents(coupon.preferentialPrice());
    if (kind == Coupon::BuyAndGetKind) {
        auto given = integer(coupon.givenNumber());
        // A buy-and-get coupon applies only when its whole supportGoodsIds text equals this goods
        // id, and only when the quantity beyond buyNumber covers givenNumber. Example: buy 2, get
        // 1, with a quantity of 3 gives 3 − 2 = 1 ≥ 1, so one unit price comes off. A quantity of
        // 2 gives nothing.
        if (goods.goodsId && text(coupon.supportGoodsIds()) == *goods.goodsId
            && goods.shopGoodsCount - integer(coupon.buyNumber()) >= given)
            m_discountCents = given * ShopCartModel::priceCents(goods.goodsPrice);
    } else if (kind == Coupon::CashKind) {
        // The goods total must exceed the condition strictly: 100.00 against a 100.00 condition
        // gives no discount.
        if (goodsCents > ShopCartModel::priceCents(coupon.conditionsPrice()))
            m_discountCents = preferential;
    } else if (kind == Coupon::WelfareKind) {
        m_discountCents = preferential;
    } else {
        // Any other kind lets the coupon compute its own discount from the goods total.
        m_discountCents = coupon.getDiscountMoneyWithPriceCents(goodsCents);
    }
    // Example: a 30.00 coupon on 20.00 goods plus 5.00 delivery is capped at 2500 cents. A
    // negative result becomes 0.
    m_discountCents = std::clamp<int64_t>(m_discountCents, 0, orderCents);
}

void WaresOrderSubmitViewController::freshDiscount()
{
    reCaculateDiscount();
    m_couponLabel->setText("优惠:￥" + yuan(m_discountCents));
    // Total = goods − discount + delivery. Because of the cap this is never negative. The example
    // above gives 2000 − 2500 + 500 = 0, and submitted then skips the payment page.
    m_allGoodsPriceCents = m_waresDetail->calculationTotlePriceCents() - m_discountCents;
    if (m_useExpress) {
        // After a delivery choice the label shows its name and price. The same label text is sent
        // as deliveryType on submit.
        m_expressLabel->setText(text(m_useExpress->ExpressTypeName()) + " ¥" + text(m_useExpress->ExpressTypePrice()));
        m_allGoodsPriceCents += expressCents();
    }
    m_allGoodsPriceLabel->setText("总计￥" + yuan(m_allGoodsPriceCents));
}

std::vector<std::shared_ptr<ExpressTypeModel>> WaresOrderSubmitViewController::expressList() const
{
    std::vector<std::shared_ptr<ExpressTypeModel>> list;
    // No delivery type means an empty list. Otherwise ExpressTypeModel fills the list from that
    // string.
    auto delivery = text(m_waresDetail ? m_waresDetail->deliveryType : std::nullopt);
    if (delivery.empty())
        return list;
    ExpressTypeModel::addDeliveryMethods(list, delivery);
    return list;
}

void WaresOrderSubmitViewController::toSelExpress()
{
    // Goods without a delivery type keep free delivery, so the row's tap does nothing.
    if (text(m_waresDetail->deliveryType).empty())
        return;
    auto picker = std::make_shared<ExpressTypeViewController>();
    picker->setExpressList(expressList());
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    picker->setSelectExpressTypeBlock([weak](const ExpressTypeModel& express) {
        if (auto page = weak.lock())
            page->takeExpress(express);
    });
    pushScreen(picker);
}

void WaresOrderSubmitViewController::takeExpress(const ExpressTypeModel& express)
{
    // Keeps its own copy of the chosen model rather than a reference into the picker's list.
    m_useExpress = std::make_shared<ExpressTypeModel>(express);
    freshDiscount();
}

void WaresOrderSubmitViewController::toSelPayment()
{
    auto sheet
        = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "", m_paymentTypes);
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    auto count = static_cast<int>(m_paymentTypes.size());
    // The index is checked against the list size captured when the sheet was shown, and
    // m_paymentTypes is read when the click arrives.
    sheet->onClick = [weak, count](int index) {
        auto page = weak.lock();
        if (!page || index < 0 || index >= count)
            return;
        page->m_payMethod = page->m_paymentTypes[static_cast<size_t>(index)];
        page->m_paymentLabel->setText(page->m_payMethod);
    };
    sheet->showInView(view());
}

void WaresOrderSubmitViewController::toSelCoupon()
{
    auto picker = std::make_shared<CouponSelectViewController>();
    picker->setGoodsId(text(m_waresDetail->goodsId));
    std::vector<std::string> chosen;
    // An empty id string gives an empty list rather than a single empty id.
    if (!m_couponIds.empty())
        chosen = split(m_couponIds, ",");
    picker->setSelectCouponIds(chosen);
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    picker->setSelectCouponsBlock([weak](const Coupon::List& coupons) {
        if (auto page = weak.lock())
            page->takeCoupons(coupons);
    });
    pushScreen(picker);
}

void WaresOrderSubmitViewController::takeCoupons(const Coupon::List& coupons)
{
    auto unitCents = ShopCartModel::priceCents(m_waresDetail->goodsPrice);
    // No coupons, or a null first coupon, clears all coupon state.
    if (coupons.empty() || !coupons.front()) {
        m_useCoupon = nullptr;
        m_selectedCoupon = nullptr;
        m_couponIds.clear();
    } else if (coupons.size() == 1) {
        m_useCoupon = m_selectedCoupon = coupons.front();
        m_couponIds = text(coupons.front()->cpId());
        // The toast fires when the coupon's value exceeds one unit price, not the order total.
        if (unitCents < ShopCartModel::priceCents(coupons.front()->preferentialPrice()))
            Common::showBottomToast("多余金额不退换");
    } else {
        // Several coupons act as the first one's kind with their summed value.
        int64_t sum { 0 };
        m_couponIds.clear();
        for (auto& coupon : coupons) {
            if (!coupon)
                continue;
            sum += ShopCartModel::priceCents(coupon->preferentialPrice());
            m_couponIds += (m_couponIds.empty() ? "" : ",") + text(coupon->cpId());
        }
        m_useCoupon = m_selectedCoupon = coupons.front();
        // The first coupon object itself is rewritten with the sum. Example: coupons of 5.00 and
        // 3.00 leave it worth yuan(800), applied according to its own kind.
        m_useCoupon->setPreferentialPrice(yuan(sum));
        if (unitCents < sum)
            Common::showBottomToast("多余金额不退换");
    }
    freshDiscount();
}

void WaresOrderSubmitViewController::toSelContact()
{
    auto book = std::make_shared<RoadAddressManageViewController>();
    // Opens the address book in selection mode. A null road from it is ignored.
    book->setIsAddressSel(1);
    book->setShowType(0);
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    book->selectRoadData = [weak](const std::shared_ptr<RoadData>& road) {
        if (auto page = weak.lock(); page && road)
            page->takeContact(*road);
    };
    pushScreen(book);
}

void WaresOrderSubmitViewController::toEditRemark()
{
    auto remark = std::make_shared<RemarkViewController>();
    // The editor is prefilled with the label text, which may be the kNoRemark placeholder;
    // remarkText strips that placeholder.
    remark->setStrRemark(m_remarks->text());
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    remark->setWriteRemarkBlock([weak](const std::string& written) {
        if (auto page = weak.lock())
            page->m_remarks->setText(written);
    });
    pushScreen(remark);
}

std::string WaresOrderSubmitViewController::remarkText() const
{
    auto remark = m_remarks->text();
    // The placeholder means no remark. A remark typed identical to the placeholder is also sent
    // empty.
    return remark == kNoRemark ? std::string() : remark;
}

std::string WaresOrderSubmitViewController::rst() const
{
    // Device model, localized model, system version and vendor identifier are joined with "#@#",
    // percent-encoded, and sent as rst.
    return net::percentEncode(media::Device::model() + "#@#" + media::Device::localizedModel() + "#@#"
        + media::Device::systemVersion() + "#@#" + media::Device::identifierForVendor());
}

void WaresOrderSubmitViewController::submitOrderToServer()
{
    // A second tap while the order is on its way would send a second order.
    if (m_submitting || PendingOrderSettler::isSettling() || !isGoToLogin())
        return;
    // A submission whose outcome was never heard is settled first, with its own numbers: this page's own is sent
    // again; another is settled, the resident is told that this goods was not ordered, and its payment follows.
    if (auto kept = DBOperation::Instance().pendingSubOrders(LoginConfig::Instance().userID()); !kept.empty()) {
        // Only the first kept sub-order's main number is looked at. If it is this page's own, only
        // that first sub-order is sent again.
        if (kept.front().mainOrderNo == m_mOrderNo) {
            send(kept.front());
            return;
        }
        auto mainOrderNo = kept.front().mainOrderNo;
        // Every kept sub-order under that main number goes to the settler, and this tap orders
        // nothing.
        std::erase_if(kept, [&mainOrderNo](const PendingSubOrder& each) { return each.mainOrderNo != mainOrderNo; });
        auto name = text(m_waresDetail->goodsName);
        PendingOrderSettler::settleKept(OrderSubmission::keptSubmissionNotice(
            OrderSubmission::cartNames(kept), name.empty() ? "此商品" : name, OrderSubmission::Left::boughtAtOnce));
        return;
    }
    m_payMethod = "在线支付";
    auto& goods = *m_waresDetail;
    // Stops when the chosen quantity is above the parsed remaining stock.
    if (CartCountButton::integerValue(m_remainCount) < goods.shopGoodsCount) {
        Common::showBottomToast("库存不足");
        return;
    }
    if (!m_useRoad || m_useRoad->contactName().empty() || m_useRoad->contactTel().empty()) {
        Common::showBottomToast("请选择正确的联系方式");
        return;
    }
    m_mOrderNo = Common::createMainOrderNo();
    auto sOrderNo = Common::createSubOrderNoWithSubNo(1);
    if (m_addressLabel->text() == kNoAddress && m_contactLabel->text() == kNoContact) {
        Common::showBottomToast("请选择联系人和联系地址");
        return;
    }
    // The last contact is stored on every submission that reaches this point, before the remark
    // checks run. getDefaultUser falls back to it.
    nlohmann::json last { { "contactName", m_useRoad->contactName() }, { "contactTel", m_useRoad->contactTel() },
        { "address", m_useRoad->address() }, { "projectName", m_useRoad->projectName() } };
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setString(lastAddressKey(), last.dump());
    defaults.synchronize();

    // Format is id:count:style:price, plus :specialPrice for offer goods. Example:
    // "G1:2:red:9.90:8.80".
    auto goodsIds = text(goods.goodsId) + ":" + std::to_string(goods.shopGoodsCount) + ":" + text(goods.selectedStyle)
        + ":" + text(goods.goodsPrice);
    if (goods.isHasSpecialOfferRight())
        goodsIds += ":" + text(goods.specialOfferPrice);
    auto remark = remarkText();
    // The limit counts UTF-16 units, so each four-byte character uses two of the 200.
    if (utf16Length(remark) > 200) {
        Common::showBottomToast("亲,备注不能超过200字");
        return;
    }
    if (Helper::stringContainsEmoji(remark)) {
        Common::showBottomToast("亲,备注不能包含表情符号");
        return;
    }
    auto& login = LoginConfig::Instance();
    auto& prefs = foundation::UserDefaults::standard();
    // payMoney and couponsMoney come from the last freshDiscount. couponsId is sent only while a
    // coupon is in use, and sendMoney is "0.0" without a delivery choice.
    Parameters parameters { { "sellerId", text(goods.sellerId) },
        { "couponsId", m_useCoupon ? m_couponIds : std::string() }, { "goodsIds", goodsIds },
        { "deliveryType", m_expressLabel->text() }, { "content", remark }, { "userId", login.userID() },
        { "userName", login.userName() }, { "receiveName", m_useRoad->contactName() },
        { "receiveTelphone", m_useRoad->contactTel() }, { "address", m_addressLabel->text() }, { "payType", "0" },
        { "payMoney", yuan(m_allGoodsPriceCents) }, { "projectId", prefs.string("projectId").value_or("") },
        { "projectName", prefs.string("projectName").value_or("") },
        { "sendMoney", m_useExpress ? text(m_useExpress->ExpressTypePrice()) : std::string("0.0") },
        { "mOrderNo", m_mOrderNo }, { "sOrderNo", sOrderNo }, { "couponsMoney", yuan(m_discountCents) },
        { "payClient", "2" }, { "rst", rst() } };
    auto subOrder = OrderSubmission::make(m_mOrderNo, sOrderNo, std::move(parameters), {});
    // Kept before it is sent, so that a lost reply finds the same numbers again.
    if (!OrderSubmission::keepBeforeSending({ subOrder }))
        return;
    send(subOrder);
}

void WaresOrderSubmitViewController::send(const PendingSubOrder& subOrder)
{
    // m_submitting stays set until a reply or a failure arrives, which blocks further submit taps.
    m_submitting = true;
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    getArrayFromServer(
        OrderSubmission::kModule, OrderSubmission::kOperation, subOrder.params, "list",
        [weak, subOrder](RecordList reply) {
            std::string message;
            bool accepted = OrderSubmission::accepted(reply, message);
            auto page = weak.lock();
            // When the page is gone, the kept sub-order is forgotten without being settled on this
            // page.
            if (!page) {
                DBOperation::Instance().forgetPendingSubOrder(subOrder.subOrderNo);
                return;
            }
            OrderSubmission::settled(subOrder, accepted, *page);
            page->m_submitting = false;
            // The amount comes from the sub-order's own parameters, so a kept order sent again
            // pays its own amount, not what the screen now shows.
            page->m_orderCents = OrderSubmission::payCents(subOrder);
            page->m_sOrderNo = subOrder.subOrderNo;
            // The order id is kept only on acceptance; payableOrder reads it.
            page->m_orderId = accepted ? OrderSubmission::orderIdOf(reply) : std::string();
            page->submitted(reply);
        },
        // No answer: the sub-order stays kept, and the next tap sends it again under its numbers.
        RequestFailure::toast([weak](const RequestError&) {
            if (auto page = weak.lock())
                page->m_submitting = false;
        }));
}

void WaresOrderSubmitViewController::submitted(const RecordList& reply)
{
    // An empty reply becomes a synthetic failure. Otherwise the last record decides, and only a
    // result of exactly "1" counts as success.
    Record last = reply.empty() ? Record { { "result", "0" }, { "errorMsg", kSubmitFailed } } : reply.back();
    auto result = last.find("result");
    if (result == last.end() || result->second != "1") {
        auto message = last.find("errorMsg");
        Common::showBottomToast(message == last.end() ? kSubmitFailed : message->second);
        return;
    }
    Changes::post(Changes::Kind::Orders);
    Common::showBottomToast("订单提交成功");
    // A zero amount needs no payment and goes straight to the paid result.
    if (m_orderCents <= 0) {
        paymentOkTodo();
        return;
    }
    // The pay-method page receives the amount in yuan (1250 cents gives 12.5) and the main order
    // number, and it reports back to this page as its delegate.
    pushScreen(Screens::make(Screens::shared().payMethod, "PayMethodViewController",
        static_cast<double>(m_orderCents) / 100, std::optional<std::string>(m_mOrderNo), std::nullopt,
        std::weak_ptr<PayMethodViewDelegate>(std::static_pointer_cast<PayMethodViewDelegate>(self()))));
}

void WaresOrderSubmitViewController::paymentOkTodo()
{
    // The pay-method page may report the same payment again while the first notice is on its way.
    if (m_reporting)
        return;
    m_reporting = true;
    auto paid = m_orderCents;
    std::weak_ptr<WaresOrderSubmitViewController> weak = self();
    // Every outcome calls done, which clears m_reporting. done returns null once the page is gone,
    // so no UI is touched then.
    auto done = [weak] {
        auto page = weak.lock();
        if (page)
            page->m_reporting = false;
        return page;
    };
    PaymentNotice::report(
        *this, m_mOrderNo, { m_sOrderNo }, paid,
        [done, paid](const RecordList& reply) {
            // The amount shown is the one captured when reporting began.
            if (auto page = done())
                page->pushScreen(Screens::make(Screens::shared().commitResultWithCoupons, "CommitResultViewController",
                    2, "支付成功", "您已成功付款:￥" + yuan(paid), PaymentNotice::coupons(reply)));
        },
        [done] {
            if (done())
                Common::showBottomToast("提交订单失败");
        },
        [done] { done(); }, RequestFailure::toast([done](const RequestError&) { done(); }));
}

std::optional<PayMethodViewDelegate::PayableOrder> WaresOrderSubmitViewController::payableOrder() const
{
    // There is no payable order until an accepted reply has supplied an order id; a rejected reply
    // clears it.
    if (m_orderId.empty())
        return std::nullopt;
    return PayableOrder { KeptPayment::Road::Goods, m_orderId };
}

void WaresOrderSubmitViewController::paymentFailTodo()
{
    // The failure result page shows the main order number.
    pushScreen(Screens::make(
        Screens::shared().commitResult, "CommitResultViewController", 3, "支付失败", "订单编号:" + m_mOrderNo));
}
