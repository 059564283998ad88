#pragma once

#include "platform/media/Contact.h"
#include "platform/media/PeoplePickerControllerDelegate.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

namespace media {

// The system's people picker over the phone's address book. The address book is what a test or the demo
// put there with setContacts (empty at start). Each person shows one row per phone number and, without any,
// one row for the name; a tap on a row, or a test's pick(), hands the person to the delegate.
class PeoplePickerController : public ui::ViewController {
public:
    std::string className() const override { return "PeoplePickerController"; }

    static void setContacts(std::vector<Contact> contacts);
    static const std::vector<Contact>& contacts();

    void setDelegate(std::weak_ptr<PeoplePickerControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The person at that place in the address book and one of their numbers (none: the name itself);
    // a place or number past the end is ignored.
    void pick(size_t person, std::optional<size_t> phone);
    void cancel();
    // The back keys cancel as the picker's 取消 does, telling the delegate.
    bool goBackByKey() override
    {
        cancel();
        return true;
    }

    void loadView() override;

private:
    std::weak_ptr<PeoplePickerControllerDelegate> m_delegate;
};

}
