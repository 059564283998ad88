/*
 * Builds and lays out the project picker's nearby-projects cell. make() constructs the cell and
 * only then calls build(), which takes shared_from_this() and so needs a cell already held by a
 * shared_ptr. setCityArray() keeps one button and one distance label per project, reusing those it
 * already has, and then forces a layout. layoutSubviews() places the rows. A tap reaches the
 * delegate through cityButtonTapped(), which uses the button's tag as an index into the current
 * list. The button actions hold the cell weakly, so a cell is never kept alive by its own
 * controls.
 */
#include "account/pickers/QCPCityGroupCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

const ui::Color kGreyText = ui::Color::white(0.5);

// The whole number a text starts with, as the platform reads a text's integer value: leading blanks,
// a sign and digits; anything else reads 0, and "850.7" reads 850.
long long leadingInteger(const std::string& text)
{
    // Example: "  -42km" skips the blanks, takes the minus, reads 4 and 2, stops at the k and
    // returns -42.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        // Stops before value * 10 + digit would pass LLONG_MAX and saturates instead: a run of
        // twenty 9s reads LLONG_MAX, or LLONG_MIN after a minus.
        if (value > (LLONG_MAX - digit) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}

QCPCityGroupCell::QCPCityGroupCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<QCPCityGroupCell> QCPCityGroupCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<QCPCityGroupCell>(reuseIdentifier);
    cell->build();
    return cell;
}

void QCPCityGroupCell::build()
{
    setBackgroundColor(ui::Color::white(0.95));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();

    m_locationImg = ui::make<ui::ImageView>(ui::Rect(10, 12, 16, 16));
    m_locationImg->setImage(ui::Image::named("localviewImg.png"));
    m_locationImg->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(m_locationImg);

    m_titleLabel = ui::make<ui::Label>(ui::Rect(32, 0, 150, TitleHeight));
    m_titleLabel->setFont(ui::Font::systemFont(14));
    m_titleLabel->setText("已定位项目");
    content->addSubview(m_titleLabel);

    m_refreshBtn = ui::Button::make(ui::Rect(0, 5, 70, 30));
    m_refreshBtn->setImage(ui::Image::named("refreshImg"), ui::Normal);
    m_refreshBtn->setTitle("刷新", ui::Normal);
    m_refreshBtn->setTitleColor(ui::Color::black(), ui::Normal);
    m_refreshBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    m_refreshBtn->setTitleEdgeInsets(ui::EdgeInsets { 0, 8, 0, 0 });
    // Captured weakly because the button is a subview the cell owns; a strong capture would make
    // the cell and the button own each other.
    std::weak_ptr<QCPCityGroupCell> weak = std::static_pointer_cast<QCPCityGroupCell>(shared_from_this());
    m_refreshBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (self && self->onRefresh)
            self->onRefresh();
    });
    content->addSubview(m_refreshBtn);

    m_warnImg = ui::make<ui::ImageView>(ui::Rect(10, 36, 20, 20));
    m_warnImg->setImage(ui::Image::named("warnImg.png"));
    m_warnImg->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(m_warnImg);

    m_noDataLabel = ui::make<ui::Label>(ui::Rect(36, 34, 200, 24));
    m_noDataLabel->setFont(ui::Font::systemFont(16));
    m_noDataLabel->setTextColor(kGreyText);
    m_noDataLabel->setText("暂无数据");
    content->addSubview(m_noDataLabel);

    // An empty list leaves the warning image and the no-data label visible until projects are set.
    setCityArray({});
}

double QCPCityGroupCell::getCellHeightOfCityArray(const std::vector<std::shared_ptr<QCPCity>>& cities)
{
    if (cities.empty())
        return EmptyHeight;
    // Three projects: 43 × 3 + 40 = 169 points.
    return ProjectRowHeight * static_cast<double>(cities.size()) + TitleHeight;
}

std::string QCPCityGroupCell::distanceText(const std::optional<std::string>& metres)
{
    // An absent or non-numeric distance reads as 0 and shows 0.0 km; "2500" shows 2.5 km.
    double kilometres = static_cast<double>(leadingInteger(metres.value_or(""))) / 1000;
    char text[64];
    std::snprintf(text, sizeof text, "距离%.1fkm", kilometres);
    return text;
}

void QCPCityGroupCell::setCityArray(std::vector<std::shared_ptr<QCPCity>> cities)
{
    m_cityArray = std::move(cities);
    auto content = contentView();

    // Buttons and labels are kept for reuse; those beyond the new list leave the cell.
    while (m_arrayCityButtons.size() > m_cityArray.size()) {
        m_arrayCityButtons.back()->removeFromSuperview();
        m_arrayCityButtons.pop_back();
        m_arrayCityLabels.back()->removeFromSuperview();
        m_arrayCityLabels.pop_back();
    }
    std::weak_ptr<QCPCityGroupCell> weak = std::static_pointer_cast<QCPCityGroupCell>(shared_from_this());
    // Buttons and labels are added and removed in pairs, so index i of one list always matches
    // index i of the other. A new button's tag is its index, captured in its action.
    while (m_arrayCityButtons.size() < m_cityArray.size()) {
        int tag = static_cast<int>(m_arrayCityButtons.size());
        auto button = ui::Button::make();
        button->setTag(tag);
        button->setBackgroundColor(ui::Color::whiteColor());
        button->setTitleColor(ui::Color::white(0.4), ui::Normal);
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        button->setCornerRadius(2);
        button->setBorderWidth(1);
        button->setBorderColor(ui::Color::white(0.8));
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, tag](ui::Control&) {
            if (auto self = weak.lock())
                self->cityButtonTapped(tag);
        });
        content->addSubview(button);
        m_arrayCityButtons.push_back(button);

        auto label = ui::make<ui::Label>();
        label->setFont(ui::Font::systemFont(12));
        label->setTextColor(kGreyText);
        content->addSubview(label);
        m_arrayCityLabels.push_back(label);
    }
    // Every row's title and distance are rewritten, reused rows included, because a reused button
    // still shows a project from the previous list.
    for (size_t i = 0; i < m_cityArray.size(); ++i) {
        m_arrayCityButtons[i]->setTitle(m_cityArray[i]->projectName.value_or(""), ui::Normal);
        m_arrayCityLabels[i]->setText(distanceText(m_cityArray[i]->distance));
    }

    bool empty = m_cityArray.empty();
    m_warnImg->setHidden(!empty);
    m_noDataLabel->setHidden(!empty);
    // Laying out at once sizes each button to its new title instead of waiting for the next layout
    // pass.
    setNeedsLayout();
    layoutIfNeeded();
}

void QCPCityGroupCell::cityButtonTapped(int tag)
{
    // A tag beyond the current list is ignored, and a tap with no live delegate is dropped.
    if (tag < 0 || static_cast<size_t>(tag) >= m_cityArray.size())
        return;
    auto city = m_cityArray[static_cast<size_t>(tag)];
    if (auto delegate = m_delegate.lock())
        delegate->cityGroupCellDidSelectCity(city);
}

void QCPCityGroupCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // A cell made without make() has no parts to place.
    if (!m_titleLabel)
        return;
    double width = contentView()->bounds().width();
    // Before the content view has a width, the rows are laid out as if it were 375 points wide.
    if (width <= 0)
        width = 375;
    // The table's letter index lies over the right edge of the rows, so the refresh button keeps clear of it.
    m_refreshBtn->setFrame(ui::Rect(width - 100, 5, 76, 30));
    m_noDataLabel->setFrame(ui::Rect(36, 34, std::max(0.0, width - 46), 24));

    auto& measurer = ui::TextMeasurer::shared();
    double widest = std::max(100.0, width - 150);
    for (size_t i = 0; i < m_arrayCityButtons.size(); ++i) {
        auto& button = m_arrayCityButtons[i];
        // Row i starts below the 40-point title line, so row 2 starts at 40 + 86 = 126.
        double y = TitleHeight + ProjectRowHeight * static_cast<double>(i);
        double textWidth = measurer.measure(button->currentTitle(), ui::Font::systemFont(14), 0, 1).width;
        // The button is its title's width plus 30, held between 100 and the row width less 150
        // (never below 100). At width 375 the upper limit is 225, so a title measuring 52.3 gives
        // 83, which is raised to 100; the distance label then starts at x 120.
        double buttonWidth = std::clamp(std::ceil(textWidth) + 30, 100.0, widest);
        button->setFrame(ui::Rect(10, y, buttonWidth, 33));
        m_arrayCityLabels[i]->setFrame(ui::Rect(10 + buttonWidth + 10, y, 100, 33));
    }
}
