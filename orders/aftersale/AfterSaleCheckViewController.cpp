/*
 * Shows one after-sale application of an order line in a table whose header holds the detail rows
 * and a history box, and whose footer holds the actions the application's state allows.
 * viewDidLoad builds the header and all three footers once. Each viewWillAppear asks the server
 * for the detail by order and goods id, and freshPage then fills the labels, lays the header out
 * again and picks a footer. The actions open the modify form, waybill entry, history, message
 * board, shop and photo preview, or post a cancellation; the cancellation and the waybill request
 * each keep a flag that drops taps while that request is in flight.
 */
#include "orders/aftersale/AfterSaleCheckViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PXImagePickerViewController.h"
#include "checkout/order/ExpressTypeModel.h"
#include "mall/stores/GoodsForSaleViewController.h"
#include "orders/aftersale/AfterSaleApplyViewController.h"
#include "orders/aftersale/AfterSaleHistoryViewController.h"
#include "orders/aftersale/ExpressNoInsertViewController.h"
#include "orders/aftersale/PersonalCenterMsgBoardViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

constexpr double kCaptionWidth = 80;
constexpr double kMargin = 10;
// Height of the history box under the detail rows; layoutHead adds it once, together with three
// margins, to the header height.
constexpr double kHistoryHeight = 60;
constexpr double kFooterHeight = 64;
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
const ui::Color kGrey = ui::Color::white(140.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(245, 114, 25);
const ui::Color kBox = ui::Color::rgb255(212, 212, 212);

// The font size is 15 unless a caller passes another; every label of the header and footers comes
// from here.
std::shared_ptr<ui::Label> makeLabel(const std::string& text, const ui::Color& colour, double size = 15)
{
    auto label = ui::make<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

// True only for a value that is there and not empty, so an empty seller id counts the same as a
// missing one.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}

// The page as its own type, for handing to the table and to callbacks; shared_from_this needs the
// page to be owned by a shared_ptr already, or the call fails.
std::shared_ptr<AfterSaleCheckViewController> AfterSaleCheckViewController::self()
{
    return std::static_pointer_cast<AfterSaleCheckViewController>(shared_from_this());
}

void AfterSaleCheckViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("申请详情");
    double width = ui::Window::screenSize().width;
    // The table shows no content rows of its own; it carries the header and footer views, and
    // inserting it at index 0 keeps it beneath the view's other subviews.
    m_tableView = ui::make<ui::TableView>();
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_tableView, 0);
    buildHead(width);
    buildFooters(width);
    // The return-count row stays hidden for the page's life.
    m_refundCountView->setHidden(true);
    // The first layout runs before any detail arrives, so the header has a height when the table
    // takes it; freshPage repeats both steps after each load.
    layoutHead();
    m_tableView->setTableHeaderView(m_tableHead);
}

void AfterSaleCheckViewController::buildHead(double width)
{
    // Taps hold the page weakly, so a gesture stored in a subview keeps no strong reference to the
    // page, and a tap after the page is gone does nothing.
    std::weak_ptr<AfterSaleCheckViewController> weak = self();
    auto tapTo = [weak](ui::View& view, void (AfterSaleCheckViewController::*action)()) {
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->onAction = [weak, action](ui::GestureRecognizer&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        };
        view.addGestureRecognizer(tap);
    };
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, 0));
    m_afterSaleSnapshotView = ui::make<ui::View>();
    m_afterSaleHistoryView = ui::make<ui::View>();
    for (auto& box : { m_afterSaleSnapshotView, m_afterSaleHistoryView }) {
        box->setBackgroundColor(ui::Color::whiteColor());
        box->setBorderWidth(1);
        box->setCornerRadius(8);
        box->setBorderColor(kBox);
        box->setClipsToBounds(true);
        m_tableHead->addSubview(box);
    }
    // Values start after the caption column: valueX is 90 and, on a 375-point screen, valueWidth
    // is 375 - 20 - 90 - 10 = 255.
    double valueX = kMargin + kCaptionWidth;
    double valueWidth = width - 2 * kMargin - valueX - 10;
    // Each call builds a row as wide as the snapshot box, stores its value label through the
    // reference and returns the row; its vertical place is set later by layoutHead.
    auto row = [&](const std::string& caption, std::shared_ptr<ui::Label>& value, const ui::Color& colour) {
        auto view = ui::make<ui::View>(ui::Rect(0, 0, width - 2 * kMargin, RowHeight));
        auto captionLabel = makeLabel(caption, kGrey);
        captionLabel->setFrame(ui::Rect(kMargin, 0, kCaptionWidth, RowHeight));
        view->addSubview(captionLabel);
        value = makeLabel("", colour);
        value->setFrame(ui::Rect(valueX, 0, valueWidth, RowHeight));
        view->addSubview(value);
        m_afterSaleSnapshotView->addSubview(view);
        return view;
    };
    m_stateRow = row("申请状态", m_stateLebel, kAccent);
    m_typeRow = row("售后类型", m_typeNameLabel, kText);
    m_reasonRow = row("售后原因", m_reasonLabel, kText);
    m_refundCountView = row("退货数量", m_countLabel, kText);
    m_refundAmountView = row("退款金额", m_amountLabel, kAccent);
    m_detailsRow = row("问题描述", m_detailsLabel, kText);
    m_detailsLabel->setNumberOfLines(0);
    m_shopRow = row("商家", m_shopName, kText);
    m_shopRightArrow = makeLabel("›", kGrey, 20);
    m_shopRightArrow->setFrame(ui::Rect(width - 2 * kMargin - 25, 0, 20, RowHeight));
    m_shopRow->addSubview(m_shopRightArrow);
    tapTo(*m_shopRow, &AfterSaleCheckViewController::toshop);
    // The pictures row reuses the row builder, and its value label then gets the fixed link text.
    std::shared_ptr<ui::Label> picturesLink;
    m_picturesRow = row("申请凭证", picturesLink, kAccent);
    picturesLink->setText("查看图片");
    tapTo(*m_picturesRow, &AfterSaleCheckViewController::goToLookPic);

    m_historyTitleLabel = makeLabel("", kText);
    m_historyTitleLabel->setFrame(ui::Rect(kMargin, 8, width - 4 * kMargin - 80, 22));
    m_historyTimeLabel = makeLabel("最新处理", kGrey, 12);
    m_historyTimeLabel->setFrame(ui::Rect(kMargin, 32, width - 4 * kMargin - 80, 20));
    auto historyLink = makeLabel("历史详情 ›", kAccent, 14);
    historyLink->setFrame(ui::Rect(width - 2 * kMargin - 90, 0, 85, kHistoryHeight));
    for (auto& label : { m_historyTitleLabel, m_historyTimeLabel, historyLink })
        m_afterSaleHistoryView->addSubview(label);
    // A tap anywhere in the history box opens the history, not only a tap on the link label.
    tapTo(*m_afterSaleHistoryView, &AfterSaleCheckViewController::toHistory);
}

void AfterSaleCheckViewController::buildFooters(double width)
{
    // Footer buttons hold the page weakly, as the header taps do.
    std::weak_ptr<AfterSaleCheckViewController> weak = self();
    auto button = [&](ui::View& footer, const std::string& title, void (AfterSaleCheckViewController::*action)()) {
        auto made = ui::Button::make(ui::Rect(0, 12, 90, 36));
        made->setTitle(title, ui::Normal);
        made->setTitleColor(kAccent, ui::Normal);
        made->titleLabel()->setFont(ui::Font::systemFont(14));
        made->setBorderWidth(1);
        made->setCornerRadius(5);
        made->setBorderColor(kAccent);
        made->setClipsToBounds(true);
        made->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        });
        footer.addSubview(made);
        return made;
    };
    auto footer = [&] { return ui::make<ui::View>(ui::Rect(0, 0, width, kFooterHeight)); };
    m_tableFooter1 = footer();
    // All three footers are built up front; freshPage attaches at most one of them, chosen by the
    // application's state.
    m_modifyApplyBtn = button(*m_tableFooter1, "修改申请", &AfterSaleCheckViewController::toModify);
    m_delApplyBtn = button(*m_tableFooter1, "撤销申请", &AfterSaleCheckViewController::toDel);
    m_toMessageBtn1 = button(*m_tableFooter1, "留言", &AfterSaleCheckViewController::toMessgae);
    m_tableFooter2 = footer();
    m_wayBtn = button(*m_tableFooter2, "填写退货单号", &AfterSaleCheckViewController::toWay);
    m_toMessageBtn2 = button(*m_tableFooter2, "留言", &AfterSaleCheckViewController::toMessgae);
    m_tableFooter3 = footer();
    m_toMessageBtn3 = button(*m_tableFooter3, "留言", &AfterSaleCheckViewController::toMessgae);
    // The buttons of a footer sit side by side from the right.
    for (auto& each : { m_tableFooter1, m_tableFooter2, m_tableFooter3 }) {
        double right = width - kMargin;
        auto buttons = each->subviews();
        // Walking the subviews backwards puts the last added button rightmost. On a 375-point
        // screen, footer 1 places 留言 at x 275, 撤销申请 at 175 and 修改申请 at 75; footer 2 places 留言 at
        // 275 and the 110-wide waybill button at 155.
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            double buttonWidth = (*it) == m_wayBtn ? 110 : 90;
            (*it)->setFrame(ui::Rect(right - buttonWidth, 12, buttonWidth, 36));
            right -= buttonWidth + kMargin;
        }
    }
}

void AfterSaleCheckViewController::layoutHead()
{
    // The table sizes its header to itself, which has no width before the first layout.
    double width = ui::Window::screenSize().width;
    double top = 0;
    // Stacks the rows from the top down; a hidden row is placed at zero height, so the rows after
    // it close up and the box shrinks.
    auto place = [&top](const std::shared_ptr<ui::View>& row, double height) {
        if (row->isHidden())
            height = 0;
        row->setFrame(ui::Rect(0, top, row->frame().width(), height));
        top += height;
    };
    place(m_stateRow, RowHeight);
    place(m_typeRow, RowHeight);
    place(m_reasonRow, RowHeight);
    place(m_refundCountView, RowHeight);
    place(m_refundAmountView, RowHeight);
    place(m_detailsRow, m_detailsHeight);
    // The details label fills the whole height of its row, so a multi-line description is not cut
    // at RowHeight.
    m_detailsLabel->setFrame(ui::Rect(m_detailsLabel->frame().x(), 0, m_detailsLabel->frame().width(), m_detailsHeight));
    place(m_shopRow, RowHeight);
    place(m_picturesRow, RowHeight);
    m_afterSaleSnapshotView->setFrame(ui::Rect(kMargin, kMargin, width - 2 * kMargin, top));
    m_afterSaleHistoryView->setFrame(ui::Rect(kMargin, 2 * kMargin + top, width - 2 * kMargin, kHistoryHeight));
    // The three margins sit above the snapshot box, between it and the history box, and below the
    // history box. With RowHeight r, the count row hidden and a details height d, top is 6r + d
    // and the header is 90 + 6r + d.
    m_headHeight = 3 * kMargin + top + kHistoryHeight;
    m_tableHead->setFrame(ui::Rect(0, 0, width, m_headHeight));
}

void AfterSaleCheckViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The table fills the view's bounds on every layout pass; the check skips a pass that comes
    // before the table exists.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

std::shared_ptr<ui::TableViewCell> AfterSaleCheckViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&)
{
    // Every cell is a blank one; the page's content lives in the header and footer views.
    return std::make_shared<ui::TableViewCell>();
}

// Takes the numbers 1 to 3 that freshPage sets; any other number gives null.
std::shared_ptr<ui::View> AfterSaleCheckViewController::tableFooter(int number) const
{
    switch (number) {
    case 1:
        return m_tableFooter1;
    case 2:
        return m_tableFooter2;
    case 3:
        return m_tableFooter3;
    default:
        return nullptr;
    }
}

std::shared_ptr<ui::Button> AfterSaleCheckViewController::toMessageBtn(int number) const
{
    switch (number) {
    case 1:
        return m_toMessageBtn1;
    case 2:
        return m_toMessageBtn2;
    case 3:
        return m_toMessageBtn3;
    default:
        return nullptr;
    }
}

void AfterSaleCheckViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Reloads on every appearance, so coming back from the modify form or the waybill entry shows
    // the server's current state.
    loadCase();
}

void AfterSaleCheckViewController::loadCase()
{
    // With no order id there is nothing to ask for, and the page keeps whatever it already shows.
    if (m_orderId.empty())
        return;
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getTbgAfterSaleDetail", std::string("GET"),
        Parameters { { "orderId", m_orderId }, { "goodsId", m_goodId } }, "tbgAfterSale",
        [page](RecordList records) {
            // The page opens for an application the operator holds: a reply without it is no answer, never an
            // application of no state or amount. One once shown stays.
            if (records.empty()) {
                page->caseFailed(kServiceFailureText);
                return;
            }
            // Only the first record is read.
            page->m_afterSaleDetail = BaseModel::fromDictionary<AfterSaleDetail>(records.front());
            page->freshPage();
            page->m_record.loaded();
        },
        RequestFailure::said([page](const RequestError& error) { page->caseFailed(failureText(error)); }));
}

void AfterSaleCheckViewController::caseFailed(const std::string& why)
{
    // Shows the reason as a toast, then hands m_record the table, the reason and loadCase bound to
    // this page.
    Common::showBottomToast(why);
    m_record.failed(m_tableView, why, self(), &AfterSaleCheckViewController::loadCase);
}

void AfterSaleCheckViewController::freshPage()
{
    // Nothing is filled before a detail has loaded.
    if (!m_afterSaleDetail)
        return;
    auto& detail = *m_afterSaleDetail;
    m_stateLebel->setText(detail.afterSalesStateName.value_or(""));
    m_typeNameLabel->setText(detail.afterSalesTypeName.value_or(""));
    m_reasonLabel->setText(detail.afterSaleReasonId.value_or(""));
    m_countLabel->setText(detail.afterSaleNum.value_or(""));
    m_historyTitleLabel->setText(detail.latestActionTitle.value_or(""));
    m_amountLabel->setText(detail.refundAmount.value_or(""));
    m_detailsLabel->setText(detail.details.value_or(""));

    // An afterSalesId of "1" hides the refund amount row, and layoutHead then gives that row no
    // height.
    if (detail.afterSalesId == "1") {
        m_refundAmountShown = false;
        m_refundAmountView->setHidden(true);
    }
    // The description's height when wrapped to the label's width, bounded at 2000; the row never
    // goes below RowHeight, so a short or empty description keeps a normal row.
    double textHeight = Common::labelDemandHeightWithText(
        detail.details.value_or(""), m_detailsLabel->font(), ui::Size { m_detailsLabel->frame().width(), 2000 });
    m_detailsHeight = std::max(RowHeight, textHeight);

    // With no seller shop the row reads 自营商品 and loses its arrow; toshop checks the same
    // condition, so a tap on the row then does nothing.
    if (!present(detail.sellerShop)) {
        m_shopName->setText("自营商品");
        m_shopRightArrow->setHidden(true);
    } else {
        m_shopName->setText("进入店铺");
        m_shopRightArrow->setHidden(false);
    }
    // The header is set again after the relayout so that the table takes the new height.
    layoutHead();
    m_tableView->setTableHeaderView(m_tableHead);

    auto state = detail.afterSalesStateName.value_or("");
    // 申请中 and 已拒绝 get modify, cancel and message. 已通过 gets message only for type "2", a refund,
    // and waybill plus message for any other type. Any other state leaves m_footerNumber as it
    // was: before the first match it is 0, and no footer is set.
    if (state == "申请中" || state == "已拒绝")
        m_footerNumber = 1;
    else if (state == "已通过")
        m_footerNumber = detail.afterSalesTypeId == "2" ? 3 : 2;
    if (m_footerNumber != 0)
        m_tableView->setTableFooterView(tableFooter(m_footerNumber));
}

// Actions.

void AfterSaleCheckViewController::toModify()
{
    // Copies the shown application's fields, its id included, into a new model and opens the apply
    // form with that model.
    if (!m_afterSaleDetail)
        return;
    auto& detail = *m_afterSaleDetail;
    auto model = std::make_shared<AfterSaleApplyModel>();
    model->details = detail.details;
    model->refundAmount = detail.refundAmount;
    model->afterSaleReasonId = detail.afterSaleReasonId;
    model->afterSalesType = AfterSaleApplyModel::typeOf(detail.afterSalesTypeId);
    model->returnGoodsNum = detail.afterSaleNum;
    model->afterSalesId = detail.afterSalesId;
    auto form = std::make_shared<AfterSaleApplyViewController>();
    form->setAsModel(model);
    if (auto* navigation = navigationController())
        navigation->pushViewController(form, true);
}

void AfterSaleCheckViewController::toDel()
{
    // Taps while a cancellation is in flight are dropped; the flag clears both on a reply and on a
    // failed request.
    if (!m_afterSaleDetail || m_cancelling)
        return;
    m_cancelling = true;
    auto page = self();
    // The server lets only the resident who applied withdraw, so the request says who asks.
    getStringFromServer(
        "rest/goodsModuleInfo", "cancelTbgAfterSaleState", std::string("POST"),
        Parameters { { "afterSalesId", m_afterSaleDetail->afterSalesId.value_or("") },
            { "userid", LoginConfig::Instance().userID() } },
        [page](std::optional<std::string> reply) {
            page->m_cancelling = false;
            // A refused cancellation leaves the application open, and says so.
            if (reply != "1") {
                Common::showRefusedToast(reply, "撤销申请失败");
                return;
            }
            // The change is announced before the page closes.
            Changes::post(Changes::Kind::AfterSales);
            Common::showBottomToast("撤销申请成功");
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::toast("撤销申请失败", [page](const RequestError&) { page->m_cancelling = false; }));
}

void AfterSaleCheckViewController::toWay()
{
    auto waybill = std::make_shared<ExpressNoInsertViewController>();
    std::weak_ptr<AfterSaleCheckViewController> weak = self();
    // The waybill page hands back the chosen courier and number through this callback, which holds
    // the page weakly and does nothing once the page is gone.
    waybill->setExpressTicket([weak](const ExpressTypeModel& express) {
        if (auto page = weak.lock())
            page->sendWaybill(express.ExpressTypeName().value_or(""), express.ExpressTypeNo().value_or(""));
    });
    if (auto* navigation = navigationController())
        navigation->pushViewController(waybill, true);
}

void AfterSaleCheckViewController::sendWaybill(const std::string& courier, const std::string& number)
{
    // No operation takes the return waybill, so it goes to the seller as a message on the application.
    if (!m_afterSaleDetail || m_sendingWaybill)
        return;
    m_sendingWaybill = true;
    auto page = self();
    getStringFromServer(
        "rest/goodsModuleInfo", "saveTbgMessageRecord", std::string("POST"),
        Parameters { { "afterSalesId", m_afterSaleDetail->afterSalesId.value_or("") },
            { "content", "快递公司:" + courier + " 快递单号:" + number },
            { "userid", LoginConfig::Instance().userID() }, { "recordId", newFileId() } },
        [page](std::optional<std::string> reply) {
            page->m_sendingWaybill = false;
            if (reply != "1") {
                Common::showBottomToast("提交失败");
                return;
            }
            Common::showBottomToast("提交成功");
            // On success the page pops back to itself from the waybill page or whatever sits above
            // it; if the page is already on top, nothing moves.
            if (auto* navigation = page->navigationController()) {
                if (navigation->topViewController().get() != page.get())
                    navigation->popToViewController(page.get(), true);
            }
        },
        RequestFailure::toast([page](const RequestError&) { page->m_sendingWaybill = false; }));
}

void AfterSaleCheckViewController::toHistory()
{
    auto history = std::make_shared<AfterSaleHistoryViewController>();
    // Without a loaded detail, the history page opens with no id set; the message board below
    // works the same way.
    if (m_afterSaleDetail)
        history->setAfterSalesId(m_afterSaleDetail->afterSalesId.value_or(""));
    if (auto* navigation = navigationController())
        navigation->pushViewController(history, true);
}

void AfterSaleCheckViewController::toMessgae()
{
    auto board = std::make_shared<PersonalCenterMsgBoardViewController>();
    if (m_afterSaleDetail)
        board->setAfterSalesId(m_afterSaleDetail->afterSalesId.value_or(""));
    if (auto* navigation = navigationController())
        navigation->pushViewController(board, true);
}

void AfterSaleCheckViewController::toshop()
{
    if (!m_afterSaleDetail || !present(m_afterSaleDetail->sellerShop))
        return;
    auto shop = std::make_shared<GoodsForSaleViewController>();
    shop->setModuleType(m_moduleType);
    // The seller shop value is used as the shop page's seller id, alongside this page's module
    // type.
    shop->setSellerId(*m_afterSaleDetail->sellerShop);
    if (auto* navigation = navigationController())
        navigation->pushViewController(shop, true);
}

void AfterSaleCheckViewController::goToLookPic()
{
    if (!m_afterSaleDetail || !m_afterSaleDetail->attachments)
        return;
    std::vector<std::string> paths;
    // attachments is split on commas: "a,b" gives two paths, "a,,b" gives three with an empty
    // middle one, "a," gives only one, and an empty string gives none, which opens nothing.
    std::stringstream stream(*m_afterSaleDetail->attachments);
    for (std::string path; std::getline(stream, path, ',');)
        paths.push_back(path);
    if (paths.empty())
        return;
    auto preview = std::make_shared<PXImagePickerViewController>();
    preview->setImgUrlArray(paths);
    if (auto* navigation = navigationController())
        navigation->pushViewController(preview, true);
}
