#include "neighbourhood/houses/publish/HousesDescriptionTableViewCell.h"

#include "app/Common.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

const ui::Font kDetailFont = ui::Font::systemFont(13);

}

double HousesDescriptionTableViewCell::textWidth() { return ui::Window::screenSize().width - 2 * textXOrgin(); }

double HousesDescriptionTableViewCell::getInputHeight(const std::string& text)
{
    auto height = Common::labelDemandHeightWithText(text, kDetailFont, ui::Size { textWidth(), 2000 });
    return std::max(height, textMinHeight());
}

HousesDescriptionTableViewCell::HousesDescriptionTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier)
{
}

std::shared_ptr<HousesDescriptionTableViewCell> HousesDescriptionTableViewCell::make()
{
    std::shared_ptr<HousesDescriptionTableViewCell> cell(new HousesDescriptionTableViewCell);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = cell->contentView();
    cell->m_titleLabel = ui::make<ui::Label>(ui::Rect(textXOrgin(), 12, textWidth(), 24));
    cell->m_titleLabel->setFont(ui::Font::systemFont(15));
    cell->m_titleLabel->setTextColor(ui::Color::rgb255(57, 57, 57));
    content->addSubview(cell->m_titleLabel);
    cell->m_detail = ui::make<ui::TextView>(ui::Rect(textXOrgin(), textHeightOrgin(), textWidth(), textMinHeight()));
    cell->m_detail->setFont(kDetailFont);
    cell->m_detail->setTextColor(ui::Color::rgb255(120, 120, 120));
    cell->m_detail->setBackgroundColor(ui::Color::rgb255(248, 248, 248));
    cell->m_detail->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(cell));
    content->addSubview(cell->m_detail);
    return cell;
}

void HousesDescriptionTableViewCell::setTitleText(
    const std::string& title, const std::string& typed, const std::string& example)
{
    m_titleLabel->setText(title);
    m_placeholder = example;
    m_showsExample = typed.empty();
    m_detail->setText(m_showsExample ? example : typed);
    sizeToText();
}

double HousesDescriptionTableViewCell::getCellHeight() const { return contentView()->bounds().height(); }

ui::TableView* HousesDescriptionTableViewCell::tableView() const
{
    for (auto view = superview(); view; view = view->superview()) {
        if (auto* table = dynamic_cast<ui::TableView*>(view.get()))
            return table;
    }
    return nullptr;
}

void HousesDescriptionTableViewCell::textViewDidBeginEditing(ui::TextView& textView)
{
    // Only the example goes: a text the resident typed earlier stays to be edited.
    if (m_showsExample) {
        m_showsExample = false;
        textView.setText("");
    }
    if (auto* table = tableView()) {
        if (auto indexPath = table->indexPathForCell(*this))
            table->scrollToRowAtIndexPath(*indexPath, ui::TableViewScrollPosition::Top, true);
    }
}

void HousesDescriptionTableViewCell::textViewDidChange(ui::TextView& textView)
{
    m_showsExample = false;
    if (auto delegate = m_delegate.lock())
        delegate->textViewCell(*this, textView.text());
    sizeToText();
}

void HousesDescriptionTableViewCell::textViewDidEndEditing(ui::TextView&)
{
    // The rows take their new heights once the typing is over. Laying the table out again puts every cell back,
    // so it waits until the editing has not simply moved on to another row.
    auto* table = tableView();
    if (!table)
        return;
    std::weak_ptr<ui::View> weakTable = table->shared_from_this();
    foundation::RunLoop::main().post([weakTable] {
        auto shown = std::dynamic_pointer_cast<ui::TableView>(weakTable.lock());
        auto* window = shown ? shown->window() : nullptr;
        if (!shown || !window)
            return;
        for (auto view = window->firstResponder(); view; view = view->superview()) {
            if (view == shown)
                return;
        }
        shown->endUpdates();
    });
}

void HousesDescriptionTableViewCell::sizeToText()
{
    auto height = getInputHeight(m_detail->text());
    // The rows take their new heights only once the typing is over, so while it goes on the area keeps the
    // box its row has room for and scrolls the text in it, rather than spilling over the rows below. The
    // content view already takes the height that the row is to take.
    auto box = m_detail->isEditing() ? m_detail->frame().height() : height;
    m_detail->setFrame(ui::Rect(textXOrgin(), textHeightOrgin(), textWidth(), box));
    auto content = contentView();
    content->setFrame(ui::Rect(content->frame().x(), content->frame().y(), ui::Window::screenSize().width,
        HousesDescriptionTableViewCell::getCellHeight(height)));
}
