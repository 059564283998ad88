/*
 * Runs the house picker overlay: a dimmed full-screen button holds the picker and a bar with "关闭"
 * and "完成". makePicker builds these views once, and it must run before showPickerView, which uses
 * them without checking. Each showing or closing bumps m_pickerSession, so replies requested for
 * an earlier picker are ignored. "完成" copies the current choices into a field and into m_shown.
 * Every other way out restores the choices from m_shown. The data source reads the building and
 * unit lists or the floor and room lists depending on the picker's tag, and didSelectRow stores
 * the chosen record and then asks for the next step's children.
 */
#include "account/addresses/NewAddRoleInfoViewController.h"

#include "account/AccountForm.h"
#include "app/Common.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kBarButtonWidth = 70;
constexpr double kRowFontSize = 18;
constexpr double kSmallestRowFontSize = 10;
constexpr double kRowInset = 8;

const char* const kAll = "全部";

// Gives the text shown for a record: its "address" value, or "全部" when there is no record, no such
// key, or an empty value. A default Record {}, which is what a failed or empty step leaves behind,
// therefore shows "全部".
std::string addressOf(const NewAddRoleInfoViewController::Choice& choice)
{
    if (!choice)
        return kAll;
    auto found = choice->find("address");
    return found == choice->end() || found->second.empty() ? kAll : found->second;
}

}

void NewAddRoleInfoViewController::makePicker()
{
    // The views are built only once; later calls keep the existing picker and its lists.
    if (m_pickerView)
        return;
    // The actions hold only a weak reference, so once the page is gone a tap does nothing.
    std::weak_ptr<NewAddRoleInfoViewController> weak = self();
    auto bounds = view()->bounds();

    m_pickerViewBackButton = ui::Button::make(bounds);
    m_pickerViewBackButton->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.2));
    // A tap on the dimmed area slides the picker away and keeps the fields' choices, the same as
    // "关闭".
    m_pickerViewBackButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->pickerViewBackButtonClicked();
    });
    m_pickerViewBackButton->setCancelAction([weak] {
        if (auto page = weak.lock())
            page->closeButtonClick();
    });

    // The picker starts just below the bottom edge; showPickerView sets this starting frame again
    // each time it runs.
    m_pickerView = ui::make<ui::PickerView>(ui::Rect(0, bounds.height(), bounds.width(), PickerHeight));
    m_pickerView->setBackgroundColor(ui::Color::whiteColor());
    m_pickerView->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self()));
    m_pickerView->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self()));
    m_pickerViewBackButton->addSubview(m_pickerView);

    m_closeAndFinishButtonView = ui::make<ui::View>(ui::Rect(0, 0, bounds.width(), BarHeight));
    m_closeAndFinishButtonView->setBackgroundColor(ui::Color::clear());
    // Both bar buttons are made at x 0; showPickerView moves "完成" to the right edge each time it
    // runs.
    auto makeBarButton = [&](const std::string& title, void (NewAddRoleInfoViewController::*action)()) {
        auto button = ui::Button::make(ui::Rect(0, 0, kBarButtonWidth, BarHeight));
        button->setTitle(title, ui::Normal);
        button->setTitleColor(AccountForm::orange(), ui::Normal);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                (page.get()->*action)();
        });
        m_closeAndFinishButtonView->addSubview(button);
        return button;
    };
    m_closeButton = makeBarButton("关闭", &NewAddRoleInfoViewController::closeButtonClick);
    m_finishButton = makeBarButton("完成", &NewAddRoleInfoViewController::finishButtonClick);
    m_pickerViewBackButton->addSubview(m_closeAndFinishButtonView);
}

bool NewAddRoleInfoViewController::isPickerShowing() const
{
    // Showing means the overlay is in a view hierarchy. Before makePicker runs, the null overlay
    // counts as not showing.
    return m_pickerViewBackButton && m_pickerViewBackButton->superview();
}

void NewAddRoleInfoViewController::showPickerView()
{
    // Replies asked for by an earlier picker no longer count.
    ++m_pickerSession;
    auto bounds = view()->bounds();
    m_pickerViewBackButton->setFrame(bounds);
    m_pickerView->setFrame(ui::Rect(0, bounds.height(), bounds.width(), PickerHeight));
    // The bar stands at once where the picker's top will be; only the picker slides.
    m_closeAndFinishButtonView->setFrame(ui::Rect(0, bounds.height() - PickerHeight, bounds.width(), BarHeight));
    m_finishButton->setFrame(ui::Rect(bounds.width() - kBarButtonWidth, 0, kBarButtonWidth, BarHeight));
    view()->addSubview(m_pickerViewBackButton);
    // The reload happens before the slide, so the rows come from the current lists. For example,
    // with a view 800 high, the picker moves from y 800 to 584, and the bar starts at 584.
    m_pickerView->reloadAllComponents();
    auto picker = m_pickerView;
    ui::View::animate(SlideSeconds,
        [&] { picker->setFrame(ui::Rect(0, bounds.height() - PickerHeight, bounds.width(), PickerHeight)); });
}

void NewAddRoleInfoViewController::removePickerOverlay()
{
    // The session bump makes isCurrent reject any reply still on its way for this picker.
    ++m_pickerSession;
    if (m_pickerViewBackButton)
        m_pickerViewBackButton->removeFromSuperview();
}

void NewAddRoleInfoViewController::restoreShownChoices()
{
    m_selectBuildDic = m_shown.build;
    m_selectUnitDic = m_shown.unit;
    m_selectFloorDic = m_shown.floor;
    m_selectRoomDic = m_shown.room;
}

void NewAddRoleInfoViewController::setPickerLists(ItemList first, ItemList second)
{
    // Which pair of lists gets written depends on m_buildAndfloorBool, not on the picker's tag.
    if (m_buildAndfloorBool) {
        m_buildList = std::move(first);
        m_unitList = std::move(second);
    } else {
        m_floorList = std::move(first);
        m_roomList = std::move(second);
    }
    if (m_pickerView)
        m_pickerView->reloadAllComponents();
}

// Closing.

void NewAddRoleInfoViewController::finishButtonClick()
{
    if (m_buildAndfloorBool) {
        // If the building has no address and the unit's address is "2", the field reads "全部-2".
        m_buildUnitField->setText(addressOf(m_selectBuildDic) + "-" + addressOf(m_selectUnitDic));
        // Floor and room were chosen under one building and unit; under another they name another house.
        bool sameParents = m_shown.build == m_selectBuildDic && m_shown.unit == m_selectUnitDic;
        m_shown.build = m_selectBuildDic;
        m_shown.unit = m_selectUnitDic;
        if (!sameParents) {
            m_shown.floor.reset();
            m_shown.room.reset();
            m_floorRoomField->setText("");
        }
    } else {
        m_floorRoomField->setText(addressOf(m_selectFloorDic) + "-" + addressOf(m_selectRoomDic));
        m_shown.floor = m_selectFloorDic;
        m_shown.room = m_selectRoomDic;
    }
    // This makes the current choices match m_shown. After a change of building or unit, that also
    // clears the current floor and room.
    restoreShownChoices();
    removePickerOverlay();
}

void NewAddRoleInfoViewController::closeButtonClick()
{
    restoreShownChoices();
    removePickerOverlay();
}

void NewAddRoleInfoViewController::pickerViewBackButtonClicked()
{
    restoreShownChoices();
    // The replies of this picker stop counting now, not when it has slid away.
    ++m_pickerSession;
    // The copies keep both views alive until the completion block removes the overlay. Until then
    // isPickerShowing stays true, which is why the session is bumped before the slide.
    auto overlay = m_pickerViewBackButton;
    auto picker = m_pickerView;
    auto bounds = view()->bounds();
    ui::View::animate(
        SlideSeconds, [&] { picker->setFrame(ui::Rect(0, bounds.height(), bounds.width(), PickerHeight)); },
        [overlay](bool) { overlay->removeFromSuperview(); });
}

void NewAddRoleInfoViewController::showUnsupportedAlert()
{
    // Closes the picker and keeps the fields' choices before telling the resident that their
    // community is not supported; the alert has no delegate.
    restoreShownChoices();
    removePickerOverlay();
    auto alert = std::make_shared<ui::AlertView>(
        "提示", "您所在的社区暂不支持该功能！", std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string>());
    alert->show();
}

// Picker data.

int NewAddRoleInfoViewController::numberOfRowsInComponent(ui::PickerView& picker, int component)
{
    const auto& list = picker.tag() == 0 ? (component == 0 ? m_buildList : m_unitList)
                                         : (component == 0 ? m_floorList : m_roomList);
    // An unloaded or empty list still gives one row, which viewForRow labels "全部".
    return list && !list->empty() ? static_cast<int>(list->size()) : 1;
}

std::shared_ptr<ui::View> NewAddRoleInfoViewController::viewForRow(
    ui::PickerView& picker, int row, int component, std::shared_ptr<ui::View> reusing)
{
    const auto& list = picker.tag() == 0 ? (component == 0 ? m_buildList : m_unitList)
                                         : (component == 0 ? m_floorList : m_roomList);
    Choice item;
    // A row outside the list leaves item empty, so that row shows "全部".
    if (list && row >= 0 && static_cast<size_t>(row) < list->size())
        item = (*list)[static_cast<size_t>(row)];
    auto text = addressOf(item);

    auto label = std::dynamic_pointer_cast<ui::Label>(reusing);
    if (!label) {
        label = ui::make<ui::Label>();
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setBackgroundColor(ui::Color::clear());
    }
    label->setText(text);
    // One line that shrinks to fit its column, as far as it stays readable.
    double room = std::max(1.0, picker.rectForComponent(component).width() - kRowInset);
    auto font = ui::Font::systemFont(kRowFontSize);
    double needed = Common::labelDemandWidthWithText(
        text, font, ui::Size { std::numeric_limits<double>::max(), picker.rowHeightForComponent(component) });
    if (needed > room)
        font = ui::Font::systemFont(std::max(kSmallestRowFontSize, kRowFontSize * room / needed));
    label->setFont(font);
    return label;
}

void NewAddRoleInfoViewController::didSelectRow(ui::PickerView& picker, int row, int component)
{
    auto itemAt = [row](const ItemList& list) {
        // A row outside the list gives an empty Record, which has no ids, so the next step sends
        // no request and applies an empty list.
        if (!list || row < 0 || static_cast<size_t>(row) >= list->size())
            return Record {};
        return (*list)[static_cast<size_t>(row)];
    };
    if (picker.tag() == 0) {
        if (component == 0) {
            m_selectBuildDic = itemAt(m_buildList);
            // A new building fetches its units, which first clears the unit choice. Choosing a
            // unit fetches nothing.
            getUnitData();
        } else {
            m_selectUnitDic = itemAt(m_unitList);
        }
    } else {
        if (component == 0) {
            m_selectFloorDic = itemAt(m_floorList);
            // A new floor fetches its rooms, which first clears the room choice.
            getRoomData();
        } else {
            m_selectRoomDic = itemAt(m_roomList);
        }
    }
}
