#pragma once

#include "platform/media/Contact.h"

#include <cstddef>
#include <optional>

namespace media {

class PeoplePickerController;

// The receiver of the people picker's answer. Without an override of its own each call dismisses the picker.
class PeoplePickerControllerDelegate {
public:
    virtual ~PeoplePickerControllerDelegate() = default;
    // The person tapped, and which of their phone numbers (none when the tap was on something else).
    virtual void didSelectPerson(PeoplePickerController& picker, const Contact& person, std::optional<size_t> phone);
    virtual void didCancel(PeoplePickerController& picker);
};

}
