/*
 * Runs the bill detail page. viewDidLoad builds the table and a footer holding total and paid
 * labels; then initBasicDataInfo registers the cell and asks for this month's bill lines of
 * m_buildingId. A reply replaces the lines, and freshPage reloads the table and sums the totals in
 * cents. A failure shows a toast, and m_record offers a retry that fetches again while the page
 * lives. The page is its own table data source and delegate, so it must be owned by a shared_ptr.
 */
#include "home/bills/BillDetailViewController.h"

#include "app/Common.h"
#include "home/bills/BillAmount.h"
#include "home/bills/BillDetailTableViewCell.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Label.h"

#include <algorithm>

void BillDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("物业缴费详情");
    setNavBarLeftItemAsBackArrow();
    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    // shared_from_this needs the page to be already held by a shared_ptr.
    auto self = std::static_pointer_cast<BillDetailViewController>(shared_from_this());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->insertSubview(m_tableView, 0);

    m_footerView = ui::make<ui::View>();
    m_footerView->setBackgroundColor(ui::Color::whiteColor());
    auto add = [&](const std::string& text, ui::TextAlignment alignment) {
        auto label = ui::make<ui::Label>();
        label->setText(text);
        label->setFont(ui::Font::systemFont(14));
        label->setTextAlignment(alignment);
        label->setTextColor(ui::Color::rgb255(246, 131, 29));
        m_footerView->addSubview(label);
        return label;
    };
    m_totalCaption = add("合计", ui::TextAlignment::Left);
    m_totalCost = add("", ui::TextAlignment::Center);
    m_paidCost = add("", ui::TextAlignment::Right);
    // Runs last because it uses both the table and the footer created above.
    initBasicDataInfo();
}

void BillDetailViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can come before viewDidLoad has created the table.
    if (!m_tableView)
        return;
    m_tableView->setFrame(view()->bounds());
    // Uses the same four-column split as the cell, so the totals line up under each row's columns.
    double column = std::max(0.0, (view()->bounds().width() - 30) / 4);
    m_totalCaption->setFrame(ui::Rect(15, 0, 2 * column, 44));
    m_totalCost->setFrame(ui::Rect(15 + 2 * column, 0, column, 44));
    m_paidCost->setFrame(ui::Rect(15 + 3 * column, 0, column, 44));
}

void BillDetailViewController::initBasicDataInfo()
{
    m_billDetailArray.clear();
    m_tableView->registerCell(BillDetailTableViewCell::ReuseIdentifier, [] { return BillDetailTableViewCell::make(); });
    m_footerView->setFrame(ui::Rect(0, 0, view()->bounds().width(), 44));
    m_tableView->setTableFooterView(m_footerView);
    getBillDetailInfoFromServiceWithBuilding(m_buildingId);
}

void BillDetailViewController::getBillDetailInfoFromServiceWithBuilding(const std::string& buildingId)
{
    // Capturing the page strongly keeps it alive until the request answers.
    auto page = std::static_pointer_cast<BillDetailViewController>(shared_from_this());
    getArrayFromServer(
        "rest/chargeRecordInfo", "billList", std::string("GET"),
        Parameters { { "buildingId", buildingId },
            { "date", foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM") } },
        "bill",
        [page](RecordList records) {
            // Clearing first makes each reply replace the lines rather than add to them.
            page->m_billDetailArray.clear();
            for (auto& record : records)
                page->m_billDetailArray.push_back(BaseModel::fromDictionary<BillListModel>(record));
            page->freshPage();
            page->m_record.loaded();
        },
        RequestFailure::said([page](const RequestError& error) {
            Common::showBottomToast(failureText(error));
            // The retry holds only a weak pointer, so the failure view does not keep the page
            // alive. The retry uses m_buildingId as it is at that moment, and takes a fresh
            // current month.
            std::weak_ptr<BillDetailViewController> weak = page;
            page->m_record.failed(page->m_tableView, failureText(error), [weak] {
                if (auto again = weak.lock())
                    again->getBillDetailInfoFromServiceWithBuilding(again->m_buildingId);
            });
        }));
}

void BillDetailViewController::freshPage()
{
    m_tableView->reloadData();
    int64_t total = 0;
    int64_t paid = 0;
    for (auto& line : m_billDetailArray) {
        // An absent or unreadable amount counts as 0. "12.345" counts as 1235 cents.
        auto cents = BillAmount::readOrZero(line->receivable.value_or("")).cents();
        total += cents;
        if (line->isSettled())
            paid += cents;
    }
    // Lines of 1250 and 399 cents give "￥16.49 ".
    m_totalCost->setText("￥" + BillAmount::fromCents(total).twoDecimals() + " ");
    m_paidCost->setText("￥" + BillAmount::fromCents(paid).twoDecimals() + " ");
}

int BillDetailViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_billDetailArray.size());
}

std::shared_ptr<ui::TableViewCell> BillDetailViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<BillDetailTableViewCell>(
        table.dequeueReusableCellWithIdentifier(BillDetailTableViewCell::ReuseIdentifier));
    // A dequeued cell of another type is replaced by a new one.
    if (!cell)
        cell = BillDetailTableViewCell::make();
    // Rows outside the list get a cell with no new data.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_billDetailArray.size()))
        cell->loadCellData(*m_billDetailArray[static_cast<size_t>(indexPath.row)]);
    return cell;
}

double BillDetailViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return BillDetailTableViewCell::Height;
}
