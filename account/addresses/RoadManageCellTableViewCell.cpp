/*
 * Builds and fills one row of the address book. make creates the four labels and the button once.
 * loadCellData sets their text and the button's look from a RoadData, and records the button
 * width. layoutSubviews places every view from that width, so loadCellData calls setNeedsLayout
 * after each fill. Rows are reused, so each fill sets every label, the button's visibility and its
 * look, not only what the record has.
 */
#include "account/addresses/RoadManageCellTableViewCell.h"

#include "account/addresses/RoadData.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// The inset at the left of the text and at the right of the button.
constexpr double kMargin = 15;
constexpr double kButtonHeight = 30;

ui::Color grey() { return ui::Color::rgb255(113, 113, 113); }
ui::Color orange() { return ui::Color::rgb255(245, 164, 37); }

// Maps the four authen codes to their bracketed label. Any other code, including the empty one of
// a contact address, gives empty text, which hides the label.
std::string authenticationText(const std::string& authen)
{
    if (authen == "1")
        return "(已认证)";
    if (authen == "2")
        return "(待认证)";
    if (authen == "3")
        return "(已拒绝)";
    if (authen == "4")
        return "(已取消)";
    return {};
}

}

RoadManageCellTableViewCell::RoadManageCellTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<RoadManageCellTableViewCell> RoadManageCellTableViewCell::make(const std::string& reuseIdentifier)
{
    // Only make creates the subviews; layoutSubviews returns early while the button is still null.
    auto cell = std::make_shared<RoadManageCellTableViewCell>(reuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    auto content = cell->contentView();

    cell->m_neighborhoodNameLable = ui::make<ui::Label>();
    cell->m_neighborhoodNameLable->setFont(ui::Font::boldSystemFont(15));
    cell->m_neighborhoodNameLable->setTextColor(ui::Color::white(0.2));
    content->addSubview(cell->m_neighborhoodNameLable);

    cell->m_authenticationLabel = ui::make<ui::Label>();
    cell->m_authenticationLabel->setFont(ui::Font::systemFont(13));
    cell->m_authenticationLabel->setTextColor(orange());
    // Hidden until loadCellData finds a known authentication code.
    cell->m_authenticationLabel->setHidden(true);
    content->addSubview(cell->m_authenticationLabel);

    cell->m_neighborhoodAddressLable = ui::make<ui::Label>();
    cell->m_neighborhoodAddressLable->setFont(ui::Font::systemFont(14));
    cell->m_neighborhoodAddressLable->setTextColor(ui::Color::white(0.33));
    cell->m_neighborhoodAddressLable->setNumberOfLines(2);
    content->addSubview(cell->m_neighborhoodAddressLable);

    cell->m_contactLabel = ui::make<ui::Label>();
    cell->m_contactLabel->setFont(ui::Font::systemFont(13));
    cell->m_contactLabel->setTextColor(ui::Color::white(0.5));
    content->addSubview(cell->m_contactLabel);

    cell->m_myButton = ui::Button::make();
    cell->m_myButton->titleLabel()->setFont(ui::Font::systemFont(13));
    content->addSubview(cell->m_myButton);
    return cell;
}

void RoadManageCellTableViewCell::loadCellData(const RoadData& data, bool isModify)
{
    // A record without a project name shows placeholder text rather than an empty first line.
    m_neighborhoodNameLable->setText(data.projectName().empty() ? "(无项目)" : data.projectName());
    m_neighborhoodAddressLable->setText(data.address());
    // A reused row must not keep the contact of the record it showed before.
    bool hasContact = !data.contactName().empty() && !data.contactTel().empty();
    // Name and phone are both needed, for example "Li" and "138" give "Li    138"; with either
    // missing the line is cleared.
    m_contactLabel->setText(hasContact ? data.contactName() + "    " + data.contactTel() : std::string());

    auto authentication = authenticationText(data.authen());
    m_authenticationLabel->setText(authentication);
    // An empty text, from an unknown code or a contact address, hides the label.
    m_authenticationLabel->setHidden(authentication.empty());

    if (isModify) {
        // Set on each fill so that a reused row whose button was hidden gets it back at full
        // width.
        m_setDefaultBtnWidth = DefaultButtonWidth;
        m_myButton->setHidden(false);
        // "1" shows the disabled default mark, "2" offers to make it default, any other value
        // resets the button.
        if (data.isDefault() == "1")
            showDefaultLook();
        else if (data.isDefault() == "2")
            showSetDefaultLook();
        else
            showPlainLook();
    } else {
        // A zero width lets layoutSubviews give the text the whole row up to the right margin.
        m_setDefaultBtnWidth = 0;
        m_myButton->setHidden(true);
    }
    // The frames depend on the new width and the new name text.
    setNeedsLayout();
}

void RoadManageCellTableViewCell::showDefaultLook()
{
    // The grey title is set for the Disabled state too, because the button is disabled below and
    // that state is the one shown.
    m_myButton->setTitle("默认", ui::Normal);
    m_myButton->setTitleColor(grey(), ui::Normal);
    m_myButton->setTitleColor(grey(), ui::Disabled);
    m_myButton->setBackgroundImage(ui::Image(), ui::Normal);
    m_myButton->setBackgroundImage(ui::Image(), ui::Highlighted);
    m_myButton->setEnabled(false);
}

void RoadManageCellTableViewCell::showSetDefaultLook()
{
    // Enabled first, because a reused row may come from showDefaultLook, which disabled it.
    m_myButton->setEnabled(true);
    m_myButton->setTitle("设为默认", ui::Normal);
    m_myButton->setTitleColor(orange(), ui::Normal);
    m_myButton->setBackgroundImage(ui::Image::named("AddressRoadUnselect"), ui::Normal);
    m_myButton->setBackgroundImage(ui::Image::named("AddressRoadSelected"), ui::Highlighted);
}

// The button as the cell is made, for a record that is neither the default nor offered as one: a reused
// row must not keep the look of the record it showed before.
void RoadManageCellTableViewCell::showPlainLook()
{
    m_myButton->setEnabled(true);
    m_myButton->setTitle("", ui::Normal);
    m_myButton->setBackgroundImage(ui::Image(), ui::Normal);
    m_myButton->setBackgroundImage(ui::Image(), ui::Highlighted);
}

void RoadManageCellTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // Before make has added the subviews there is nothing to place.
    if (!m_myButton)
        return;
    auto bounds = contentView()->bounds();
    double buttonRight = bounds.width() - kMargin;
    // Text width for a 375-wide content view with the button: 375 - 15 = 360 as the button's right
    // edge, then 360 - 72 - 10 - 15 = 263. Without the button it is 360 - 0 - 0 - 15 = 345.
    // Clamped at 0 for very narrow views.
    double textWidth
        = std::max(0.0, buttonRight - m_setDefaultBtnWidth - (m_setDefaultBtnWidth > 0 ? 10 : 0) - kMargin);
    // The button ends at the right margin and is centred vertically: in an 88-high row it sits at
    // y = (88 - 30) / 2 = 29.
    m_myButton->setFrame(ui::Rect(buttonRight - m_setDefaultBtnWidth, (bounds.height() - kButtonHeight) / 2,
        m_setDefaultBtnWidth, kButtonHeight));

    m_neighborhoodNameLable->sizeToFit();
    // The name takes its own width but no more than textWidth. The authentication label starts 4
    // points after it and gets the rest: a 120-wide name with textWidth 263 puts it at x 139, 139
    // wide.
    double nameWidth = std::min(m_neighborhoodNameLable->frame().width(), textWidth);
    m_neighborhoodNameLable->setFrame(ui::Rect(kMargin, 10, nameWidth, 22));
    m_authenticationLabel->setFrame(
        ui::Rect(kMargin + nameWidth + 4, 10, std::max(0.0, textWidth - nameWidth - 4), 22));
    // Address and contact lines sit below the name at y 34 and 58, each as wide as the text area.
    m_neighborhoodAddressLable->setFrame(ui::Rect(kMargin, 34, textWidth, 22));
    m_contactLabel->setFrame(ui::Rect(kMargin, 58, textWidth, 20));
}
