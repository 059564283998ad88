/*
 * Builds the viewing-time page: three tappable rows for the date, the start and the end, plus a
 * confirm button. Each row is a button, and addRow returns its right-hand value label. The date
 * row pushes the weekday picker, which hands its text back through selHouseLookTimeDate. The two
 * hour rows share one action sheet, told apart by its tag, which writes the label and m_startHour
 * or m_endHour. clickOk checks the hours, hands composedText to the delegate and pops the page.
 */
#include "neighbourhood/houses/viewingtimes/HousesLookTimeViewController.h"

#include "app/Common.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <cstdio>
#include <vector>

namespace {

constexpr double kRowHeight { 48 };
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
const ui::Color kGrey = ui::Color::rgb255(140, 140, 140);

}

std::shared_ptr<HousesLookTimeViewController> HousesLookTimeViewController::self()
{
    return std::static_pointer_cast<HousesLookTimeViewController>(shared_from_this());
}

void HousesLookTimeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我来定看房时间");
    setNavBarLeftItemAsBackArrow();
    m_dateLabel = addRow(10, "看房日期", &HousesLookTimeViewController::clickDateSelect);
    // Rows are stacked 48 apart from y 10. The start and end values show their prompts in grey
    // until an hour is chosen.
    m_timeStartLabel = addRow(10 + kRowHeight, "开始时间", &HousesLookTimeViewController::clickStartTimeSel);
    m_timeStartLabel->setText(StartPrompt);
    m_timeStartLabel->setTextColor(kGrey);
    m_timeEndLabel = addRow(10 + 2 * kRowHeight, "结束时间", &HousesLookTimeViewController::clickEndTimeSel);
    m_timeEndLabel->setText(EndPrompt);
    m_timeEndLabel->setTextColor(kGrey);

    auto width = view()->bounds().width();
    // The button sits 20 below the third row: 30 + 3 × 48 = 174.
    m_okButton = ui::Button::make(ui::Rect(15, 30 + 3 * kRowHeight, width - 30, 42));
    m_okButton->setTitle("确定", ui::Normal);
    m_okButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_okButton->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    m_okButton->setCornerRadius(4);
    // The button keeps the closure, and the page keeps the button, so the page is held weakly.
    std::weak_ptr<HousesLookTimeViewController> weak = self();
    m_okButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickOk();
    });
    view()->insertSubview(m_okButton, 0);
}

std::shared_ptr<ui::Label> HousesLookTimeViewController::addRow(
    double top, const std::string& caption, void (HousesLookTimeViewController::*action)())
{
    auto width = view()->bounds().width();
    auto row = ui::Button::make(ui::Rect(0, top, width, kRowHeight - 1));
    row->setBackgroundColor(ui::Color::whiteColor());
    auto title = ui::make<ui::Label>(ui::Rect(15, 0, 90, kRowHeight - 1));
    title->setText(caption);
    title->setFont(ui::Font::systemFont(15));
    title->setTextColor(kText);
    row->addSubview(title);
    auto value = ui::make<ui::Label>(ui::Rect(105, 0, width - 140, kRowHeight - 1));
    value->setFont(ui::Font::systemFont(15));
    value->setTextColor(kText);
    value->setTextAlignment(ui::TextAlignment::Right);
    row->addSubview(value);
    auto arrow = ui::make<ui::Label>(ui::Rect(width - 28, 0, 20, kRowHeight - 1));
    arrow->setText("›");
    arrow->setFont(ui::Font::systemFont(20));
    arrow->setTextColor(kGrey);
    row->addSubview(arrow);
    std::weak_ptr<HousesLookTimeViewController> weak = self();
    // The member pointer passed in is called on the page, if it still exists, when the row is
    // tapped.
    row->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
        if (auto page = weak.lock())
            ((*page).*action)();
    });
    view()->insertSubview(row, 0);
    return value;
}

void HousesLookTimeViewController::clickDateSelect()
{
    auto picker = std::make_shared<HouseLookTimeDateViewController>();
    picker->setDelegate(std::static_pointer_cast<HouseLookTimeDateDelegate>(self()));
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void HousesLookTimeViewController::selHouseLookTimeDate(const std::string& text) { m_dateLabel->setText(text); }

std::string HousesLookTimeViewController::hourText(int index)
{
    char text[16];
    // Entry i shows hour i + 1, padded to two places: index 0 gives " 1:00" and index 23 gives
    // "24:00".
    std::snprintf(text, sizeof text, "%2d:00", index + 1);
    return text;
}

void HousesLookTimeViewController::showHours(int tag)
{
    std::vector<std::string> hours;
    for (int index = 0; index < 24; ++index)
        hours.push_back(hourText(index));
    // No delegate is given; the choice arrives through onClick.
    auto sheet = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate> {}, "取消", "", hours);
    sheet->setTag(tag);
    std::weak_ptr<HousesLookTimeViewController> weak = self();
    std::weak_ptr<ui::ActionSheet> weakSheet = sheet;
    sheet->onClick = [weak, weakSheet, tag](int index) {
        auto page = weak.lock();
        auto shown = weakSheet.lock();
        // Cancel does nothing, and so does a page or sheet that is already gone.
        if (!page || !shown || index == shown->cancelButtonIndex())
            return;
        // Subtracting the first other button's index turns the tapped button into an hour index
        // from 0 to 23.
        auto hour = index - shown->firstOtherButtonIndex();
        if (hour < 0 || hour >= 24)
            return;
        auto& label = tag == StartSheetTag ? page->m_timeStartLabel : page->m_timeEndLabel;
        (tag == StartSheetTag ? page->m_startHour : page->m_endHour) = hour;
        label->setText(hourText(hour));
        label->setTextColor(kText);
    };
    sheet->showInView(view());
}

void HousesLookTimeViewController::clickStartTimeSel() { showHours(StartSheetTag); }

void HousesLookTimeViewController::clickEndTimeSel() { showHours(EndSheetTag); }

std::string HousesLookTimeViewController::composedText() const
{
    // Example: date "星期一 ", start index 8 (" 9:00") and end index 10 ("11:00") give "星期一
    // 9:00-11:00". An end without a start still gets the dash.
    std::string text = m_dateLabel->text();
    auto& start = m_timeStartLabel->text();
    if (!start.empty() && start != StartPrompt)
        text += " " + start;
    auto& end = m_timeEndLabel->text();
    if (!end.empty() && end != EndPrompt)
        text += "-" + end;
    return text;
}

void HousesLookTimeViewController::clickOk()
{
    // The prompts count as no choice.
    if (composedText().empty())
        return;
    // A viewing time must end after it starts; the page stays for the resident to choose again.
    if (m_startHour && m_endHour && *m_endHour <= *m_startHour) {
        Common::showBottomToast(EndNotAfterStart);
        return;
    }
    // If the delegate is gone, nothing is handed back, but the page still closes.
    if (auto delegate = m_delegate.lock())
        delegate->selHousesLookTime(composedText());
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
