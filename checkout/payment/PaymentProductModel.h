#pragma once

#include <string>

// A product to pay for, as some openers hand it to the pay-method page.
class PaymentProductModel {
public:
    std::string productName;
    std::string productDesc;
    std::string productPrice; // yuan
};
