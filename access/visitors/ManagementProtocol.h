#pragma once

#include <string>

// Hears the purpose of a visit chosen on the purpose page.
class ManagementProtocol {
public:
    virtual ~ManagementProtocol() = default;
    virtual void parameters(const std::string& purpose) = 0;
};
