/*
 * Builds the form to apply for a refund of the chosen group-buy tickets. The header lists each
 * ticket number and the refund amount. The table's first section shows the one refund way and its
 * second lists the server's reasons, and the footer holds the submit button and a reasons failure
 * view. reasonsCame and reasonsFailed record the load outcome in m_reasonsLoaded and
 * m_reasonsFailure, layoutFooter redraws the footer from those two, and m_selSec2Row holds the
 * chosen reason's row. Submitting posts saveTbgAfterSale and, when it is accepted, replaces this
 * page with the refund's status page.
 */
#include "orders/aftersale/PersonalCenterApplyRefundViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "orders/aftersale/MyCouponsRefundApplyViewController.h"
#include "orders/aftersale/PersonalCenterApplyRefundTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kStripHeight = 30;
constexpr double kStripsTop = 40;
constexpr double kFooterHeight = 80;
constexpr double kReasonsFailureHeight = 100;
constexpr const char* kReasonsNotLoaded = "退款原因未能加载";
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
const ui::Color kAccent = ui::Color::rgb255(246, 131, 29);

}

std::shared_ptr<PersonalCenterApplyRefundViewController> PersonalCenterApplyRefundViewController::self()
{
    return std::static_pointer_cast<PersonalCenterApplyRefundViewController>(shared_from_this());
}

void PersonalCenterApplyRefundViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // -1 means no reason is chosen; submit refuses until a reason row has been tapped.
    m_selSec2Row = -1;
    setTitle("申请退款");
    setNavBarLeftItemAsBackArrow();
    double width = ui::Window::screenSize().width;

    auto count = static_cast<double>(m_selectedTicketsArray.size());
    // The header height is 40 for the caption, 30 per ticket strip and 30 for the amount row, so
    // two tickets give 130.
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, 70 + kStripHeight * count));
    m_tableHead->setBackgroundColor(ui::Color::whiteColor());
    // Grows by 30 per ticket and ends up as the top of the amount row.
    m_headerSubViewHeight = kStripsTop;
    m_headerSubView = ui::make<ui::View>(ui::Rect(0, 0, width, m_headerSubViewHeight));
    auto caption = ui::make<ui::Label>(ui::Rect(25, 0, width - 38, kStripsTop));
    caption->setText("退款团购券");
    caption->setFont(ui::Font::systemFont(15));
    caption->setTextColor(kText);
    m_headerSubView->addSubview(caption);
    for (size_t i = 0; i < m_selectedTicketsArray.size(); ++i) {
        auto strip = ui::make<ui::View>(ui::Rect(0, kStripsTop + kStripHeight * static_cast<double>(i), width, kStripHeight));
        auto label = ui::make<ui::Label>(ui::Rect(25, 0, width - 25 - 13, kStripHeight));
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setFont(ui::Font::systemFont(13));
        label->setTextColor(ui::Color::white(113.0 / 255));
        // A ticket without a number shows only the prefix.
        label->setText("团购券编号: " + m_selectedTicketsArray[i]->ticketNo.value_or(""));
        strip->addSubview(label);
        m_headerSubView->addSubview(strip);
        m_headerSubViewHeight += kStripHeight;
    }
    m_headerSubView->setFrame(ui::Rect(0, 0, width, m_headerSubViewHeight));
    m_tableHead->addSubview(m_headerSubView);
    auto amountCaption = ui::make<ui::Label>(ui::Rect(25, m_headerSubViewHeight, 80, 30));
    amountCaption->setText("退款金额:");
    amountCaption->setFont(ui::Font::systemFont(14));
    amountCaption->setTextColor(kText);
    m_tableHead->addSubview(amountCaption);
    m_refundMoneyLabel = ui::make<ui::Label>(ui::Rect(105, m_headerSubViewHeight, width - 118, 30));
    m_refundMoneyLabel->setFont(ui::Font::systemFont(14));
    m_refundMoneyLabel->setTextColor(kAccent);
    // m_refundMoney is shown as given and is sent unchanged as refundAmount.
    m_refundMoneyLabel->setText(m_refundMoney);
    m_tableHead->addSubview(m_refundMoneyLabel);

    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, kFooterHeight));
    m_submitButton = ui::Button::make(ui::Rect(15, 20, width - 30, 42));
    m_submitButton->setTitle("提交申请", ui::Normal);
    m_submitButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_submitButton->setBackgroundColor(kAccent);
    m_submitButton->setCornerRadius(4);
    // Weak, so that neither the submit action nor the retry keeps the page alive.
    std::weak_ptr<PersonalCenterApplyRefundViewController> weak = self();
    m_submitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->submitRefundBtnClickHandler();
    });
    m_tableFooter->addSubview(m_submitButton);
    m_reasonsFailureView = ui::make<ui::LoadFailureView>();
    // Hidden at first; layoutFooter hands it the current failure text on every pass.
    m_reasonsFailureView->setHidden(true);
    m_reasonsFailureView->onRetry = [weak] {
        if (auto page = weak.lock())
            page->getRefundReasonDataFromServer();
    };
    m_tableFooter->addSubview(m_reasonsFailureView);

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setTableHeaderView(m_tableHead);
    m_tableView->setTableFooterView(m_tableFooter);
    m_tableView->registerCell(PersonalCenterApplyRefundTableViewCell::ReuseIdentifier,
        [] { return PersonalCenterApplyRefundTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_tableView, 0);

    m_refundReasonList.clear();
    layoutFooter();
    getRefundReasonDataFromServer();
}

void PersonalCenterApplyRefundViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The guard covers a layout pass that comes before viewDidLoad has created the table.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void PersonalCenterApplyRefundViewController::getRefundReasonDataFromServer()
{
    // The failure text is cleared before asking, so during a retry the footer shrinks back to 80pt
    // and the failure view gets an empty text until the new answer comes.
    m_reasonsFailure.clear();
    layoutFooter();
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "downloadAfterSalesReason", std::string("GET"), Parameters {}, "afterSalesReason",
        [page](RecordList records) {
            // A reply without a reason leaves nothing to choose, and a refund cannot go without one: it is no
            // answer for this form.
            if (records.empty()) {
                page->reasonsFailed(kServiceFailureText);
                return;
            }
            page->m_refundReasonList.clear();
            for (auto& record : records)
                page->m_refundReasonList.push_back(BaseModel::fromDictionary<AfterSalesReason>(record));
            page->reasonsCame();
        },
        RequestFailure::said([page](const RequestError& error) { page->reasonsFailed(failureText(error)); }));
}

void PersonalCenterApplyRefundViewController::reasonsCame()
{
    // Set here and nowhere cleared in this file, so reasons that loaded once keep the button
    // enabled.
    m_reasonsLoaded = true;
    m_reasonsFailure.clear();
    layoutFooter();
    m_tableView->reloadData();
}

void PersonalCenterApplyRefundViewController::reasonsFailed(const std::string& why)
{
    // Reasons that came once stay; only a form without any says the failure.
    if (m_reasonsLoaded)
        return;
    // Kept for layoutFooter's failure view and for the toast that a later submit tap repeats.
    m_reasonsFailure = why;
    Common::showBottomToast(why);
    layoutFooter();
}

void PersonalCenterApplyRefundViewController::layoutFooter()
{
    // Does nothing before viewDidLoad has built the footer.
    if (!m_tableFooter)
        return;
    double width = ui::Window::screenSize().width;
    bool failed = !m_reasonsFailure.empty();
    // With a failure, the failure view takes the top 100pt, the button moves to y 120 and the
    // footer grows to 180. Without one, the button sits at y 20 in an 80pt footer.
    double top = failed ? kReasonsFailureHeight : 0;
    m_reasonsFailureView->showFailure(kReasonsNotLoaded, m_reasonsFailure);
    m_reasonsFailureView->setFrame(ui::Rect(0, 0, width, kReasonsFailureHeight));
    m_submitButton->setFrame(ui::Rect(15, top + 20, width - 30, 42));
    // Without reasons there is nothing to choose: the button waits until they came.
    m_submitButton->setEnabled(m_reasonsLoaded);
    m_submitButton->setAlpha(m_reasonsLoaded ? 1 : 0.5);
    m_tableFooter->setFrame(ui::Rect(0, 0, width, top + kFooterHeight));
    if (m_tableView) {
        // Handed to the table again after its frame has changed.
        m_tableView->setTableFooterView(m_tableFooter);
        m_tableView->setNeedsLayout();
    }
}

int PersonalCenterApplyRefundViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    // Section 0 holds the single refund way row; any other section lists the reasons.
    return section == 0 ? 1 : static_cast<int>(m_refundReasonList.size());
}

std::shared_ptr<ui::TableViewCell> PersonalCenterApplyRefundViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PersonalCenterApplyRefundTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterApplyRefundTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = PersonalCenterApplyRefundTableViewCell::make();
    if (indexPath.section == 0) {
        // The way row always gets m_refundWay's texts and always shows checked.
        cell->loadCellData(m_refundWay, true);
        cell->setSelected(true);
    } else if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_refundReasonList.size())) {
        cell->loadCellData({ m_refundReasonList[static_cast<size_t>(indexPath.row)]->afterSalesReasonName.value_or("") },
            false);
        // Only the chosen reason row is checked, on a reused cell as well.
        cell->setSelected(indexPath.row == m_selSec2Row);
    }
    return cell;
}

double PersonalCenterApplyRefundViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // 70pt for the two-line way row, 41pt for a one-line reason.
    return indexPath.section == 0 ? 70 : 41;
}

// Built anew on each call: a 20pt grey band titled by its section, with a 1pt line along the
// bottom.
std::shared_ptr<ui::View> PersonalCenterApplyRefundViewController::viewForHeaderInSection(ui::TableView&, int section)
{
    double width = ui::Window::screenSize().width;
    auto header = ui::make<ui::View>(ui::Rect(0, 0, width, 20));
    header->setBackgroundColor(ui::Color::white(243.0 / 255));
    auto label = ui::make<ui::Label>(ui::Rect(25, 0, width - 25, 19));
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(ui::Color::white(193.0 / 255));
    label->setText(section == 0 ? "退款方式" : "退款原因");
    header->addSubview(label);
    auto line = ui::make<ui::View>(ui::Rect(0, 19, width, 1));
    line->setBackgroundColor(ui::Color::white(212.0 / 255));
    header->addSubview(line);
    return header;
}

// The state is applied again each time a row shows, because a reused cell can carry another row's
// selection.
void PersonalCenterApplyRefundViewController::willDisplayCell(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath& indexPath)
{
    // The one refund way is always the chosen one; a reason row shows whether it is the chosen reason.
    cell.setSelected(indexPath.section == 0 || indexPath.row == m_selSec2Row);
}

// Only reason rows can be chosen. Choosing row 0 while row 2 was chosen unchecks row 2's cell if
// it has one, records 0 and checks row 0.
void PersonalCenterApplyRefundViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    if (indexPath.section != 1)
        return;
    if (m_selSec2Row >= 0 && m_selSec2Row != indexPath.row) {
        // A row with no cell on screen gets its state from willDisplayCell when it shows.
        if (auto previous = table.cellForRowAtIndexPath(ui::IndexPath::forRow(m_selSec2Row, 1)))
            previous->setSelected(false);
    }
    m_selSec2Row = indexPath.row;
    if (auto cell = table.cellForRowAtIndexPath(indexPath))
        cell->setSelected(true);
}

void PersonalCenterApplyRefundViewController::didDeselectRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A chosen reason stays chosen: tapping it again does not take it back.
    if (indexPath.section == 0 || (indexPath.section == 1 && indexPath.row == m_selSec2Row)) {
        // Checks again the cell that the table has just deselected.
        if (auto cell = table.cellForRowAtIndexPath(indexPath))
            cell->setSelected(true);
    }
}

// Joins the tickets' ids with commas and no trailing comma: ids 11 and 12 give '11,12'. A ticket
// without an id adds an empty item, and no tickets give an empty text.
std::string PersonalCenterApplyRefundViewController::allTicketsId() const
{
    std::string ids;
    for (auto& ticket : m_selectedTicketsArray)
        ids += (ids.empty() ? "" : ",") + ticket->ticketId.value_or("");
    return ids;
}

void PersonalCenterApplyRefundViewController::submitRefundBtnClickHandler()
{
    // One application at a time, from the tap to the final answer.
    if (m_submitting || !isGoToLogin())
        return;
    // Reasons that did not come are said again, never asked to be chosen from nothing.
    if (!m_reasonsLoaded) {
        // With no failure text the reasons are still on their way, so the tap is dropped quietly.
        if (!m_reasonsFailure.empty())
            Common::showBottomToast(std::string(kReasonsNotLoaded) + "：" + m_reasonsFailure);
        return;
    }
    // Also refuses an index past the end of the current list.
    if (m_selSec2Row < 0 || m_selSec2Row >= static_cast<int>(m_refundReasonList.size())) {
        Common::showBottomToast("请选择退款原因");
        return;
    }
    // The reason is sent by name, not by id, and the express fields are sent empty.
    Parameters parameters {
        { "afterSalesType", "2" },
        { "afterSalesReason", m_refundReasonList[static_cast<size_t>(m_selSec2Row)]->afterSalesReasonName.value_or("") },
        { "expressCompany", "" },
        { "waybill", "" },
        { "userid", LoginConfig::Instance().userID() },
    };
    // sellerId is sent only when the ticket carries one.
    if (m_grouponTicket && m_grouponTicket->sellerId)
        parameters.emplace_back("sellerId", *m_grouponTicket->sellerId);
    // The number of tickets being refunded.
    parameters.emplace_back("returnGoodsNum", std::to_string(m_selectedTicketsArray.size()));
    // Made on the first submit and kept, so a resubmit after a refusal or a failed request sends
    // the same recordId.
    if (m_recordId.empty())
        m_recordId = newFileId();
    parameters.emplace_back("recordId", m_recordId);
    parameters.emplace_back("orderId", m_grouponTicket ? m_grouponTicket->orderId.value_or("") : std::string());
    parameters.emplace_back("details", "");
    parameters.emplace_back("refundAmount", m_refundMoney);
    parameters.emplace_back("allTicketsId", allTicketsId());

    // Set before the request and cleared in both the answer and the failure callbacks, so a second
    // tap waits until the first one has finished.
    m_submitting = true;
    auto page = self();
    // On a failed request the failure callback clears m_submitting, so the form can be submitted
    // again.
    getArrayFromServer(
        "rest/goodsModuleInfo", "saveTbgAfterSale", std::string("POST"), parameters, "list",
        [page](RecordList records) {
            page->m_submitting = false;
            // Answered either way: the pages showing the order's tickets ask again, so a refusal because a
            // ticket is no longer unused shows the ticket as it is there.
            Changes::post(Changes::Kind::AfterSales);
            Changes::post(Changes::Kind::Tickets);
            // Only a first record whose result is "1" counts as accepted; an empty list or any
            // other value is a refusal.
            if (records.empty() || records.front()["result"] != "1") {
                // A refusal says why when the operator gave a reason.
                auto msg = records.empty() ? std::string() : records.front()["msg"];
                Common::showBottomToast(msg.empty() ? "提交申请失败" : msg);
                return;
            }
            Common::showBottomToast("提交申请成功");
            page->toApplyDetail();
        },
        RequestFailure::toast([page](const RequestError&) { page->m_submitting = false; }));
}

void PersonalCenterApplyRefundViewController::toApplyDetail()
{
    auto status = std::make_shared<MyCouponsRefundApplyViewController>();
    // The status page is keyed by the ticket's order and goods ids; without m_grouponTicket both
    // are empty.
    status->setApplyOrderId(m_grouponTicket ? m_grouponTicket->orderId.value_or("") : std::string(),
        m_grouponTicket ? m_grouponTicket->goodsId.value_or("") : std::string());
    auto* navigation = navigationController();
    // Without a navigation controller, nothing opens and this page stays.
    if (!navigation)
        return;
    navigation->pushViewController(status, true);
    // The application is sent: going back from its status leads past it, so the same tickets are not asked
    // for twice.
    navigation->removeViewController(this);
}
