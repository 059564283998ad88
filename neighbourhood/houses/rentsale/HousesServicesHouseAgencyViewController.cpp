/*
 * Shows the houses menu as a fixed, non-scrolling table under a picture header and turns taps into
 * pushes. viewDidLoad makes the controller its table's data source and delegate, and each row
 * comes from m_tableData. selectRow picks the next page by row index: the first two rows open the
 * trade list with a record type, and the third opens the published listings only after the login
 * check passes.
 */
#include "neighbourhood/houses/rentsale/HousesServicesHouseAgencyViewController.h"

#include "app/PersonalCenterMeCell.h"
#include "neighbourhood/houses/publish/HousesServicesSentInfoViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesTradeViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

void HousesServicesHouseAgencyViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("房屋租售");
    setNavBarLeftItemAsBackArrow();
    // The table keeps this controller through shared pointers, so the controller must already be
    // owned by a shared_ptr when viewDidLoad runs.
    auto self = std::static_pointer_cast<HousesServicesHouseAgencyViewController>(shared_from_this());
    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_table->registerCell(PersonalCenterMeCell::ReuseIdentifier, [] { return PersonalCenterMeCell::make(); });
    m_table->setScrollEnabled(false);
    auto header = ui::make<ui::ImageView>(ui::Rect(0, 0, view()->bounds().width(), 150));
    header->setImage(ui::Image::named("HouseServiceHeaderImg"));
    header->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    // Above the house of the header picture (its roof starts 66 points down), never on it.
    auto caption = ui::make<ui::Label>(ui::Rect(0, 16, view()->bounds().width(), 40));
    caption->setText("房屋租售");
    caption->setFont(ui::Font::boldSystemFont(24));
    caption->setTextColor(ui::Color::whiteColor());
    caption->setTextAlignment(ui::TextAlignment::Center);
    header->addSubview(caption);
    m_table->setTableHeaderView(header);
    // Inserted at index 0, beneath every subview already in view().
    view()->insertSubview(m_table, 0);
}

void HousesServicesHouseAgencyViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_table)
        m_table->setFrame(view()->bounds());
}

std::shared_ptr<ui::TableViewCell> HousesServicesHouseAgencyViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<PersonalCenterMeCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterMeCell::ReuseIdentifier));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto& row = m_tableData.at(static_cast<size_t>(indexPath.row));
    cell->setIconPath(row.first);
    // The second argument is true only for the last row; with three rows that is row 2.
    cell->setName(row.second, static_cast<size_t>(indexPath.row) + 1 == m_tableData.size());
    return cell;
}

double HousesServicesHouseAgencyViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PersonalCenterMeCell::Height;
}

void HousesServicesHouseAgencyViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    selectRow(indexPath.row);
}

void HousesServicesHouseAgencyViewController::selectRow(int row)
{
    auto* navigation = navigationController();
    if (row == 0 || row == 1) {
        auto list = std::make_shared<HousesServicesTradeViewController>();
        // Row 0 passes record type "1" and row 1 passes "2" to the trade list.
        list->setRecordType(row == 0 ? "1" : "2");
        if (navigation)
            navigation->pushViewController(list, true);
    } else if (row == 2) {
        // When isGoToLogin returns false nothing is pushed, so the published list opens only when
        // it returns true.
        if (!isGoToLogin())
            return;
        if (navigation)
            navigation->pushViewController(std::make_shared<HousesServicesSentInfoViewController>(), true);
    }
}
