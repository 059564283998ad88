/*
 * Shows one home service and lets the user book it or read its prices. viewDidLoad builds a header
 * picture, a footer with name, pay-type badge, price or price button, coupon tags and description,
 * and a booking button at the bottom. viewWillAppear asks the server for the service named by
 * m_serviceId. The last record of the answer goes into m_detail, and displayServiceDetailInfo
 * refills every view from it. It also runs once at load, with an empty detail when none has
 * arrived yet. The two buttons push the order form or the price page with what m_detail holds.
 */
#include "mall/services/DetailServiceViewController.h"

#include "app/Common.h"
#include "mall/services/DetailServicePriceViewController.h"
#include "mall/services/DetailServiceTableViewCell.h"
#include "mall/services/ServiceOrderViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace {

const ui::Color kAccent = ui::Color::rgb255(245, 164, 37);
const ui::Color kText = ui::Color::rgb255(51, 51, 51);
// Height of the white info block; the description holder starts 10 points below it.
constexpr double kInfoHeight { 170 };

// Splits at every comma and keeps empty pieces: "a,,b" gives "a", "" and "b", "a," gives "a" and
// "", and text without a comma gives itself.
std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start { 0 };
    while (true) {
        auto end = text.find(',', start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

}

void DetailServiceViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("服务详情");
    setNavBarLeftItemAsBackArrow();
    auto screen = ui::Window::screenSize();
    double width = screen.width;

    // The table leaves 64 points for the bars and 50 for the booking button under it.
    m_tableView = ui::make<ui::TableView>(ui::Rect(0, 0, width, screen.height - 64 - 50));
    m_tableView->setBackgroundColor(ui::Color::clear());
    view()->addSubview(m_tableView);
    m_tableView->registerCell(
        DetailServiceTableViewCell::Identifier, [] { return DetailServiceTableViewCell::make(); });

    // The header is a third of the screen width high.
    m_headerView = ui::make<ui::View>(ui::Rect(0, 0, width, width / 3));
    m_servicePicture = ui::make<ui::ImageView>(m_headerView->bounds());
    // The picture fills the header at its own proportions; what lies outside the header is cut off.
    m_servicePicture->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_servicePicture->setClipsToBounds(true);
    m_servicePicture->setImage(ui::Image::named("WaresDetailDefaultImg"));
    m_headerView->addSubview(m_servicePicture);
    m_tableView->setTableHeaderView(m_headerView);

    // The first footer height, 214, is the 170 info block plus a 10 gap plus the 34 minimum
    // description holder.
    m_footerView = ui::make<ui::View>(ui::Rect(0, 0, width, 214));
    auto info = ui::make<ui::View>(ui::Rect(0, 0, width, kInfoHeight));
    info->setBackgroundColor(ui::Color::whiteColor());
    m_serviceName = ui::make<ui::Label>(ui::Rect(15, 10, width - 100, 24));
    m_serviceName->setFont(ui::Font::boldSystemFont(17));
    m_serviceName->setTextColor(kText);
    info->addSubview(m_serviceName);
    m_payTypeBtn = ui::Button::make(ui::Rect(width - 80, 10, 65, 24));
    m_payTypeBtn->setTitleColor(kAccent);
    m_payTypeBtn->titleLabel()->setFont(ui::Font::systemFont(13));
    Common::setRoundBorder(*m_payTypeBtn, 0.5, 5, kAccent);
    info->addSubview(m_payTypeBtn);
    m_servicePrice = ui::make<ui::Label>(ui::Rect(15, 40, width - 30, 26));
    m_servicePrice->setFont(ui::Font::boldSystemFont(18));
    m_servicePrice->setTextColor(ui::Color::rgb255(245, 86, 37));
    info->addSubview(m_servicePrice);
    // Sits at the same place as the price label; displayServiceDetailInfo shows only one of them.
    m_priceDetailBtn = ui::Button::make(ui::Rect(15, 40, 120, 26));
    m_priceDetailBtn->setTitle("查看价格介绍 ›");
    m_priceDetailBtn->setTitleColor(kAccent);
    m_priceDetailBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    info->addSubview(m_priceDetailBtn);
    auto couponsCaption = ui::make<ui::Label>(ui::Rect(15, 72, width - 30, 20));
    couponsCaption->setText("支持的优惠券");
    couponsCaption->setFont(ui::Font::systemFont(13));
    couponsCaption->setTextColor(ui::Color::rgb255(120, 120, 120));
    info->addSubview(couponsCaption);
    m_labelView = ui::make<ui::View>(ui::Rect(8, 94, width - 16, 35));
    info->addSubview(m_labelView);
    m_footerView->addSubview(info);
    auto descriptionHolder = ui::make<ui::View>(ui::Rect(0, kInfoHeight + 10, width, 34));
    descriptionHolder->setBackgroundColor(ui::Color::whiteColor());
    // The tag lets displayServiceDetailInfo find this holder again and resize it.
    descriptionHolder->setTag(1);
    // Zero height until displayServiceDetailInfo measures the description.
    m_serviceDetail = ui::make<ui::Label>(ui::Rect(15, 0, width - 30, 0));
    m_serviceDetail->setFont(ui::Font::systemFont(15));
    m_serviceDetail->setTextColor(kText);
    m_serviceDetail->setNumberOfLines(0);
    descriptionHolder->addSubview(m_serviceDetail);
    m_footerView->addSubview(descriptionHolder);

    // Placed just under the table, at the screen's bottom edge less the 64 of the bars.
    m_myButton = ui::Button::make(ui::Rect(0, screen.height - 64 - 50, width, 50));
    m_myButton->setTitle("立即预约");
    m_myButton->setBackgroundColor(kAccent);
    view()->addSubview(m_myButton);

    // The button actions hold the page weakly, so they do not own it and do nothing after it is
    // gone.
    std::weak_ptr<DetailServiceViewController> weak
        = std::static_pointer_cast<DetailServiceViewController>(shared_from_this());
    m_myButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->actionJumpToEditOrderInfo();
    });
    m_priceDetailBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->actionJumpToPriceDetail();
    });
    // Fills the views from the current m_detail, so the page shows its defaults before any answer.
    displayServiceDetailInfo();
    m_record.holdActions({ m_myButton, m_priceDetailBtn });
}

void DetailServiceViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Asks again on every appearance, not only on the first.
    getDataFromServer();
}

void DetailServiceViewController::getDataFromServer()
{
    // Without a service there is nothing to ask for.
    if (m_serviceId.empty())
        return;
    std::weak_ptr<DetailServiceViewController> weak
        = std::static_pointer_cast<DetailServiceViewController>(shared_from_this());
    // The toast shows even when the page is gone. Only a live page records the failure, together
    // with a retry that asks again through the weak pointer.
    auto failed = [weak](const RequestError& error) {
        Common::showBottomToast(failureText(error));
        if (auto self = weak.lock())
            self->m_record.failed(self->m_tableView, failureText(error), [weak] {
                if (auto again = weak.lock())
                    again->getDataFromServer();
            });
    };
    getArrayFromServer(
        "rest/goodsModuleInfo", "getServiceGoodModule", std::string("GET"), Parameters { { "goodsId", m_serviceId } },
        "goods",
        [weak, failed](RecordList list) {
            auto self = weak.lock();
            if (!self)
                return;
            // An answer without the service is no answer, never a service of no facts.
            if (list.empty()) {
                // An empty list goes down the failure path, as an unreadable answer with status
                // 200.
                failed(RequestError { RequestError::Kind::Unreadable, 200, "no service in the answer" });
                return;
            }
            // Each record is parsed, but each one replaces m_detail, so the last record is the one
            // shown.
            for (auto& record : list) {
                ServiceDetail detail;
                detail.initWithDictionary(record);
                self->m_detail = detail;
            }
            // The page's own id replaces whatever service id the answer carried.
            self->m_detail->serviceId = self->m_serviceId;
            self->displayServiceDetailInfo();
            self->m_record.loaded();
        },
        RequestFailure::said(failed));
}

void DetailServiceViewController::displayServiceDetailInfo()
{
    ServiceDetail empty;
    // A default-built detail stands in until an answer arrives, so every field reads as missing.
    const ServiceDetail& detail = m_detail ? *m_detail : empty;
    double width = ui::Window::screenSize().width;

    m_serviceName->setText(detail.serviceName.value_or(""));
    std::vector<std::string> tags;
    // Only a present, non-empty coupon text is split; otherwise an empty tag list is passed on.
    if (detail.supportCoupons && !detail.supportCoupons->empty())
        tags = splitAtCommas(*detail.supportCoupons);
    Common::insertLabelForStrings(tags, *m_labelView, 35, width - 16, 24, 6, 6, ui::Font::systemFont(13),
        ui::Color::rgb255(220, 220, 220), ui::Color::rgb255(120, 120, 120));

    auto payService = detail.payService.value_or("");
    m_payTypeBtn->setTitle(payService);
    // With no pay-type text the badge is hidden.
    m_payTypeBtn->setHidden(payService.empty());
    // Only "先付费" shows the price; any other pay type, an empty one included, shows the
    // price-detail button.
    bool paidWhenBooked = payService == "先付费";
    m_servicePrice->setText("￥" + detail.servicePrice.value_or(""));
    m_servicePrice->setHidden(!paidWhenBooked);
    m_priceDetailBtn->setHidden(paidWhenBooked);

    m_servicePicture->setImageURL(Common::setCorrectURL(detail.servicePicUrl), ui::Image::named("WaresDetailDefaultImg"));

    auto description = detail.serviceDesc.value_or("");
    // Measures the description at the screen width less 30, with a 10000 height cap.
    auto size = Common::labelDemandRectWithText(description, ui::Font::systemFont(15), ui::Size { width - 30, 10000 }).size;
    m_serviceDetail->setFrame(ui::Rect(15, 0, size.width, size.height));
    m_serviceDetail->setText(description);
    // The holder is at least 34 high and otherwise as tall as the text.
    if (auto holder = m_footerView->viewWithTag(1))
        holder->setFrame(ui::Rect(0, kInfoHeight + 10, width, std::max(34.0, size.height)));
    // A description 35 high or less keeps the 214 footer; one measuring 100 makes it 279.
    double footerHeight = size.height <= 35 ? 214 : size.height + 179;
    m_footerView->setFrame(ui::Rect(0, 0, width, footerHeight));
    // The footer is set again after its frame changes, and the table is reloaded.
    m_tableView->setTableFooterView(m_footerView);
    m_tableView->reloadData();
}

void DetailServiceViewController::actionJumpToEditOrderInfo()
{
    // Without a navigation controller the tap does nothing.
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto form = std::make_shared<ServiceOrderViewController>();
    // Before any answer the form gets a default-built detail.
    form->setServiceDetail(m_detail.value_or(ServiceDetail {}));
    navigation->pushViewController(form, true);
}

void DetailServiceViewController::actionJumpToPriceDetail()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto page = std::make_shared<DetailServicePriceViewController>();
    // With no detail loaded, the price page gets an empty text.
    page->setPriceDesc(m_detail ? m_detail->priceDesc.value_or("") : "");
    navigation->pushViewController(page, true);
}
