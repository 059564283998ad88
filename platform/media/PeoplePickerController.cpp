/*
 * Shows the shared address book as tappable rows under a bar with a title and cancel button, and
 * passes the chosen person and phone to the delegate. One static list serves every picker:
 * setContacts replaces it while loadView and pick read it, so rows built before a replacement hold
 * indices into the new list. Picks and cancels go through the delegate while it is still alive,
 * else the picker dismisses itself.
 */
#include "platform/media/PeoplePickerController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace media {

namespace {

constexpr double kBarHeight { 64 };
constexpr double kRowHeight { 50 };

std::vector<Contact>& addressBook()
{
    // Function-local, so it is made on first use; it starts empty.
    static std::vector<Contact> contacts;
    return contacts;
}

}

void PeoplePickerControllerDelegate::didSelectPerson(PeoplePickerController& picker, const Contact&, std::optional<size_t>)
{
    picker.dismissViewController(true);
}

void PeoplePickerControllerDelegate::didCancel(PeoplePickerController& picker) { picker.dismissViewController(true); }

void PeoplePickerController::setContacts(std::vector<Contact> contacts) { addressBook() = std::move(contacts); }

const std::vector<Contact>& PeoplePickerController::contacts() { return addressBook(); }

void PeoplePickerController::pick(size_t person, std::optional<size_t> phone)
{
    auto& book = addressBook();
    // An index past the list or past that person's phones is ignored; no phone index is allowed
    // whether or not the person has phones.
    if (person >= book.size() || (phone && *phone >= book[person].phones.size()))
        return;
    // Copied and held for the call: the delegate usually dismisses the picker, which may drop the last owner.
    auto chosen = book[person];
    auto self = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->didSelectPerson(*this, chosen, phone);
    else
        dismissViewController(true);
}

void PeoplePickerController::cancel()
{
    auto self = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->didCancel(*this);
    else
        dismissViewController(true);
}

void PeoplePickerController::loadView()
{
    auto size = ui::Window::screenSize();
    auto root = ui::make<ui::View>(ui::Rect(0, 0, size.width, size.height));
    root->setBackgroundColor(ui::Color::whiteColor());
    auto bar = ui::make<ui::View>(ui::Rect(0, 0, size.width, kBarHeight));
    bar->setBackgroundColor(ui::Color::white(0.97));
    auto title = ui::make<ui::Label>(ui::Rect(80, 20, size.width - 160, 44));
    title->setText("通讯录");
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);
    std::weak_ptr<PeoplePickerController> weak = std::static_pointer_cast<PeoplePickerController>(shared_from_this());
    auto cancelButton = ui::Button::make(ui::Rect(size.width - 70, 20, 60, 44));
    cancelButton->setTitle("取消");
    cancelButton->setTitleColor(ui::Color::tint());
    cancelButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto picker = weak.lock())
            picker->cancel();
    });
    bar->addSubview(cancelButton);
    root->addSubview(bar);

    auto scroll = ui::make<ui::ScrollView>(ui::Rect(0, kBarHeight, size.width, size.height - kBarHeight));
    double y { 0 };
    // Each row is a 50-point button stacked at the running y, with a 0.5-point separator inset 15
    // points along its bottom edge; the tap carries the person and phone index.
    auto addRow = [&](const std::string& text, size_t person, std::optional<size_t> phone) {
        auto row = ui::Button::make(ui::Rect(0, y, size.width, kRowHeight));
        auto label = ui::make<ui::Label>(ui::Rect(15, 0, size.width - 30, kRowHeight));
        label->setText(text);
        label->setTextColor(ui::Color::rgb255(57, 57, 57));
        row->addSubview(label);
        row->addAction(ui::ControlEvent::TouchUpInside, [weak, person, phone](ui::Control&) {
            if (auto picker = weak.lock())
                picker->pick(person, phone);
        });
        scroll->addSubview(row);
        auto line = ui::make<ui::View>(ui::Rect(15, y + kRowHeight - 0.5, size.width - 15, 0.5));
        line->setBackgroundColor(ui::Color::rgb255(220, 220, 220));
        scroll->addSubview(line);
        y += kRowHeight;
    };
    auto& book = addressBook();
    for (size_t person = 0; person < book.size(); ++person) {
        // Last name then first name, joined with no space.
        auto name = book[person].lastName + book[person].firstName;
        // A person without phones still gets one row, picked with no phone index; otherwise there
        // is one row for each phone, so two phones give two rows for the same person.
        if (book[person].phones.empty())
            addRow(name, person, std::nullopt);
        for (size_t phone = 0; phone < book[person].phones.size(); ++phone)
            addRow(name + "  " + book[person].phones[phone], person, phone);
    }
    // The empty-book label is the only content, and the content height then stays 0.
    if (book.empty()) {
        auto empty = ui::make<ui::Label>(ui::Rect(0, 40, size.width, 30));
        empty->setText("没有联系人");
        empty->setTextAlignment(ui::TextAlignment::Center);
        empty->setTextColor(ui::Color::rgb255(150, 150, 150));
        scroll->addSubview(empty);
    }
    // Three people with 2, 0 and 1 phones, for instance, make four rows, 200 points tall.
    scroll->setContentSize({ size.width, y });
    root->addSubview(scroll);
    setView(root);
}

}
