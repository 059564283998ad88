/*
 * Runs the filter bar's drop-down. install puts a CommonFilterDataView and a hidden dimmed overlay
 * holding the option table into a host view, and the drop-down serves as the table's data source
 * and delegate. toggle opens the overlay for the title number the bar reports, and currentFilter
 * picks that title's options. chooseRow closes the overlay, retitles the button and calls
 * onChoose. install needs the m_self that make sets, and must run before toggle or chooseRow.
 */
#include "neighbourhood/CommonFilterDropDown.h"

#include "app/ListLoadFailure.h"
#include "neighbourhood/CommonFilterDataTableViewCell.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

namespace {

// Closes an open list without keeping the touch from the row or button it landed on.
class PassThroughTap : public ui::TapGestureRecognizer {
public:
    // Touches still reach the row or button under them while the tap is recognised.
    PassThroughTap() { m_cancelsTouchesInView = false; }
};

}

std::shared_ptr<CommonFilterDropDown> CommonFilterDropDown::make()
{
    std::shared_ptr<CommonFilterDropDown> dropDown(new CommonFilterDropDown);
    // install hands out this weak self for the table and the closures; without it, lock would give
    // null.
    dropDown->m_self = dropDown;
    return dropDown;
}

void CommonFilterDropDown::install(ui::View& host, double top, const std::vector<std::string>& titles,
    std::weak_ptr<CommonFilterDataViewDelegate> barDelegate)
{
    m_top = top;
    auto width = host.bounds().width();
    m_filterView = ui::make<CommonFilterDataView>(ui::Rect(0, top, width, kBarHeight));
    m_filterView->initFilterTitle(titles);
    m_filterView->setDelegate(std::move(barDelegate));
    host.addSubview(m_filterView);

    // The overlay covers the host from the bottom of the bar to the host's bottom.
    m_filterDataView = ui::make<ui::View>(ui::Rect(0, top + kBarHeight, width, host.bounds().height() - top - kBarHeight));
    m_filterDataView->setBackgroundColor(ui::Color::rgb255(57, 57, 57).withAlpha(0.8));
    m_filterDataView->setHidden(true);
    // Half the space below the navigation bar and the filter bar.
    m_filterTableHeight = (ui::Window::screenSize().height - 64 - kBarHeight) / 2;
    // On a 667-point screen this is (667 − 64 − 45) / 2 = 279 points, fixed at install; layout
    // keeps this height.
    m_filterTable = ui::make<ui::TableView>(ui::Rect(0, 0, width, m_filterTableHeight));
    m_filterTable->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(m_self.lock()));
    m_filterTable->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(m_self.lock()));
    m_filterTable->registerCell("CommonFilterDataTableViewCell", [] { return CommonFilterDataTableViewCell::make(); });
    m_filterTable->setBackgroundColor(ui::Color::whiteColor());
    m_filterDataView->addSubview(m_filterTable);
    // Closes the overlay through resetFilter; the weak capture keeps the overlay from holding the
    // drop-down.
    m_filterDataView->setCancelAction([weak = m_self] {
        if (auto self = weak.lock())
            self->resetFilter();
    });
    host.addSubview(m_filterDataView);

    // A tap outside the titles closes an open list; the tap still reaches what it touched.
    auto tap = std::make_shared<PassThroughTap>();
    // The tap closes only an open list, and only when it lands outside both the bar and the option
    // table. Each point is taken in that view's own coordinates before its bounds are tested.
    tap->onAction = [weak = m_self](ui::GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (!self || !self->isOpen())
            return;
        auto point = recognizer.locationInView(self->m_filterView.get());
        if (!self->m_filterView->bounds().contains(point) && !self->m_filterTable->bounds().contains(
                recognizer.locationInView(self->m_filterTable.get())))
            self->resetFilter();
    };
    host.addGestureRecognizer(tap);
}

void CommonFilterDropDown::layout(const ui::Rect& hostBounds)
{
    // Nothing exists to place before install.
    if (!m_filterView)
        return;
    m_filterDataView->setFrame(
        ui::Rect(0, m_top + kBarHeight, hostBounds.width(), hostBounds.height() - m_top - kBarHeight));
    m_filterTable->setFrame(ui::Rect(0, 0, hostBounds.width(), m_filterTableHeight));
}

bool CommonFilterDropDown::toggle(const std::vector<std::string>& filter)
{
    // Any tap on a title closes an open list, whichever title it is. Closing returns false without
    // reading filter.
    bool open = !isOpen();
    m_filterDataView->setHidden(!open);
    if (!open)
        return false;
    m_headSelBtnTag = 0;
    // The title number comes from the first text. A missing or unparsable text, where stoi throws
    // invalid_argument or out_of_range, leaves 0, so the open list is empty.
    if (!filter.empty()) {
        try {
            m_headSelBtnTag = std::stoi(filter.front());
        } catch (const std::exception&) {
            m_headSelBtnTag = 0;
        }
    }
    // Brought to the front so the overlay lies above views added to the host after install.
    if (auto host = m_filterDataView->superview())
        host->bringSubviewToFront(m_filterDataView.get());
    m_filterTable->reloadData();
    return true;
}

void CommonFilterDropDown::resetFilter()
{
    // Before install there is no overlay to hide.
    if (m_filterDataView)
        m_filterDataView->setHidden(true);
}

bool CommonFilterDropDown::isOpen() const { return m_filterDataView && !m_filterDataView->isHidden(); }

void CommonFilterDropDown::setFilterData(int title, std::vector<std::string> labels)
{
    // filterData uses at, so a title outside 1 to 3 throws std::out_of_range before anything
    // changes.
    filterData(title) = std::move(labels);
    if (m_filterTable)
        m_filterTable->reloadData();
}

void CommonFilterDropDown::showOptionsFailure(const std::string& failure, std::function<void()> askAgain)
{
    // Before install there is no table to show the failure in.
    if (m_filterTable)
        showListLoadFailure(*m_filterTable, failure, std::move(askAgain));
}

void CommonFilterDropDown::hideOptionsFailure()
{
    if (m_filterTable)
        m_filterTable->hideLoadFailure();
}

const std::vector<std::string>& CommonFilterDropDown::currentFilter() const
{
    // A static empty vector lets a reference be returned for any tag.
    static const std::vector<std::string> none;
    if (m_headSelBtnTag < 1 || m_headSelBtnTag > 3)
        return none;
    return m_filterData[static_cast<size_t>(m_headSelBtnTag - 1)];
}

void CommonFilterDropDown::chooseRow(int row)
{
    auto& options = currentFilter();
    // Out-of-range rows are ignored, including every row when no title 1 to 3 is open.
    if (row < 0 || static_cast<size_t>(row) >= options.size())
        return;
    // The overlay closes first, and onChoose runs last, after the bar already shows the chosen
    // label.
    resetFilter();
    m_filterView->setFilterTitle(m_headSelBtnTag, options[static_cast<size_t>(row)]);
    if (onChoose)
        onChoose(m_headSelBtnTag, row);
}

// Rows always follow currentFilter, so reloadData after setFilterData or toggle shows the latest
// options.
int CommonFilterDropDown::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(currentFilter().size()); }

std::shared_ptr<ui::TableViewCell> CommonFilterDropDown::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<CommonFilterDataTableViewCell>(
        table.dequeueReusableCellWithIdentifier("CommonFilterDataTableViewCell"));
    // at throws if the row falls outside the current options.
    cell->loadCellData(currentFilter().at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void CommonFilterDropDown::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    chooseRow(indexPath.row);
}
