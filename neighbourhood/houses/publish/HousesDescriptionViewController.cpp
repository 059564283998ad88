/*
 * Runs the house-description page: six fixed rows whose labels and examples come from detailDesc
 * and whose texts live in m_data, one entry per row. Cells report each change through
 * textViewCell, which writes m_data. Row heights are measured from m_data or, while a row is
 * empty, from its example. The layout stacks a tip strip, the table and a button band, and the
 * keyboard handlers pad the table's bottom by the keyboard's height. clickOK ends editing, hands
 * m_data to selecHouseDescriptBlock and pops the page.
 */
#include "neighbourhood/houses/publish/HousesDescriptionViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// Height of the tip strip at the top; the table starts right below it.
constexpr double kTipsHeight { 36 };
// Band kept at the bottom for the OK button, which is 42 high and sits 11 below the band's top,
// e.g. at y 547 in a 600-high view.
constexpr double kOkHeight { 64 };

}

// Row order here is the order of m_data and of the texts clickOK hands back.
const std::array<std::pair<const char*, const char*>, HousesDescriptionViewController::kRows>
    HousesDescriptionViewController::detailDesc { {
        { "建筑年代", "例:1990年" },
        { "情况描述", "例:已满五年的商品房，仅有1%的契税，可直接过户" },
        { "采光情况", "例:南北朝向，阳光充足" },
        { "装修情况", "例:精美装修，可拎包入住" },
        { "学区情况", "例:文一街小学" },
        { "特别优势", "例:360度海景" },
    } };

// Only valid once the page is held by a shared_ptr, as shared_from_this needs.
std::shared_ptr<HousesDescriptionViewController> HousesDescriptionViewController::self()
{
    return std::static_pointer_cast<HousesDescriptionViewController>(shared_from_this());
}

void HousesDescriptionViewController::setDescriptions(const std::vector<std::string>& texts)
{
    // Always fills all six rows: texts past the sixth are ignored and missing ones become empty,
    // e.g. two texts leave rows 2 to 5 empty.
    for (size_t row = 0; row < kRows; ++row)
        m_data[row] = row < texts.size() ? texts[row] : std::string();
    // Before viewDidLoad there is no table yet; the texts show when the table first loads its
    // rows.
    if (m_table)
        m_table->reloadData();
}

void HousesDescriptionViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("房屋描述");
    setNavBarLeftItemAsBackArrow();
    // Weak, so the button's action does not keep the page alive; a tap after the page is gone does
    // nothing.
    std::weak_ptr<HousesDescriptionViewController> weak = self();

    m_tipsLabel = ui::make<ui::Label>();
    m_tipsLabel->setText("温馨提示：房屋信息越完善，就会吸引到越多人关注！");
    m_tipsLabel->setFont(ui::Font::systemFont(12));
    m_tipsLabel->setTextColor(ui::Color::rgb255(246, 131, 29));
    view()->insertSubview(m_tipsLabel, 0);

    m_table = ui::make<ui::TableView>();
    m_table->setBackgroundColor(ui::Color::whiteColor());
    m_table->registerCell(
        HousesDescriptionTableViewCell::ReuseIdentifier, [] { return HousesDescriptionTableViewCell::make(); });
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_table, 0);

    m_okButton = ui::Button::make();
    m_okButton->setTitle("确定", ui::Normal);
    m_okButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_okButton->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    m_okButton->setCornerRadius(4);
    m_okButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickOK();
    });
    view()->insertSubview(m_okButton, 0);

    layoutContent();
}

void HousesDescriptionViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    layoutContent();
}

void HousesDescriptionViewController::layoutContent()
{
    // Until viewDidLoad has built the views there is nothing to place.
    if (!m_table)
        return;
    auto bounds = view()->bounds();
    m_tipsLabel->setFrame(ui::Rect(12, 0, bounds.width() - 24, kTipsHeight));
    // The table fills what the tip strip and the button band leave: in a 600-high view it starts
    // at y 36 and is 500 high.
    m_table->setFrame(ui::Rect(0, kTipsHeight, bounds.width(), bounds.height() - kTipsHeight - kOkHeight));
    m_okButton->setFrame(ui::Rect(15, bounds.height() - kOkHeight + 11, bounds.width() - 30, 42));
}

void HousesDescriptionViewController::keyboardDidShow(const foundation::Notification& notification)
{
    BaseViewController::keyboardDidShow(notification);
    // Kept so the bottom inset matches the keyboard; keyboardDidHide sets it back to 0.
    m_contentExtra = keyboardHeight();
    m_table->setContentInset(ui::EdgeInsets { 0, 0, m_contentExtra, 0 });
}

void HousesDescriptionViewController::keyboardDidHide()
{
    m_contentExtra = 0;
    m_table->setContentInset(ui::EdgeInsets { 0, 0, 0, 0 });
    BaseViewController::keyboardDidHide();
}

void HousesDescriptionViewController::clickOK()
{
    // The text being typed is the row's text too.
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
    // With no block set, the texts are dropped and the page still closes.
    if (selecHouseDescriptBlock)
        selecHouseDescriptBlock(m_data);
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void HousesDescriptionViewController::textViewCell(HousesDescriptionTableViewCell& cell, const std::string& text)
{
    auto indexPath = m_table->indexPathForCell(cell);
    // A cell the table no longer places, or a row outside the six, changes nothing.
    if (!indexPath || indexPath->row < 0 || static_cast<size_t>(indexPath->row) >= kRows)
        return;
    m_data[static_cast<size_t>(indexPath->row)] = text;
}

std::shared_ptr<ui::TableViewCell> HousesDescriptionViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HousesDescriptionTableViewCell>(
        table.dequeueReusableCellWithIdentifier(HousesDescriptionTableViewCell::ReuseIdentifier));
    // A fresh cell when the table has none to reuse or hands back another kind of cell.
    if (!cell)
        cell = HousesDescriptionTableViewCell::make();
    auto row = static_cast<size_t>(indexPath.row);
    // A negative row becomes a huge unsigned index here, so it fails this check along with rows
    // past the sixth.
    if (row < kRows)
        cell->setTitleText(detailDesc[row].first, m_data[row], detailDesc[row].second);
    // Set on every use, since a reused cell may have served another row; textViewCell finds the
    // row from the cell itself.
    cell->setDelegate(std::static_pointer_cast<HousesDescriptionTableViewCellDelegate>(self()));
    return cell;
}

double HousesDescriptionViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    if (row >= kRows)
        return 0;
    // An empty row is sized by its example, since that is what its area shows, e.g. an empty row 0
    // is sized for "例:1990年".
    return HousesDescriptionTableViewCell::getCellHeightByString(m_data[row].empty() ? detailDesc[row].second : m_data[row]);
}

void HousesDescriptionViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // Tapping a row starts editing its text area, which clears the example through the cell's
    // textViewDidBeginEditing.
    if (auto cell = std::dynamic_pointer_cast<HousesDescriptionTableViewCell>(table.cellForRowAtIndexPath(indexPath)))
        cell->detail()->becomeFirstResponder();
}

void HousesDescriptionViewController::didDeselectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // Ending the edit lets the cell's textViewDidEndEditing give the rows their new heights.
    if (auto cell = std::dynamic_pointer_cast<HousesDescriptionTableViewCell>(table.cellForRowAtIndexPath(indexPath)))
        cell->detail()->resignFirstResponder();
}
