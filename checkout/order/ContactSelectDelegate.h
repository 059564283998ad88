#pragma once

#include <string>

// Told of the contact confirmed on the contact page.
class ContactSelectDelegate {
public:
    virtual ~ContactSelectDelegate() = default;
    virtual void setSelectedContactName(const std::string& name, const std::string& telno) = 0;
};
