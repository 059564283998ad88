/*
 * Builds the contact page: two rows of a caption and a value label, for the name and the phone,
 * plus a button that opens the people picker. Picking a phone number fills both labels once the
 * picker has closed. The confirm item hands the texts the labels show at that moment to the
 * delegate and pops the page. The values given before loading only seed the labels; the labels are
 * what gets reported.
 */
#include "checkout/order/ContactSelect.h"

#include "platform/media/PeoplePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kRowHeight { 50 };

// Returns only the value label, so the caller can set or read its text; the row and its caption
// are owned by the parent view.
std::shared_ptr<ui::Label> addRow(ui::View& parent, double top, const std::string& caption)
{
    auto row = ui::make<ui::View>(ui::Rect(0, top, parent.bounds().width(), kRowHeight));
    row->setBackgroundColor(ui::Color::whiteColor());
    auto title = ui::make<ui::Label>(ui::Rect(15, 0, 70, kRowHeight));
    title->setText(caption);
    title->setTextColor(ui::Color::rgb255(131, 131, 131));
    row->addSubview(title);
    auto value = ui::make<ui::Label>(ui::Rect(90, 0, parent.bounds().width() - 105, kRowHeight));
    value->setTextColor(ui::Color::rgb255(57, 57, 57));
    row->addSubview(value);
    parent.addSubview(row);
    return value;
}

}

void ContactSelect::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("联系人");
    setNavBarLeftItemAsBackArrow();
    setNavBarRightItemTitle("确认", "", "");
    m_name = addRow(*view(), 10, "姓名");
    // Starting the second row at 10 + 50 + 1 = 61 leaves a one-point gap below the first row.
    m_telno = addRow(*view(), 10 + kRowHeight + 1, "电话");
    m_name->setText(m_strName);
    m_telno->setText(m_strTelno);
    m_contactBtn = ui::Button::make();
    m_contactBtn->setTitle("从通讯录选择");
    m_contactBtn->setTitleColor(ui::Color::whiteColor());
    m_contactBtn->setBackgroundColor(ui::Color::rgb255(236, 68, 17));
    m_contactBtn->setCornerRadius(4);
    // The action captures the page weakly, because the page owns the button and a strong capture
    // would keep the two alive together.
    std::weak_ptr<ContactSelect> weak = std::static_pointer_cast<ContactSelect>(shared_from_this());
    m_contactBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->contactBtnClickHandler();
    });
    view()->addSubview(m_contactBtn);
}

void ContactSelect::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The button sits 20 points below the second row: 10 + 2 × 50 + 20 = 130.
    if (m_contactBtn)
        m_contactBtn->setFrame(ui::Rect(15, 10 + 2 * kRowHeight + 20, view()->bounds().width() - 30, 44));
}

void ContactSelect::contactBtnClickHandler()
{
    auto picker = std::make_shared<media::PeoplePickerController>();
    picker->setDelegate(std::static_pointer_cast<media::PeoplePickerControllerDelegate>(
        std::static_pointer_cast<ContactSelect>(shared_from_this())));
    // Presents from the navigation controller when there is one, otherwise from the page itself.
    auto* presenter = static_cast<ui::ViewController*>(navigationController());
    (presenter ? presenter : this)->presentViewController(picker, true);
}

void ContactSelect::didSelectPerson(
    media::PeoplePickerController& picker, const media::Contact& person, std::optional<size_t> phone)
{
    // A tap without a phone index, or with one outside the person's phone list, returns without
    // dismissing, so the picker stays open.
    if (!phone || *phone >= person.phones.size())
        return;
    // Last name comes before first name, with no space between them.
    auto name = person.lastName + person.firstName;
    auto number = person.phones[*phone];
    std::weak_ptr<ContactSelect> weak = std::static_pointer_cast<ContactSelect>(shared_from_this());
    picker.dismissViewController(true, [weak, name, number] {
        if (auto page = weak.lock()) {
            page->m_telno->setText(number);
            page->m_name->setText(name);
        }
    });
}

void ContactSelect::didCancel(media::PeoplePickerController& picker) { picker.dismissViewController(true); }

void ContactSelect::navBarRightItemClick()
{
    // If the delegate is already gone, nothing is reported, but the page still pops.
    if (auto delegate = m_delegate.lock())
        delegate->setSelectedContactName(m_name->text(), m_telno->text());
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
