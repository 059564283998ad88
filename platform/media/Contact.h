#pragma once

#include <string>
#include <vector>

namespace media {

// One person of the phone's address book: the name parts as stored (either may be empty) and the phone
// numbers in their order.
struct Contact {
    std::string lastName;
    std::string firstName;
    std::vector<std::string> phones;
};

}
