#pragma once

#include <map>
#include <optional>
#include <string>

// An order in Alipay's mobile secure-payment order format. Each field is written as key="value" in the
// order below; an absent field is left out and an empty one is written empty. Values are not escaped:
// the order text is what gets signed.
class Order {
public:
    std::optional<std::string> partner;
    std::optional<std::string> seller;
    std::optional<std::string> tradeNO;
    std::optional<std::string> productName;
    std::optional<std::string> productDescription;
    std::optional<std::string> amount;
    std::optional<std::string> notifyURL;
    std::optional<std::string> service;
    std::optional<std::string> paymentType;
    std::optional<std::string> inputCharset;
    std::optional<std::string> itBPay;
    std::optional<std::string> showUrl;
    std::optional<std::string> rsaDate;
    std::optional<std::string> appID;

    // Further fields, written after the fixed ones in key order. Nothing fills them yet.
    const std::map<std::string, std::string>& extraParams() const { return m_extraParams; }

    std::string description() const;

private:
    std::map<std::string, std::string> m_extraParams;
};
