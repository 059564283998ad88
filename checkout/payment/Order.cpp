/*
 * Writes an Alipay order as key="value" pieces joined by "&": first the fixed fields in the
 * table's order, then the extra parameters.
 */
#include "checkout/payment/Order.h"

#include <utility>

std::string Order::description() const
{
    const std::pair<const char*, const std::optional<std::string>*> fields[] = {
        { "partner", &partner },
        { "seller_id", &seller },
        { "out_trade_no", &tradeNO },
        { "subject", &productName },
        { "body", &productDescription },
        { "total_fee", &amount },
        { "notify_url", &notifyURL },
        { "service", &service },
        { "payment_type", &paymentType },
        { "_input_charset", &inputCharset },
        { "it_b_pay", &itBPay },
        { "show_url", &showUrl },
        { "sign_date", &rsaDate },
        { "app_id", &appID },
    };
    std::string text;
    auto append = [&text](const std::string& key, const std::string& value) {
        if (!text.empty())
            text += '&';
        text += key + "=\"" + value + '"';
    };
    for (auto& [key, value] : fields) {
        // An absent optional is skipped and an empty one is written as key="". With only partner
        // "p" and amount "1.00" set, the text is partner="p"&total_fee="1.00".
        if (*value)
            append(key, **value);
    }
    for (auto& [key, value] : m_extraParams)
        append(key, value);
    return text;
}
