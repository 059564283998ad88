/*
 * Builds and fills one row of the house form. A row shows a label with either a text field or a
 * chosen value beside an arrow, and it can also show a unit. make() creates the subviews once and
 * wires the field so that each edit, and also the end of editing, reaches the delegate through
 * textFiledShouldEditEnd along with the cell itself. The cell's indexPath tells the delegate which
 * row is speaking. loadCellData works out the row's kind from its texts and shows or hides
 * subviews to match. isBottom has to be called after loadCellData, because loadCellData resets
 * both separator lines.
 */
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewControllerTableViewCell.h"

#include "platform/ui/Label.h"

namespace {

// Dark colour for titles, typed text and chosen values; grey is for placeholders, units and the
// arrow.
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
const ui::Color kGrey = ui::Color::rgb255(140, 140, 140);
const ui::Color kLine = ui::Color::rgb255(212, 212, 212);

}

HousesServicesBuildingInfoViewControllerTableViewCell::HousesServicesBuildingInfoViewControllerTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier)
{
}

std::shared_ptr<HousesServicesBuildingInfoViewControllerTableViewCell>
HousesServicesBuildingInfoViewControllerTableViewCell::make()
{
    std::shared_ptr<HousesServicesBuildingInfoViewControllerTableViewCell> cell(
        new HousesServicesBuildingInfoViewControllerTableViewCell);
    // Rows are edited in place, so a tap leaves no highlight on the row.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = cell->contentView();
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(15));
    cell->m_title->setTextColor(kText);
    cell->m_inPutText = ui::make<ui::TextField>();
    cell->m_inPutText->setFont(ui::Font::systemFont(15));
    cell->m_inPutText->setTextColor(kText);
    // The cell acts as its own field delegate. This cast needs the cell to be owned by a
    // shared_ptr, which is why construction goes through make().
    cell->m_inPutText->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(cell));
    // The form keeps each change at once: a cell scrolled away while its field is edited shows another row
    // next, and the end of its editing would come for that row.
    std::weak_ptr<HousesServicesBuildingInfoViewControllerTableViewCell> weak = cell;
    // The closure keeps only a weak pointer. The cell owns the field, and the field keeps this
    // closure, so a strong capture would keep the cell alive through itself.
    cell->m_inPutText->addAction(ui::ControlEvent::EditingChanged, [weak](ui::Control&) {
        auto self = weak.lock();
        auto delegate = self ? self->m_delegate.lock() : nullptr;
        if (delegate)
            delegate->textFiledShouldEditEnd(*self, self->m_inPutText->text());
    });
    cell->m_text = ui::make<ui::Label>();
    cell->m_text->setFont(ui::Font::systemFont(15));
    cell->m_text->setTextColor(kGrey);
    cell->m_text->setTextAlignment(ui::TextAlignment::Right);
    cell->m_unit = ui::make<ui::Label>();
    cell->m_unit->setFont(ui::Font::systemFont(14));
    cell->m_unit->setTextColor(kGrey);
    cell->m_unit->setTextAlignment(ui::TextAlignment::Right);
    cell->m_rightImg = ui::make<ui::Label>();
    cell->m_rightImg->setText("›");
    cell->m_rightImg->setFont(ui::Font::systemFont(20));
    cell->m_rightImg->setTextColor(kGrey);
    cell->m_bottomImg = ui::make<ui::View>();
    cell->m_bottomImg->setBackgroundColor(kLine);
    cell->m_bottomImg1 = ui::make<ui::View>();
    cell->m_bottomImg1->setBackgroundColor(kLine);
    // Every subview is added here once. loadCellData then decides which of them each row shows.
    for (auto view : std::initializer_list<std::shared_ptr<ui::View>> { cell->m_title, cell->m_inPutText, cell->m_text,
             cell->m_unit, cell->m_rightImg, cell->m_bottomImg, cell->m_bottomImg1 })
        content->addSubview(view);
    return cell;
}

void HousesServicesBuildingInfoViewControllerTableViewCell::loadCellData(const std::vector<std::string>& row)
{
    // Cells are reused, so the inset separator is restored first. Without this, a row that had
    // been a last row would keep the full-width line.
    m_bottomImg->setHidden(false);
    m_bottomImg1->setHidden(true);
    m_title->setText(row.empty() ? std::string() : row[0]);
    // For example, {"Type","0","Choose"} is a choice row showing "Choose" in grey.
    // {"Area","1","m2","90"} is a unit row showing "90" in the field with "m2" after it. A
    // two-item row is always a text row, even when its second item is "0".
    bool choice = row.size() >= 3 && row[1] == "0";
    bool withUnit = row.size() >= 3 && !choice;
    m_rightImg->setHidden(!choice);
    m_text->setHidden(!choice);
    m_inPutText->setHidden(choice);
    m_unit->setHidden(!withUnit);
    if (choice) {
        // A fourth item is the chosen value and is drawn dark; without one, the placeholder in
        // row[2] is drawn grey.
        bool chosen = row.size() >= 4;
        m_text->setText(chosen ? row[3] : row[2]);
        m_text->setTextColor(chosen ? kText : kGrey);
    } else if (withUnit) {
        m_unit->setText(row[2]);
        // A unit row with only three items clears the field, so no text is left over from a reused
        // cell.
        m_inPutText->setText(row.size() >= 4 ? row[3] : std::string());
    } else {
        // A text row shows its second item in the field; a one-item row such as {"Title"} gets an
        // empty field.
        m_inPutText->setText(row.size() >= 2 ? row[1] : std::string());
    }
    // The field's width depends on whether the unit is shown, so the layout must be redone.
    setNeedsLayout();
}

std::string HousesServicesBuildingInfoViewControllerTableViewCell::getInputText() const { return m_inPutText->text(); }

// Shows a value picked for a choice row in the dark colour, the same way a four-item choice row is
// drawn. The next loadCellData on a reused cell replaces it.
void HousesServicesBuildingInfoViewControllerTableViewCell::setTextContext(const std::string& text)
{
    m_text->setText(text);
    m_text->setTextColor(kText);
}

void HousesServicesBuildingInfoViewControllerTableViewCell::isBottom()
{
    m_bottomImg->setHidden(true);
    m_bottomImg1->setHidden(false);
}

// The delegate also hears every change as it is typed. The final text therefore arrives twice, so
// handling it must tolerate a repeat.
void HousesServicesBuildingInfoViewControllerTableViewCell::textFieldDidEndEditing(ui::TextField& field)
{
    if (auto delegate = m_delegate.lock())
        delegate->textFiledShouldEditEnd(*this, field.text());
}

bool HousesServicesBuildingInfoViewControllerTableViewCell::textFieldShouldReturn(ui::TextField& field)
{
    // The Return key only dismisses the keyboard; it adds no line break.
    field.resignFirstResponder();
    return true;
}

void HousesServicesBuildingInfoViewControllerTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    auto width = bounds.width();
    auto height = bounds.height();
    m_title->setFrame(ui::Rect(15, 0, 80, height));
    // With a width of 375, the field runs from x 100 to 360, or to 315 when a unit is shown. The
    // unit then fills 317 to 360, the value 100 to 340, and the arrow 347 to 367.
    double right = m_unit->isHidden() ? width - 15 : width - 60;
    m_inPutText->setFrame(ui::Rect(100, 0, right - 100, height));
    m_unit->setFrame(ui::Rect(width - 58, 0, 43, height));
    m_text->setFrame(ui::Rect(100, 0, width - 135, height));
    m_rightImg->setFrame(ui::Rect(width - 28, 0, 20, height));
    // Both separators are half a point thick at the bottom edge. The inset one starts at x 15 and
    // ends at the right edge; the other spans the full width.
    m_bottomImg->setFrame(ui::Rect(15, height - 0.5, width - 15, 0.5));
    m_bottomImg1->setFrame(ui::Rect(0, height - 0.5, width, 0.5));
}
