/*
 * Builds and lays out one table row. The standard labels and the image view are made on first use
 * inside the content view, and layoutSubviews places them by the cell's style. The accessory mark
 * or view sits at the right, and a delete button, when shown, pushes the content left. draw paints
 * the grey selection fill, the separator line and the accessory marks. The selected and
 * highlighted flags drive both the selected background view and that fill. Touches on the cell go
 * to the owning table's cellTouch methods, and the table reaches in as a friend to set the
 * separator and show or hide the delete button.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextMeasurer.h"

namespace ui {

namespace {

    constexpr double Margin = 15;
    constexpr double AccessoryWidth = 33;
    constexpr double SeparatorHeight = 0.5;
    const Color SelectionFill = Color::white(0.85);
    const Color DetailGray = Color::rgb255(142, 142, 147);

}

// Starts at 320 by 44 points with a content view of the same size; layoutSubviews later resizes
// the content view from the cell's frame.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44))
    , m_reuseIdentifier(std::move(reuseIdentifier))
    , m_style(style)
    , m_contentView(std::make_shared<View>(Rect(0, 0, 320, 44)))
{
    setBackgroundColor(Color::whiteColor());
}

// The cell's own parts join it once it is owned; see attachSubviewsInOrder.
void TableViewCell::assemble()
{
    attachSubviewsInOrder(
        *this, { m_backgroundView, m_selectedBackgroundView, m_contentView, m_accessoryView, m_deleteButton });
}

std::shared_ptr<View> TableViewCell::contentView() const
{
    // assemble is non-const, hence the cast; running it here lets the cell's parts join it before
    // the caller uses the content view.
    const_cast<TableViewCell*>(this)->assemble();
    return m_contentView;
}

TableViewCell::~TableViewCell() = default;

std::shared_ptr<TableView> TableViewCell::tableView() const
{
    // Null when the cell has no superview or its superview is not a TableView; the touch handlers
    // below then do nothing.
    return std::dynamic_pointer_cast<TableView>(superview());
}

// The accessors mark the cell for layout: the screen is about to change what the standard views show.
std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = std::make_shared<Label>();
        // Value2 makes the title a small, bold, tinted, right-aligned label, fitting the narrow
        // title column that layoutSubviews gives it.
        if (m_style == TableViewCellStyle::Value2) {
            m_textLabel->setFont(Font::boldSystemFont(12));
            m_textLabel->setTextColor(Color::tint());
            m_textLabel->setTextAlignment(TextAlignment::Right);
        } else {
            m_textLabel->setFont(Font::systemFont(17));
        }
        m_contentView->addSubview(m_textLabel);
    }
    // Layout is marked on every call, even when the label already exists.
    setNeedsLayout();
    return m_textLabel;
}

// The default style shows no detail text; its label exists so that setting it is harmless, but stays hidden.
std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = std::make_shared<Label>();
        // Value1 puts grey detail text at the right end of the row; Value2 and Subtitle use
        // 12-point detail text.
        switch (m_style) {
        case TableViewCellStyle::Default:
            m_detailTextLabel->setHidden(true);
            break;
        case TableViewCellStyle::Value1:
            m_detailTextLabel->setFont(Font::systemFont(17));
            m_detailTextLabel->setTextColor(DetailGray);
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
            break;
        case TableViewCellStyle::Value2:
        case TableViewCellStyle::Subtitle:
            m_detailTextLabel->setFont(Font::systemFont(12));
            break;
        }
        m_contentView->addSubview(m_detailTextLabel);
    }
    setNeedsLayout();
    return m_detailTextLabel;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        // Index 0 puts the image view behind any labels already in the content view.
        m_contentView->insertSubview(m_imageView, 0);
    }
    setNeedsLayout();
    return m_imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    m_accessoryType = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    // The old view leaves the cell before the new one is attached; passing null just removes it.
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    assemble();
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    assemble();
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    assemble();
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style)
{
    m_selectionStyle = style;
    setNeedsLayout();
    setNeedsDisplay();
}

bool TableViewCell::showsSelection() const
{
    // Selection style None suppresses both the selected background view and the grey fill, even
    // while the cell is selected or highlighted.
    return (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
}

void TableViewCell::setSelected(bool selected, bool)
{
    // A call with the current value returns early, without redisplay.
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!showsSelection());
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!showsSelection());
    setNeedsDisplay();
}

// The cell's own inset wins once setSeparatorInset has been called; until then, the inset last
// passed by setSeparator is used.
EdgeInsets TableViewCell::separatorInset() const { return m_separatorInset.value_or(m_tableSeparatorInset); }

void TableViewCell::setSeparatorInset(const EdgeInsets& inset)
{
    m_separatorInset = inset;
    setNeedsDisplay();
}

void TableViewCell::setSeparator(TableViewCellSeparatorStyle style, const Color& color, const EdgeInsets& tableInset)
{
    // Only a change of style needs layout, because the separator takes 0.5 points off the content
    // height; colour and inset only change drawing.
    if (style != m_separatorStyle)
        setNeedsLayout();
    m_separatorStyle = style;
    m_separatorColor = color;
    m_tableSeparatorInset = tableInset;
    setNeedsDisplay();
}

void TableViewCell::prepareForReuse()
{
    // Clears highlight, selection and any delete button, so a recycled cell starts unmarked.
    setHighlighted(false);
    setSelected(false);
    hideDeleteButton();
}

void TableViewCell::showDeleteButton(std::shared_ptr<Button> button)
{
    // Any earlier button is removed first, so the cell holds at most one; layoutIfNeeded places
    // the new one at once instead of at the next layout pass.
    hideDeleteButton();
    m_deleteButton = std::move(button);
    assemble();
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::hideDeleteButton()
{
    if (!m_deleteButton)
        return;
    m_deleteButton->removeFromSuperview();
    m_deleteButton.reset();
    setNeedsLayout();
    layoutIfNeeded();
}

double TableViewCell::accessoryWidth() const
{
    // An accessory view reserves its own width plus 25 points, so a 30-point view takes 55. Any
    // accessory type other than None reserves a fixed 33.
    if (m_accessoryView)
        return m_accessoryView->frame().width() + Margin + 10;
    return m_accessoryType == TableViewCellAccessoryType::None ? 0 : AccessoryWidth;
}

void TableViewCell::layoutSubviews()
{
    assemble();
    View::layoutSubviews();
    double width = frame().width();
    double height = frame().height();
    // A 44-point cell with a separator leaves 43.5 points for content.
    double contentHeight = std::max(0.0, height - (showsSeparator() ? SeparatorHeight : 0));
    // The delete button's own width sets how far everything slides left. A 320-point cell with an
    // 80-point button puts the content view at x = -80 and the button from x = 240 to 320, and the
    // accessory view moves left by the same 80.
    double shift = m_deleteButton ? m_deleteButton->frame().width() : 0;
    double contentWidth = std::max(0.0, width - accessoryWidth());

    m_contentView->setFrame({ -shift, 0, contentWidth, contentHeight });
    if (m_backgroundView)
        m_backgroundView->setFrame({ 0, 0, width, height });
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->setFrame({ 0, 0, width, height });
        m_selectedBackgroundView->setHidden(!showsSelection());
    }
    if (m_accessoryView) {
        Size size = m_accessoryView->frame().size;
        m_accessoryView->setFrame(
            { width - Margin - size.width - shift, (height - size.height) / 2, size.width, size.height });
    }
    if (m_deleteButton)
        m_deleteButton->setFrame({ width - shift, 0, shift, contentHeight });

    double x = Margin;
    if (m_imageView) {
        Size size = m_imageView->image().size();
        // A taller image is scaled down to the content height and keeps its aspect ratio. A 60 by
        // 60 image in 43.5 points becomes 43.5 by 43.5, and the text then starts at 15 + 43.5 + 15
        // = 73.5.
        if (size.height > contentHeight && size.height > 0)
            size = { size.width * contentHeight / size.height, contentHeight };
        m_imageView->setFrame({ Margin, (contentHeight - size.height) / 2, size.width, size.height });
        if (size.width > 0)
            x = Margin + size.width + Margin;
    }
    // Text ends 15 points before the accessory area; room never goes below zero.
    double right = contentWidth - Margin;
    double room = std::max(0.0, right - x);
    auto& measurer = TextMeasurer::shared();
    // The detail label when it has text to show.
    Label* detail = m_detailTextLabel && !m_detailTextLabel->text().empty() ? m_detailTextLabel.get() : nullptr;
    bool hasDetail = detail != nullptr;

    switch (m_style) {
    case TableViewCellStyle::Default:
        if (m_textLabel)
            m_textLabel->setFrame({ x, 0, room, contentHeight });
        break;
    case TableViewCellStyle::Subtitle: {
        double textHeight = m_textLabel ? measurer.lineHeight(m_textLabel->font()) : 0;
        double detailHeight = detail ? measurer.lineHeight(detail->font()) : 0;
        // The 2-point gap appears only when both lines show, and the pair is centred vertically.
        // An empty detail label still gets a frame, of zero height.
        double gap = hasDetail && m_textLabel ? 2 : 0;
        double top = (contentHeight - textHeight - gap - detailHeight) / 2;
        if (m_textLabel)
            m_textLabel->setFrame({ x, top, room, textHeight });
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ x, top + textHeight + gap, room, detailHeight });
        break;
    }
    case TableViewCellStyle::Value1: {
        double detailWidth = 0;
        // The detail takes its measured width, capped at room, flush against right; the title
        // takes what is left, less a 10-point gap when the detail has text.
        if (detail)
            detailWidth = std::min(room, measurer.measure(detail->text(), detail->font(), 0, 1).width);
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ right - detailWidth, 0, detailWidth, contentHeight });
        if (m_textLabel)
            m_textLabel->setFrame({ x, 0, std::max(0.0, room - detailWidth - (hasDetail ? 10 : 0)), contentHeight });
        break;
    }
    case TableViewCellStyle::Value2: {
        // Value2 has a fixed 67-point title column (less if room is smaller), then 6 points before
        // the detail.
        double titleWidth = std::min(room, 67.0);
        if (m_textLabel)
            m_textLabel->setFrame({ x, 0, titleWidth, contentHeight });
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ x + titleWidth + 6, 0, std::max(0.0, room - titleWidth - 6), contentHeight });
        break;
    }
    }
}

void TableViewCell::draw(GraphicsContext& context)
{
    double width = frame().width();
    double height = frame().height();
    // The grey fill is drawn only when no selected background view stands in for it.
    if (showsSelection() && !m_selectedBackgroundView)
        context.fillRect({ 0, 0, width, height }, SelectionFill);
    if (showsSeparator()) {
        EdgeInsets inset = separatorInset();
        // The line is centred in the bottom 0.5 points and runs from the inset's left edge to the
        // width less its right.
        double y = height - SeparatorHeight / 2;
        context.drawLine({ inset.left, y }, { width - inset.right, y }, m_separatorColor, SeparatorHeight);
    }
    // No accessory mark is drawn while an accessory view or the delete button occupies the right
    // edge.
    if (m_accessoryView || m_deleteButton)
        return;
    double midY = height / 2;
    switch (m_accessoryType) {
    case TableViewCellAccessoryType::None:
        break;
    case TableViewCellAccessoryType::DetailDisclosureButton:
        // A corner radius of 11 on a 22-point square draws a circle; the case then falls through,
        // so the chevron is drawn to its right as well.
        context.strokeRect({ width - Margin - 40, midY - 11, 22, 22 }, Color::tint(), 1, 11);
        [[fallthrough]];
    case TableViewCellAccessoryType::DisclosureIndicator: {
        Color chevron = Color::rgb255(199, 199, 204);
        Point tip { width - Margin - 1, midY };
        context.drawLine({ tip.x - 6, midY - 6.5 }, tip, chevron, 2);
        context.drawLine(tip, { tip.x - 6, midY + 6.5 }, chevron, 2);
        break;
    }
    case TableViewCellAccessoryType::Checkmark: {
        Point bend { width - Margin - 10, midY + 5 };
        context.drawLine({ bend.x - 5, midY }, bend, Color::tint(), 2);
        context.drawLine(bend, { width - Margin, midY - 6 }, Color::tint(), 2);
        break;
    }
    }
}

std::shared_ptr<View> TableViewCell::hitTest(Point point)
{
    assemble();
    auto hit = View::hitTest(point);
    // Hits on other subviews, such as the labels, are redirected to the cell, so the tap reaches
    // the touch handlers below and becomes row selection.
    if (!hit || hit.get() == this || viewHandlesOwnTouches(*hit, *this))
        return hit;
    return weak_from_this().lock();
}

void TableViewCell::touchesBegan(const Touch&)
{
    if (auto table = tableView())
        table->cellTouchBegan(*this);
}

void TableViewCell::touchesMoved(const Touch& touch)
{
    // inside tells whether the touch, converted into the cell's coordinates, still lies within its
    // bounds, so the table can tell a finger that left the row.
    if (auto table = tableView())
        table->cellTouchMoved(*this, bounds().contains(convertPointFromView(touch.location, nullptr)));
}

void TableViewCell::touchesEnded(const Touch& touch)
{
    if (auto table = tableView())
        table->cellTouchEnded(*this, bounds().contains(convertPointFromView(touch.location, nullptr)));
}

void TableViewCell::touchesCancelled(const Touch&)
{
    if (auto table = tableView())
        table->cellTouchCancelled(*this);
}

}
