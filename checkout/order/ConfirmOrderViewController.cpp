/*
 * Drives the confirm-order page: it turns the selected cart lines into one table section per
 * seller group and lets the resident pick a contact and, per group, delivery, coupon, payment type
 * and remark. Each group is then submitted as its own sub-order under one main order number. Four
 * parallel vectors indexed by section (goods, extras, chosen and supported payment types) are
 * built together in initBasicDataInfo and shrink together in subOrderAccepted. Footer blocks and
 * pickers find their section again through the group's OrderAttachInfo pointer. A submission is
 * kept before it is sent, counted back through judgeIsHasSubmitSuccess and
 * judgeIsHasAllReturnResult, and ends at the payment page, at the payment report of paymentOkTodo
 * or at the result page. Sub-orders kept from an unanswered earlier submission are resent before
 * any new one is built.
 */
#include "checkout/order/ConfirmOrderViewController.h"

#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "app/Changes.h"
#include "app/AppDelegate.h"
#include "app/CartBottomBar.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "checkout/CheckoutReplies.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/coupons/Coupon.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/order/ConfirmOrderFooterView.h"
#include "checkout/order/ConfirmOrderHeaderView.h"
#include "checkout/order/ConfirmOrderTableViewCell.h"
#include "checkout/order/ExpressTypeModel.h"
#include "checkout/order/ExpressTypeViewController.h"
#include "checkout/order/OrderAttachInfo.h"
#include "checkout/order/OrderSubmission.h"
#include "checkout/order/PendingOrderSettler.h"
#include "checkout/order/RemarkViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "checkout/payment/PaymentNotice.h"
#include "mall/GoodsPacking.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Device.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <charconv>

namespace {

// This is tall enough for the parts buildTableFooter places: the submit button ends at 198 + 44 =
// 242, leaving 21 points below it.
constexpr double kTableFooterHeight { 263 };

// Used for the totals shown on the page and for the payMoney parameter.
std::string yuan(int64_t cents) { return ShopCartModel::priceText(cents); }

// Missing text counts as zero; otherwise the value is the text's leading integer as
// GoodsPacking::leadingInteger reads it.
int64_t wholeNumber(const std::optional<std::string>& text)
{
    return text ? GoodsPacking::leadingInteger(*text) : 0;
}

// Characters, not bytes: a remark is limited by what the resident sees.
size_t characterCount(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each encoded
    // character counts once: "aé" is three bytes but counts as 2.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool containsOne(const std::optional<std::string>& paymentType)
{
    // A missing payment type is false, so one such line keeps its whole group from offering online
    // payment.
    return paymentType && paymentType->find('1') != std::string::npos;
}

std::string deviceText()
{
    // The four device values are joined with "#@#" and the whole is percent-encoded; it is sent as
    // the rst parameter of every sub-order.
    return net::percentEncode(media::Device::model() + "#@#" + media::Device::localizedModel() + "#@#"
        + media::Device::systemVersion() + "#@#" + media::Device::identifierForVendor());
}

}

std::shared_ptr<ConfirmOrderViewController> ConfirmOrderViewController::self()
{
    // shared_from_this throws if the page is not yet owned by a shared_ptr, so every method
    // calling this needs that ownership in place; closures keep either this pointer or a weak copy
    // of it.
    return std::static_pointer_cast<ConfirmOrderViewController>(shared_from_this());
}

void ConfirmOrderViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("提交订单");
    setNavBarLeftItemAsBackArrow();
    // Cleared so that the first address lookup shows the server's building location rather than a
    // picked one.
    m_isCallBack = false;

    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->registerCell(
        ConfirmOrderTableViewCell::Identifier, [] { return std::make_shared<ConfirmOrderTableViewCell>(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->addSubview(m_tableView);
    // The footer is built before the data is loaded, because updateAllOrderInfo and the
    // defaultRoad reply write into its labels, and the reply does not check for null.
    buildTableFooter();
    initBasicDataInfo();
    updateAllOrderInfo();
    defaultRoad();
}

void ConfirmOrderViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // With nothing left to submit, for instance after every group was accepted, the footer with
    // its submit button is removed.
    m_tableView->setTableFooterView(m_submitGoodsArray.empty() ? nullptr : m_tableFooter);
    // Totals and contact are refreshed each time the page returns, since a picker pushed from here
    // may have changed a group's extras or chosen a contact.
    updateAllOrderInfo();
    defaultRoad();
    m_tableView->reloadData();
}

void ConfirmOrderViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // m_tableView stays null until viewDidLoad creates it.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void ConfirmOrderViewController::buildTableFooter()
{
    auto width = ui::Window::screenSize().width;
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, kTableFooterHeight));
    m_tableFooter->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    // The rows sit on a grey background that shows in the gaps: contact from y 10 to 80, totals
    // from 90 to 178, and the submit button from 198 to 242.
    auto contactRow = ui::make<ui::View>(ui::Rect(0, 10, width, 70));
    contactRow->setBackgroundColor(ui::Color::whiteColor());
    m_tableFooter->addSubview(contactRow);
    m_contactLabel = ui::make<ui::Label>(ui::Rect(12, 8, width - 40, 24));
    m_contactLabel->setFont(ui::Font::systemFont(15));
    m_contactLabel->setTextColor(ui::Color::rgb255(51, 51, 51));
    m_contactLabel->setText("请选择联系人");
    contactRow->addSubview(m_contactLabel);
    m_addressLabel = ui::make<ui::Label>(ui::Rect(12, 36, width - 40, 24));
    m_addressLabel->setFont(ui::Font::systemFont(13));
    m_addressLabel->setTextColor(ui::Color::rgb255(120, 120, 120));
    m_addressLabel->setText("请选择联系地址");
    contactRow->addSubview(m_addressLabel);
    // The button actions hold only a weak pointer, so the footer, which the page owns, does not
    // keep the page alive through them.
    std::weak_ptr<ConfirmOrderViewController> weak = self();
    m_contactButton = ui::Button::make();
    m_contactButton->setFrame(ui::Rect(0, 0, width, 70));
    m_contactButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->contactBtnClickHandler();
    });
    contactRow->addSubview(m_contactButton);

    auto totalsRow = ui::make<ui::View>(ui::Rect(0, 90, width, 88));
    totalsRow->setBackgroundColor(ui::Color::whiteColor());
    m_tableFooter->addSubview(totalsRow);
    m_allGoodsCountLabel = ui::make<ui::Label>(ui::Rect(12, 10, width - 24, 30));
    m_allGoodsCountLabel->setFont(ui::Font::systemFont(14));
    m_allGoodsCountLabel->setTextColor(ui::Color::rgb255(51, 51, 51));
    totalsRow->addSubview(m_allGoodsCountLabel);
    m_allGoodsPriceLabel = ui::make<ui::Label>(ui::Rect(12, 46, width - 24, 30));
    m_allGoodsPriceLabel->setFont(ui::Font::boldSystemFont(16));
    m_allGoodsPriceLabel->setTextColor(ui::Color::rgb255(236, 68, 17));
    m_allGoodsPriceLabel->setTextAlignment(ui::TextAlignment::Right);
    totalsRow->addSubview(m_allGoodsPriceLabel);
    auto hairline = ui::make<ui::View>(ui::Rect(0, 44, width, 0.5));
    hairline->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    totalsRow->addSubview(hairline);

    m_submitButton = ui::Button::make();
    m_submitButton->setFrame(ui::Rect(15, 198, width - 30, 44));
    m_submitButton->setTitle("提交订单");
    m_submitButton->setTitleColor(ui::Color::whiteColor());
    m_submitButton->setBackgroundColor(ui::Color::rgb255(236, 68, 17));
    m_submitButton->setCornerRadius(4);
    m_submitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->submitBtnClickHandler();
    });
    m_tableFooter->addSubview(m_submitButton);
    m_tableView->setTableFooterView(m_tableFooter);
}

void ConfirmOrderViewController::initBasicDataInfo()
{
    // Every per-section list is cleared and rebuilt together, so the same index refers to the same
    // group in all of them.
    m_submitGoodsArray.clear();
    m_orderInfoArray.clear();
    m_supportPaymentTypes.clear();
    m_paymentTypes.clear();
    m_orderIds.clear();
    for (auto& section : m_cartGoodsArray) {
        ShopCartModel::List group;
        for (auto& line : section) {
            // Only selected, non-null lines of type 0 are ordered. A cart section with none of
            // them makes no group, so section numbers here need not match cart sections.
            if (line && line->isSelected() && line->type() == 0)
                group.push_back(line);
        }
        if (!group.empty())
            m_submitGoodsArray.push_back(std::move(group));
    }
    for (auto& group : m_submitGoodsArray) {
        // A group offers online payment only if every line's payment type contains '1'; otherwise
        // its sheet lists no choices. The chosen type starts as kOnlinePayment for every group,
        // whatever the group supports.
        bool online = std::all_of(group.begin(), group.end(), [](auto& line) { return containsOne(line->paymentType()); });
        m_supportPaymentTypes.push_back(online ? std::vector<std::string> { kOnlinePayment } : std::vector<std::string> {});
        m_paymentTypes.emplace_back(kOnlinePayment);
        // Each group gets its own OrderAttachInfo, whose identity finds the group's index again
        // after earlier groups have left.
        auto extras = std::make_shared<OrderAttachInfo>();
        extras->initWithGoods(group);
        m_orderInfoArray.push_back(std::move(extras));
    }
}

void ConfirmOrderViewController::updateAllOrderInfo()
{
    m_allGoodsCount = 0;
    m_allGoodsPriceCents = 0;
    // m_orderInfoArray is indexed with the goods index, so both must have the same length.
    for (size_t i = 0; i < m_submitGoodsArray.size(); ++i) {
        auto& group = m_submitGoodsArray[i];
        auto& extras = *m_orderInfoArray[i];
        for (auto& line : group)
            m_allGoodsCount += line->count();
        // The discount is capped when it is worked out; the floor keeps a stale one from going below zero.
        auto total = std::max<int64_t>(
            0, ShopCartModel::calculationPriceCents(group) - extras.couponCents() + extras.deliverPriceCents());
        extras.setTotalPriceCents(total);
        m_allGoodsPriceCents += total;
    }
    if (m_allGoodsCountLabel)
        m_allGoodsCountLabel->setText("以上总计" + std::to_string(m_allGoodsCount) + "件商品");
    if (m_allGoodsPriceLabel)
        m_allGoodsPriceLabel->setText("合计¥" + yuan(m_allGoodsPriceCents));
    // The counters belong to one submission; one in flight keeps counting its answers.
    if (!m_submitting) {
        m_hasReturnResultCount = 0;
        m_hasSubmittedCount = 0;
        // The count of groups sets how many answers close a submission started later.
        m_shouldSubmitCount = static_cast<int64_t>(m_submitGoodsArray.size());
    }
}

void ConfirmOrderViewController::showRoad(const RoadData& road)
{
    m_addressLabel->setText(road.projectName() + "  " + road.address());
    m_contactLabel->setText(road.contactName() + " " + road.contactTel());
}

void ConfirmOrderViewController::defaultRoad()
{
    // The cart is reached only when signed in; without a user there is nobody to ask for.
    auto* app = Common::appDelegate();
    // Every step down to the first user's id is checked, and the method returns quietly if any of
    // them is missing.
    if (!app || app->userArray().empty() || !app->userArray().front() || !app->userArray().front()->userId())
        return;
    auto page = self();
    // The reply handlers hold the page strongly, so it stays alive until the request ends.
    getArrayFromServer(
        "rest/crmServiceInfo", "getBuildLocation", std::string("GET"),
        Parameters { { "userId", *app->userArray().front()->userId() } }, "buildingLocation",
        [page](RecordList records) {
            // Once the resident has picked a contact, the picked one stays on screen and the
            // server's records are ignored.
            if (page->m_isCallBack) {
                if (page->m_roadData)
                    page->showRoad(*page->m_roadData);
            } else if (!records.empty()) {
                // Each record replaces the previous one, so with several records the last one is
                // kept and shown.
                for (auto& record : records) {
                    page->m_roadData = std::make_shared<RoadData>(record);
                    page->showRoad(*page->m_roadData);
                }
            } else {
                // An empty answer clears the contact, which submitOrderToServer then refuses.
                page->m_contactLabel->setText("请选择联系人");
                page->m_addressLabel->setText("请选择联系地址");
                page->m_roadData.reset();
            }
        },
        // A contact shown stays; none shown is a failure, never "none chosen".
        RequestFailure::toast([page](const RequestError& error) {
            if (page->m_roadData)
                return;
            page->m_contactLabel->setText("联系人未能加载");
            page->m_addressLabel->setText(failureText(error));
        }));
}

void ConfirmOrderViewController::contactBtnClickHandler()
{
    // Cleared so that, if the address book returns without a choice, the next defaultRoad shows
    // the server's location again.
    m_isCallBack = false;
    auto book = std::make_shared<RoadAddressManageViewController>();
    book->setIsAddressSel(1);
    std::weak_ptr<ConfirmOrderViewController> weak = self();
    // Runs only when a road is chosen; setting m_isCallBack makes the following defaultRoad keep
    // this choice.
    book->selectRoadData = [weak](const std::shared_ptr<RoadData>& road) {
        auto page = weak.lock();
        if (!page || !road)
            return;
        page->m_isCallBack = true;
        page->m_roadData = road;
        page->showRoad(*road);
    };
    pushScreen(book);
}

void ConfirmOrderViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    // Does nothing without a navigation controller or a screen.
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

void ConfirmOrderViewController::submitBtnClickHandler() { submitOrderToServer(); }

void ConfirmOrderViewController::submitOrderToServer()
{
    // A second tap while the sub-orders are on their way would order the same goods again; so would sending
    // kept ones while they are being settled.
    if (m_submitting || m_reporting || PendingOrderSettler::isSettling())
        return;
    if (!isGoToLogin())
        return;
    auto& login = LoginConfig::Instance();
    auto userId = login.userID();
    // A submission whose outcome was never heard is settled first, with its own numbers: sending these goods
    // again under new ones could order them twice.
    if (auto kept = DBOperation::Instance().pendingSubOrders(userId); !kept.empty()) {
        sendSubOrders(adoptKept(std::move(kept)), true);
        return;
    }
    auto mainOrderNo = Common::createMainOrderNo();
    auto& defaults = foundation::UserDefaults::standard();
    auto projectId = defaults.string("projectId").value_or("");
    auto projectName = defaults.string("projectName").value_or("");
    auto userName = login.userName();
    // The checks run in this order: payment type, contact, remark length. The first one that fails
    // shows its toast, and nothing is kept or sent.
    if (std::any_of(m_paymentTypes.begin(), m_paymentTypes.end(), [](auto& type) { return type.empty(); })) {
        Common::showBottomToast("请选择支付方式");
        return;
    }
    if (!m_roadData || m_roadData->contactName().empty() || m_roadData->contactTel().empty()) {
        Common::showBottomToast("请选择正确的联系方式");
        return;
    }
    for (size_t i = 0; i < m_submitGoodsArray.size(); ++i) {
        // The limit is counted in characters against kRemarkLimit.
        if (characterCount(m_orderInfoArray[i]->remark()) > kRemarkLimit) {
            Common::showBottomToast("亲,备注不能超过200字");
            return;
        }
    }
    // This check comes after the toasts, so an empty page still reports a missing contact.
    if (m_submitGoodsArray.empty())
        return;

    // The device text and the address label's text are shared by every sub-order.
    auto rst = deviceText();
    auto address = m_addressLabel->text();
    std::vector<Outgoing> outgoing;
    std::vector<PendingSubOrder> kept;
    for (size_t i = 0; i < m_submitGoodsArray.size(); ++i) {
        auto goods = m_submitGoodsArray[i];
        auto extras = m_orderInfoArray[i];
        std::string goodsIds;
        for (auto& line : goods) {
            if (!goodsIds.empty())
                goodsIds += ",";
            // Each line is encoded as id:count:style:price and lines are joined by commas; for
            // example, id 12, 2 pieces, style red and price 9.90 give "12:2:red:9.90", followed by
            // ":" and the special price when specialPriceOf returns one.
            goodsIds += line->wsId().value_or("") + ":" + std::to_string(line->count()) + ":"
                + line->waresStyle().value_or("") + ":" + line->currentPrice().value_or("");
            if (auto special = OrderSubmission::specialPriceOf(goods, *line))
                goodsIds += ":" + *special;
        }
        // payType is "0" for online payment and "1" for any other chosen type.
        bool online = m_paymentTypes[i] == kOnlinePayment;
        // Sub-order numbers come from 1-based section positions, so a page with n groups sends
        // sub-numbers 1 to n under one main number.
        auto subOrderNo = Common::createSubOrderNoWithSubNo(static_cast<int64_t>(i) + 1);
        // sellerId is read from the group's last line. payMoney is the group total that
        // updateAllOrderInfo last worked out.
        Parameters parameters { { "sellerId", goods.back()->sellerId().value_or("") },
            { "couponsId", extras->couponIds() }, { "goodsIds", goodsIds }, { "deliveryType", extras->deliverMethod() },
            { "content", extras->remarkToSend() }, { "userId", userId }, { "userName", userName },
            { "receiveName", m_roadData->contactName() }, { "receiveTelphone", m_roadData->contactTel() },
            { "address", address }, { "payType", online ? "0" : "1" }, { "payMoney", yuan(extras->totalPriceCents()) },
            { "projectId", projectId }, { "projectName", projectName }, { "sendMoney", extras->deliverPrice() },
            { "mOrderNo", mainOrderNo }, { "sOrderNo", subOrderNo }, { "couponsMoney", extras->coupon() },
            { "payClient", "2" }, { "rst", rst } };
        auto subOrder = OrderSubmission::make(mainOrderNo, subOrderNo, std::move(parameters), goods);
        // The same sub-order goes into the kept list and into the outgoing list. Outgoing also
        // carries the group's extras and goods, which later pick the group to remove.
        kept.push_back(subOrder);
        outgoing.push_back({ std::move(subOrder), extras, goods });
    }
    // Kept before anything is sent, so that a reply lost on the way, or an app that ends before it comes, finds
    // the same numbers again.
    if (!OrderSubmission::keepBeforeSending(kept))
        return;
    // Sending happens only after every sub-order was kept; when keepBeforeSending fails, nothing
    // is sent.
    sendSubOrders(std::move(outgoing), false);
}

std::vector<ConfirmOrderViewController::Outgoing> ConfirmOrderViewController::adoptKept(std::vector<PendingSubOrder> kept)
{
    std::vector<Outgoing> outgoing;
    // kept is non-empty here, as submitOrderToServer checks, so front() has an element. Only
    // sub-orders under that first main number are sent by this tap.
    auto mainOrderNo = kept.front().mainOrderNo;
    for (auto& subOrder : kept) {
        if (subOrder.mainOrderNo != mainOrderNo)
            continue;
        // The group that ordered the same lines is the one this sub-order takes off the page once accepted.
        Outgoing each { std::move(subOrder), nullptr, {} };
        // A group matches when its lines, as (wsId, waresStyle) pairs in order, equal the
        // sub-order's lines. A sub-order with no matching group is still sent, with null extras
        // and no goods, so its acceptance removes nothing.
        for (size_t i = 0; i < m_submitGoodsArray.size(); ++i) {
            std::vector<PendingSubOrder::Line> lines;
            for (auto& line : m_submitGoodsArray[i])
                lines.emplace_back(line->wsId(), line->waresStyle());
            if (lines == each.subOrder.lines) {
                each.extras = m_orderInfoArray[i];
                each.goods = m_submitGoodsArray[i];
                break;
            }
        }
        outgoing.push_back(std::move(each));
    }
    return outgoing;
}

void ConfirmOrderViewController::sendSubOrders(std::vector<Outgoing> outgoing, bool kept)
{
    if (outgoing.empty())
        return;
    // A new Submission replaces the last one. The lines of all its sub-orders are gathered for
    // keptSubmissionNotice.
    m_submission = Submission { outgoing.front().subOrder.mainOrderNo };
    m_submission.kept = kept;
    for (auto& each : outgoing)
        m_submission.lines.insert(m_submission.lines.end(), each.subOrder.lines.begin(), each.subOrder.lines.end());
    // Counters are reset here as well: with three sub-orders, three answers (accepted, refused or
    // failed) close the submission. m_submitting blocks further taps until then.
    m_hasReturnResultCount = 0;
    m_hasSubmittedCount = 0;
    m_shouldSubmitCount = static_cast<int64_t>(outgoing.size());
    m_submitting = true;
    auto page = self();
    for (auto& each : outgoing) {
        getArrayFromServer(
            OrderSubmission::kModule, OrderSubmission::kOperation, each.subOrder.params, "list",
            [page, each](RecordList records) {
                std::string message;
                bool accepted = OrderSubmission::accepted(records, message);
                // Accepted or refused, the outcome is known: the sub-order is no longer kept.
                OrderSubmission::settled(each.subOrder, accepted, *page);
                if (accepted) {
                    // Every sub-order of a submission shares one main number, so this value is the
                    // same whichever answer arrives last.
                    page->m_orderIds = each.subOrder.mainOrderNo;
                    page->m_submission.subOrderNos.push_back(each.subOrder.subOrderNo);
                    // Only online sub-orders add to the amount to pay and to the operator's order
                    // ids that payableOrder passes on.
                    if (OrderSubmission::paysOnline(each.subOrder)) {
                        page->m_submission.anyOnline = true;
                        page->m_submission.payCents += OrderSubmission::payCents(each.subOrder);
                        page->m_submission.payOrderIds.push_back(OrderSubmission::orderIdOf(records));
                    }
                    // The group leaves the lists before judgeIsHasSubmitSuccess may reload the
                    // table.
                    page->subOrderAccepted(each.extras);
                    page->judgeIsHasSubmitSuccess();
                } else {
                    Common::showBottomToast(message);
                }
                // Called for every answer after the success count, so the return count reaches the
                // total last.
                page->judgeIsHasAllReturnResult();
            },
            // No answer: the sub-order stays kept, and the next submission sends it again under its numbers.
            RequestFailure::toast([page](const RequestError&) { page->judgeIsHasAllReturnResult(); }));
    }
}

std::optional<size_t> ConfirmOrderViewController::indexOf(const std::shared_ptr<OrderAttachInfo>& extras) const
{
    // The lookup is by pointer identity: it still finds a group after earlier ones were erased,
    // and returns nullopt once the group itself has left.
    auto found = std::find(m_orderInfoArray.begin(), m_orderInfoArray.end(), extras);
    if (found == m_orderInfoArray.end())
        return std::nullopt;
    return static_cast<size_t>(found - m_orderInfoArray.begin());
}

void ConfirmOrderViewController::subOrderAccepted(const std::shared_ptr<OrderAttachInfo>& extras)
{
    // The group leaves every list together, so that the groups left keep their own extras and payment types.
    if (auto index = extras ? indexOf(extras) : std::nullopt) {
        auto at = static_cast<std::ptrdiff_t>(*index);
        m_submitGoodsArray.erase(m_submitGoodsArray.begin() + at);
        m_orderInfoArray.erase(m_orderInfoArray.begin() + at);
        m_paymentTypes.erase(m_paymentTypes.begin() + at);
        m_supportPaymentTypes.erase(m_supportPaymentTypes.begin() + at);
    }
}

void ConfirmOrderViewController::judgeIsHasSubmitSuccess()
{
    ++m_hasSubmittedCount;
    // Waits until every sub-order of the submission is accepted. If any is refused or fails, this
    // point is never reached, and judgeIsHasAllReturnResult reports instead.
    if (m_hasSubmittedCount != m_shouldSubmitCount)
        return;
    m_submitting = false;
    m_tableView->reloadData();
    // A kept submission settled by this tap ordered only its own goods: before going on, the resident learns
    // which goods were ordered and which are still in the cart, to be submitted again.
    if (auto notice = m_submission.kept ? keptSubmissionNotice() : std::nullopt) {
        std::weak_ptr<ConfirmOrderViewController> weak = self();
        OrderSubmission::showNotice(*notice, [weak] {
            if (auto page = weak.lock())
                page->submissionAccepted();
        });
        return;
    }
    submissionAccepted();
}

std::optional<std::string> ConfirmOrderViewController::keptSubmissionNotice() const
{
    auto ordered = [this](const ShopCartModel& line) {
        PendingSubOrder::Line key { line.wsId(), line.waresStyle() };
        return std::find(m_submission.lines.begin(), m_submission.lines.end(), key) != m_submission.lines.end();
    };
    auto add = [](std::string& names, const ShopCartModel& line) {
        OrderSubmission::addName(names, line.wsName().value_or(""));
    };
    // The kept sub-orders name their lines only; the cart's lines give them their names.
    std::string orderedNames;
    // Ordered names are taken from the whole cart, because the accepted groups have already left
    // m_submitGoodsArray.
    for (auto& section : m_cartGoodsArray) {
        for (auto& line : section) {
            if (line && ordered(*line))
                add(orderedNames, *line);
        }
    }
    std::string leftNames;
    // Left names are the lines still on the page that no kept sub-order carried.
    for (auto& group : m_submitGoodsArray) {
        for (auto& line : group) {
            if (!ordered(*line))
                add(leftNames, *line);
        }
    }
    // With nothing left there is nothing to warn about, and the caller goes straight on.
    if (leftNames.empty())
        return std::nullopt;
    return OrderSubmission::keptSubmissionNotice(orderedNames, leftNames, OrderSubmission::Left::inCart);
}

void ConfirmOrderViewController::submissionAccepted()
{
    Changes::post(Changes::Kind::Orders);
    if (m_submission.anyOnline) {
        Common::showBottomToast("订单提交成功");
        // Only what this submission's sub-orders cost is paid under its main number.
        m_paidCents = m_submission.payCents;
        // A zero total, such as one fully covered by a coupon, skips the payment page and reports
        // the payment straight away.
        if (m_paidCents < 1) {
            paymentOkTodo();
            return;
        }
        auto pay = std::make_shared<PayMethodViewController>();
        pay->setOrderId(m_orderIds);
        // The payment page gets yuan: 4800 cents is 48.0.
        pay->setAmount(static_cast<double>(m_paidCents) / 100);
        pay->setDelegate(std::static_pointer_cast<PayMethodViewDelegate>(self()));
        pushScreen(pay);
        return;
    }
    // Without online sub-orders there is no payment step, and the result page shows the order as
    // placed.
    auto result = std::make_shared<CommitResultViewController>();
    result->setEFromViewID(CommitResultViewController::goodsOrder);
    result->setResultTitle("下单成功");
    result->setResultDesc("您已成功提交订单");
    pushScreen(result);
}

void ConfirmOrderViewController::judgeIsHasAllReturnResult()
{
    ++m_hasReturnResultCount;
    if (m_hasReturnResultCount != m_shouldSubmitCount)
        return;
    m_submitting = false;
    // When every sub-order was accepted, judgeIsHasSubmitSuccess has already moved on.
    if (m_hasSubmittedCount == m_shouldSubmitCount)
        return;
    // The toast says either that nothing went through or how many sub-orders failed: three sent
    // with one accepted shows 2.
    if (m_hasSubmittedCount == 0)
        Common::showBottomToast("订单提交不成功,请重新提交");
    else
        Common::showBottomToast(std::to_string(m_shouldSubmitCount - m_hasSubmittedCount) + "个订单提交不成功,请重新提交");
    // Totals and counters are rebuilt for the groups still on the page, ready for another tap.
    updateAllOrderInfo();
    m_tableView->reloadData();
}

void ConfirmOrderViewController::paymentOkTodo()
{
    // m_reporting blocks a second report, and in submitOrderToServer a new submission, until one
    // of the four outcomes clears it.
    if (m_reporting)
        return;
    m_reporting = true;
    auto page = self();
    PaymentNotice::report(
        *this, m_orderIds, m_submission.subOrderNos, m_paidCents,
        [page](const RecordList& records) {
            page->m_reporting = false;
            page->pushScreen(CommitResultViewController::make(CommitResultViewController::goodsOrder, "支付成功",
                "您已成功付款:￥" + yuan(page->m_paidCents), PaymentNotice::coupons(records)));
        },
        [page] {
            // Every outcome clears m_reporting; only this one also toasts.
            page->m_reporting = false;
            Common::showBottomToast("提交订单失败");
        },
        [page] { page->m_reporting = false; },
        RequestFailure::toast([page](const RequestError&) { page->m_reporting = false; }));
}

std::optional<PayMethodViewDelegate::PayableOrder> ConfirmOrderViewController::payableOrder() const
{
    // Every sub-order the payment pays, as the operator answered it.
    auto& ids = m_submission.payOrderIds;
    if (ids.empty())
        return std::nullopt;
    // The first operator order id is the main one and the rest follow it: ids A, B, C give A with
    // B and C.
    return PayableOrder { KeptPayment::Road::Goods, ids.front(), { ids.begin() + 1, ids.end() } };
}

void ConfirmOrderViewController::paymentFailTodo()
{
    pushScreen(CommitResultViewController::make(
        CommitResultViewController::paymentFailed, "支付失败", "亲，您的订单支付失败啦"));
}

int64_t ConfirmOrderViewController::couponDiscountCents(const ShopCartModel::List& goods, const OrderAttachInfo& extras)
{
    auto& coupon = extras.useCoupon();
    if (!coupon)
        return 0;
    int64_t goodsCents = ShopCartModel::calculationPriceCents(goods);
    // Delivery counts toward the ceiling only when a method is chosen, and a negative price counts
    // as zero.
    int64_t deliveryCents
        = extras.useExpress() ? std::max<int64_t>(0, ShopCartModel::priceCents(extras.useExpress()->ExpressTypePrice())) : 0;
    int64_t ceiling = std::max<int64_t>(0, goodsCents + deliveryCents);
    auto kind = coupon->ticketstype().value_or("");
    int64_t preferential = std::max<int64_t>(0, ShopCartModel::priceCents(coupon->preferentialPrice()));
    int64_t discount { 0 };
    // Buy-and-get gives free pieces on the first supported line whose count, less the buy number,
    // reaches the given number. For example, buy 2 given 1 with 3 pieces at 1000 cents: 3 − 2 ≥ 1,
    // so the discount is 1000 cents.
    if (kind == Coupon::BuyAndGetKind) {
        auto buy = wholeNumber(coupon->buyNumber());
        auto given = wholeNumber(coupon->givenNumber());
        for (auto& line : goods) {
            if (line->wsId() == coupon->supportGoodsIds() && line->count() - buy >= given) {
                discount = given * ShopCartModel::priceCents(line->currentPrice());
                break;
            }
        }
    } else if (kind == Coupon::CashKind) {
        // A cash coupon applies only when the goods exceed its condition strictly: with a
        // 5000-cent condition, 5000 cents of goods get nothing and 5001 get the discount.
        if (goodsCents - ShopCartModel::priceCents(coupon->conditionsPrice()) > 0)
            discount = std::min(preferential, ceiling);
    } else if (kind == Coupon::WelfareKind) {
        // A welfare coupon applies without condition.
        discount = std::min(preferential, ceiling);
    } else {
        // Any other kind lets the coupon work out its discount from the goods amount.
        discount = coupon->getDiscountMoneyWithPriceCents(goodsCents);
    }
    // The result is clamped to 0..ceiling whatever the kind, which also caps buy-and-get and
    // coupon-computed discounts.
    return std::clamp<int64_t>(discount, 0, ceiling);
}

void ConfirmOrderViewController::reCaculateDiscount(size_t section)
{
    if (section >= m_submitGoodsArray.size())
        return;
    auto& extras = *m_orderInfoArray[section];
    // Only the discount is stored; the group total follows when updateAllOrderInfo next runs, as
    // it does in viewWillAppear.
    extras.setCouponCents(couponDiscountCents(m_submitGoodsArray[section], extras));
}

void ConfirmOrderViewController::selectExpressType(size_t section)
{
    if (section >= m_submitGoodsArray.size())
        return;
    std::vector<std::shared_ptr<ExpressTypeModel>> methods;
    // The offered methods are gathered from every line's delivery-type text; lines without one add
    // nothing.
    for (auto& line : m_submitGoodsArray[section]) {
        auto& text = line->deliveryType();
        if (!text || text->empty())
            continue;
        ExpressTypeModel::addDeliveryMethods(methods, *text);
    }
    auto picker = std::make_shared<ExpressTypeViewController>();
    picker->setExpressList(std::move(methods));
    std::weak_ptr<ConfirmOrderViewController> weak = self();
    auto extras = m_orderInfoArray[section];
    // Captures the extras rather than the index, so the choice lands on the right group even if
    // sections have shifted.
    picker->selectExpressTypeBlock = [weak, extras](const ExpressTypeModel& method) {
        auto page = weak.lock();
        if (!page)
            return;
        extras->setDeliverMethod(method.ExpressTypeName().value_or(""));
        extras->setDeliverPrice(method.ExpressTypePrice().value_or(""));
        // The method is copied, and the discount is recomputed because delivery raises the
        // ceiling.
        extras->setUseExpress(std::make_shared<ExpressTypeModel>(method));
        if (auto index = page->indexOf(extras))
            page->reCaculateDiscount(*index);
    };
    pushScreen(picker);
}

void ConfirmOrderViewController::selectCoupon(size_t section)
{
    if (section >= m_submitGoodsArray.size())
        return;
    auto extras = m_orderInfoArray[section];
    auto split = [](const std::string& ids) {
        std::vector<std::string> parts;
        for (auto& id : GoodsPacking::split(ids, ",")) {
            if (!id.empty())
                parts.push_back(id);
        }
        return parts;
    };
    // Coupon ids held by the other groups go to the picker separately from this group's own ids.
    std::vector<std::string> others;
    for (auto& each : m_orderInfoArray) {
        if (each != extras) {
            auto ids = split(each->couponIds());
            others.insert(others.end(), ids.begin(), ids.end());
        }
    }
    std::string goodsIds;
    for (auto& line : m_submitGoodsArray[section])
        goodsIds += (goodsIds.empty() ? "" : "|") + line->wsId().value_or("");
    auto picker = std::make_shared<CouponSelectViewController>();
    picker->setSelectCouponIds(split(extras->couponIds()));
    picker->setOtherSelectCouponIds(std::move(others));
    picker->setGoodsId(goodsIds);
    std::weak_ptr<ConfirmOrderViewController> weak = self();
    picker->selectCouponsBlock = [weak, extras](const Coupon::List& coupons) {
        auto page = weak.lock();
        if (!page)
            return;
        // The ids are cleared first, so an empty choice removes the coupon.
        extras->setCouponIds("");
        if (coupons.empty()) {
            extras->setUseCoupon(nullptr);
        } else {
            auto first = coupons.front();
            extras->setUseCoupon(first);
            std::string ids;
            int64_t sum { 0 };
            for (auto& coupon : coupons) {
                ids += (ids.empty() ? "" : ",") + coupon->cpId().value_or("");
                sum += ShopCartModel::priceCents(coupon->preferentialPrice());
            }
            extras->setCouponIds(ids);
            // Several welfare coupons act as the first one worth them all.
            if (coupons.size() > 1)
                first->setPreferentialPrice(yuan(sum));
            Common::showBottomToast("多余金额不退换");
        }
        if (auto index = page->indexOf(extras))
            page->reCaculateDiscount(*index);
    };
    pushScreen(picker);
}

void ConfirmOrderViewController::selectPaymentType(size_t section)
{
    if (section >= m_supportPaymentTypes.size())
        return;
    // The section is remembered for clickedButtonAtIndex, because the sheet reports only a button
    // index.
    m_sheetSection = section;
    auto sheet = std::make_shared<ui::ActionSheet>("", std::static_pointer_cast<ui::ActionSheetDelegate>(self()),
        "取消", "", m_supportPaymentTypes[section]);
    sheet->showInView(view());
}

void ConfirmOrderViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // Cancel, or a section gone since the sheet opened, leaves every choice unchanged.
    if (index == sheet.cancelButtonIndex() || m_sheetSection >= m_paymentTypes.size())
        return;
    // The button title itself becomes the payment type, which is compared with kOnlinePayment on
    // submit.
    m_paymentTypes[m_sheetSection] = sheet.buttonTitleAtIndex(index);
    m_tableView->reloadData();
}

void ConfirmOrderViewController::writeRemark(size_t section)
{
    if (section >= m_orderInfoArray.size())
        return;
    auto extras = m_orderInfoArray[section];
    auto remark = std::make_shared<RemarkViewController>();
    remark->setStrRemark(extras->remark());
    std::weak_ptr<ConfirmOrderViewController> weak = self();
    remark->writeRemarkBlock = [weak, extras](const std::string& text) {
        auto page = weak.lock();
        if (!page)
            return;
        extras->setRemark(text);
        // A visible footer is updated in place. A footer no longer alive gives null here and reads
        // the remark from the extras when it is rebuilt.
        if (auto index = page->indexOf(extras)) {
            if (auto footer = page->footerForSection(*index)) {
                footer->remarkLabel()->setText(text);
                footer->remarkTextView()->setText(text);
            }
        }
    };
    pushScreen(remark);
}

std::shared_ptr<ConfirmOrderFooterView> ConfirmOrderViewController::footerForSection(size_t section) const
{
    // Footers are held weakly, so only those the table still keeps are found.
    return section < m_footers.size() ? m_footers[section].lock() : nullptr;
}

int ConfirmOrderViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(m_submitGoodsArray.size());
}

int ConfirmOrderViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    auto index = static_cast<size_t>(section);
    // Sections out of range report no rows.
    return index < m_submitGoodsArray.size() ? static_cast<int>(m_submitGoodsArray[index].size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ConfirmOrderViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<ConfirmOrderTableViewCell>(
        table.dequeueReusableCellWithIdentifier(ConfirmOrderTableViewCell::Identifier));
    // at() throws on an out-of-range index instead of reading past the lists.
    auto& group = m_submitGoodsArray.at(static_cast<size_t>(indexPath.section));
    cell->loadCellData(*group.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double ConfirmOrderViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return ConfirmOrderTableViewCell::Height;
}

double ConfirmOrderViewController::heightForHeaderInSection(ui::TableView&, int) { return ConfirmOrderHeaderView::Height; }

double ConfirmOrderViewController::heightForFooterInSection(ui::TableView&, int section)
{
    auto index = static_cast<size_t>(section);
    if (index >= m_orderInfoArray.size())
        return 0;
    auto& extras = *m_orderInfoArray[index];
    // The height follows the same two flags that viewForFooterInSection passes to showSpecialOffer
    // and showCouponView.
    return ConfirmOrderFooterView::heightFor(extras.isUseSpecialOffer(), extras.isUseCoupon());
}

std::shared_ptr<ui::View> ConfirmOrderViewController::viewForHeaderInSection(ui::TableView&, int section)
{
    auto header = std::make_shared<ConfirmOrderHeaderView>();
    auto index = static_cast<size_t>(section);
    if (index < m_submitGoodsArray.size() && !m_submitGoodsArray[index].empty()) {
        auto name = m_submitGoodsArray[index].front()->sellerName().value_or("");
        // A seller without a name is shown under a fixed default name.
        header->storeName()->setText(name.empty() ? "社区自营" : name);
    }
    return header;
}

std::shared_ptr<ui::View> ConfirmOrderViewController::viewForFooterInSection(ui::TableView&, int section)
{
    auto index = static_cast<size_t>(section);
    if (index >= m_orderInfoArray.size())
        return nullptr;
    // A new footer is made on every call and filled from the group's extras.
    auto footer = std::make_shared<ConfirmOrderFooterView>();
    auto& extras = *m_orderInfoArray[index];
    footer->deliverMethodLabel()->setText(extras.deliverMethod());
    footer->remarkTextView()->setText(extras.remark());
    footer->remarkTextView()->setTag(section);
    footer->goodsCount()->setText("共" + std::to_string(extras.goodsCount()) + "件商品");
    // m_paymentTypes is indexed with the extras index, so both must have the same length.
    auto& payment = m_paymentTypes[index];
    footer->paymentTypeLabel()->setText(payment.empty() ? "请选择支付方式" : payment);
    footer->goodsPrice()->setText("总计¥" + yuan(extras.totalPriceCents()));
    footer->remarkLabel()->setText(extras.remark());
    footer->showSpecialOffer(extras.isUseSpecialOffer());
    if (extras.isUseSpecialOffer())
        footer->discountLabel()->setText("优惠：¥" + yuan(extras.specialOfferDiscountPriceCents()));
    footer->showCouponView(extras.isUseCoupon());
    // The coupon row shows the extras' coupon text as it is, while the special offer is formatted
    // from cents.
    if (extras.isUseCoupon())
        footer->couponLabel()->setText("优惠：¥" + extras.coupon());
    std::weak_ptr<ConfirmOrderViewController> weak = self();
    auto extrasRef = m_orderInfoArray[index];
    // The rows find their group by its extras, which stay with it when an earlier group leaves the page.
    auto run = [weak, extrasRef](void (ConfirmOrderViewController::*action)(size_t)) {
        return [weak, extrasRef, action] {
            if (auto page = weak.lock()) {
                if (auto at = page->indexOf(extrasRef))
                    ((*page).*action)(*at);
            }
        };
    };
    footer->selectExpressTypeBlock = run(&ConfirmOrderViewController::selectExpressType);
    footer->selectCouponBlock = run(&ConfirmOrderViewController::selectCoupon);
    footer->selectPaymentTypeBlock = run(&ConfirmOrderViewController::selectPaymentType);
    footer->writeRemarkBlock = run(&ConfirmOrderViewController::writeRemark);
    // The weak list grows to reach this section; other entries stay until they are overwritten.
    if (m_footers.size() <= index)
        m_footers.resize(index + 1);
    m_footers[index] = footer;
    return footer;
}

void ConfirmOrderViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    auto section = static_cast<size_t>(indexPath.section);
    auto row = static_cast<size_t>(indexPath.row);
    if (section >= m_submitGoodsArray.size() || row >= m_submitGoodsArray[section].size())
        return;
    auto& line = m_submitGoodsArray[section][row];
    // Only type-0 lines with a non-empty id open the goods detail page.
    if (line->type() != 0 || !line->wsId() || line->wsId()->empty())
        return;
    auto detail = std::make_shared<WaresDetailViewController>();
    detail->setWaresId(*line->wsId());
    detail->setEfromType(1);
    pushScreen(detail);
}
