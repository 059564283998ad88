/*
 * Runs the weekday picker. toggleRow keeps m_selDateArray as the chosen rows' positions in the
 * order they were chosen, then reloads the table. cellForRowAtIndexPath ticks each row found in
 * that list. navBarRightItemClick sends composedText to the delegate and then pops the page.
 */
#include "neighbourhood/houses/viewingtimes/HouseLookTimeDateViewController.h"

#include "neighbourhood/houses/viewingtimes/HouseLookTimeDateTableViewCell.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

// Row i shows "星期" followed by date[i], and i as text is the key stored when the row is chosen.
const std::array<std::string, 7> HouseLookTimeDateViewController::date { "一", "二", "三", "四", "五", "六", "日" };

void HouseLookTimeDateViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("选择日期");
    setNavBarLeftItemAsBackArrow();
    setNavBarRightItemTitle("确定", "", "");
    auto self = std::static_pointer_cast<HouseLookTimeDateViewController>(shared_from_this());
    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->registerCell(
        HouseLookTimeDateTableViewCell::ReuseIdentifier, [] { return HouseLookTimeDateTableViewCell::make(); });
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->insertSubview(m_table, 0);
}

void HouseLookTimeDateViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_table)
        m_table->setFrame(view()->bounds());
}

void HouseLookTimeDateViewController::toggleRow(int row)
{
    // Rows outside 0 to 6 are ignored, so composedText's stoi and at only ever see valid
    // positions.
    if (row < 0 || static_cast<size_t>(row) >= date.size())
        return;
    // Tapping a row twice adds its key and then removes it.
    auto key = std::to_string(row);
    auto found = std::find(m_selDateArray.begin(), m_selDateArray.end(), key);
    if (found == m_selDateArray.end())
        m_selDateArray.push_back(key);
    else
        m_selDateArray.erase(found);
    if (m_table)
        m_table->reloadData();
}

std::string HouseLookTimeDateViewController::composedText() const
{
    // Example: choosing row 2 and then row 0 gives "星期三 一 "; with nothing chosen the text is just
    // "星期".
    std::string text = "星期";
    for (auto& position : m_selDateArray)
        text += date.at(static_cast<size_t>(std::stoi(position))) + " ";
    return text;
}

void HouseLookTimeDateViewController::navBarRightItemClick()
{
    // The delegate is weak; if it is gone, nothing is handed back, but the page still closes.
    if (auto delegate = m_delegate.lock())
        delegate->selHouseLookTimeDate(composedText());
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

std::shared_ptr<ui::TableViewCell> HouseLookTimeDateViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HouseLookTimeDateTableViewCell>(
        table.dequeueReusableCellWithIdentifier(HouseLookTimeDateTableViewCell::ReuseIdentifier));
    // The dequeue may give null or a cell of another type, so a new cell is made in that case.
    if (!cell)
        cell = HouseLookTimeDateTableViewCell::make();
    auto row = static_cast<size_t>(indexPath.row);
    if (row < date.size()) {
        cell->loadCellData("星期" + date[row]);
        cell->setChosen(std::find(m_selDateArray.begin(), m_selDateArray.end(), std::to_string(row))
            != m_selDateArray.end());
    }
    return cell;
}

double HouseLookTimeDateViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return HouseLookTimeDateTableViewCell::kHeight;
}

void HouseLookTimeDateViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    toggleRow(indexPath.row);
}
