/*
 * Builds one row of the resident's list of posts. make places a rounded white box in the content
 * view with four labels and three buttons, loadCellData fills the labels from a MyPostRepair, and
 * showButtonsFor picks which buttons are visible. A tapped button calls one of the cell's public
 * std::function members with the button's tag. That member is looked up at tap time through a weak
 * pointer, so callbacks assigned after make() still run and a destroyed cell does nothing.
 * layoutSubviews stacks the labels inside the box and puts the buttons at its bottom right.
 */
#include "home/repairs/MyPostRepairCellTableViewCell.h"

#include "home/repairs/MyPostRepair.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;
constexpr double kButtonWidth = 72;
constexpr double kButtonHeight = 28;
// Text and accent colours shared by the labels and buttons.
const ui::Color kText = ui::Color::white(57.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(246, 131, 29);

// Creates a label with the given font size and text colour; the caller adds it to a view.
std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

}

MyPostRepairCellTableViewCell::MyPostRepairCellTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

// action points at one of the callback members and is read only when the button is tapped, not
// copied when the button is made.
std::shared_ptr<ui::Button> MyPostRepairCellTableViewCell::makeButton(
    const std::string& title, std::function<void(int)> MyPostRepairCellTableViewCell::*action)
{
    auto button = ui::Button::make();
    button->setTitle(title, ui::Normal);
    button->setTitleColor(kAccent, ui::Normal);
    button->titleLabel()->setFont(ui::Font::systemFont(13));
    button->setBorderWidth(1);
    button->setBorderColor(kAccent);
    button->setCornerRadius(3);
    // shared_from_this needs the cell to be owned by a shared_ptr already, which make() ensures.
    // The weak pointer stops the cell from owning itself through its box, the button and this
    // handler.
    std::weak_ptr<MyPostRepairCellTableViewCell> weak
        = std::static_pointer_cast<MyPostRepairCellTableViewCell>(shared_from_this());
    button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control& control) {
        auto cell = weak.lock();
        // Skips the call if the cell is gone or the callback was never set.
        if (cell && (*cell).*action)
            ((*cell).*action)(control.tag());
    });
    // Added to the box, so the frames set in layoutSubviews are relative to the box.
    m_box->addSubview(button);
    return button;
}

std::shared_ptr<MyPostRepairCellTableViewCell> MyPostRepairCellTableViewCell::make()
{
    auto cell = std::make_shared<MyPostRepairCellTableViewCell>(ReuseIdentifier);
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_box = ui::make<ui::View>();
    cell->m_box->setBackgroundColor(ui::Color::whiteColor());
    cell->m_box->setBorderWidth(1);
    cell->m_box->setBorderColor(ui::Color::white(220.0 / 255));
    cell->m_box->setCornerRadius(3);
    cell->contentView()->addSubview(cell->m_box);

    cell->m_dateLabel = makeLabel(13, ui::Color::white(140.0 / 255));
    cell->m_orderLabel = makeLabel(14, kText);
    cell->m_delStatusLabel = makeLabel(14, kAccent);
    cell->m_delStatusLabel->setTextAlignment(ui::TextAlignment::Right);
    cell->m_serviceNameLabel = makeLabel(15, kText);
    for (auto& label : { cell->m_dateLabel, cell->m_orderLabel, cell->m_delStatusLabel, cell->m_serviceNameLabel })
        cell->m_box->addSubview(label);
    // The track button and the finished tab's button share a title and a frame; showButtonsFor
    // keeps only one of them visible.
    cell->m_dealButton = cell->makeButton("报事追踪", &MyPostRepairCellTableViewCell::onTrack);
    cell->m_cancelButton = cell->makeButton("取消报事", &MyPostRepairCellTableViewCell::onCancel);
    cell->m_delProgressButtonOfComplatePage
        = cell->makeButton("报事追踪", &MyPostRepairCellTableViewCell::onDelProgressOfComplatePage);
    return cell;
}

void MyPostRepairCellTableViewCell::loadCellData(const MyPostRepair& post)
{
    // Shows the creation time without its last three characters, as MyPostRepair::shownDate gives
    // it.
    m_dateLabel->setText(MyPostRepair::shownDate(post.createDate.value_or("")));
    // Order number 123 shows as NO.123; a missing number shows NO. alone.
    m_orderLabel->setText("NO." + post.orderNum.value_or(""));
    m_delStatusLabel->setText(post.state.value_or(""));
    m_serviceNameLabel->setText(post.serviceName.value_or(""));
}

void MyPostRepairCellTableViewCell::showButtonsFor(int64_t complateFlag)
{
    // Only the value 2 counts as finished; any other value shows the track and cancel buttons.
    bool finished = complateFlag == 2;
    m_dealButton->setHidden(finished);
    m_cancelButton->setHidden(finished);
    m_delProgressButtonOfComplatePage->setHidden(!finished);
}

void MyPostRepairCellTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The box is inset 10 from both sides and fills the full height; the labels sit a further 10
    // in from the box's edges.
    double width = std::max(0.0, bounds.width() - 2 * kMargin);
    double height = std::max(0.0, bounds.height());
    m_box->setFrame(ui::Rect(kMargin, 0, width, height));
    double inner = std::max(0.0, width - 2 * kMargin);
    // The order number takes the left 60% of the inner width and the state the right 40%. In a
    // 375-wide cell the box is 355 wide and the inner width 335, which gives 201 and 134.
    m_orderLabel->setFrame(ui::Rect(kMargin, 8, inner * 0.6, 22));
    m_delStatusLabel->setFrame(ui::Rect(kMargin + inner * 0.6, 8, inner * 0.4, 22));
    m_serviceNameLabel->setFrame(ui::Rect(kMargin, 36, inner, 22));
    m_dateLabel->setFrame(ui::Rect(kMargin, 62, inner, 20));
    // The buttons sit 8 above the box's bottom; in a 120-high row that is y 120 − 28 − 8 = 84.
    double buttonTop = height - kButtonHeight - 8;
    // The rightmost button is 10 in from the box's right edge, and the cancel button sits one
    // button width plus a 10 gap to its left.
    double right = width - kMargin - kButtonWidth;
    m_delProgressButtonOfComplatePage->setFrame(ui::Rect(right, buttonTop, kButtonWidth, kButtonHeight));
    m_dealButton->setFrame(ui::Rect(right, buttonTop, kButtonWidth, kButtonHeight));
    m_cancelButton->setFrame(ui::Rect(right - kButtonWidth - 10, buttonTop, kButtonWidth, kButtonHeight));
}
