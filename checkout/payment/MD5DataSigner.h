#pragma once

#include "checkout/payment/DataSigner.h"

// The MD5 member of the signer family, which Alipay's mobile orders do not use: it signs every text as "".
class MD5DataSigner : public DataSigner {
public:
    std::string algorithmName() const override { return "MD5"; }
    std::optional<std::string> signString(const std::string&) override { return std::string(); }
};
