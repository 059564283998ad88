// Reads any bytes as a notice of a paid WeChat trade sent to the stand-in operator's notify address.
#include "server/Books.h"
#include "server/StandInServer.h"
#include "server/WeChatPayService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    // The root's children, each once: reading the same bytes again gives the same fields.
    auto fields = operatorstub::WeChatPayService::fieldsOf(body);
    if (fields != operatorstub::WeChatPayService::fieldsOf(body))
        std::abort();
    // With a merchant but no payment in any ledger, no notice is ever taken, however it is signed.
    static operatorstub::WeChatPayService weChatPay("/nonexistent");
    static bool merchant = (weChatPay.addMerchant("wxapp", "1900000109", "k0k1k2k3k4k5k6k7k8k9kakbkckdkekf"), true);
    (void)merchant;
    operatorstub::Books books(weChatPay);
    operatorstub::RecordedRequest request;
    request.method = "POST";
    request.body = body;
    auto answer = operatorstub::WeChatPayService::fieldsOf(books.weChatNotice(request).body);
    if (!answer || (*answer)["return_code"] != "FAIL" || (*answer)["return_msg"].empty())
        std::abort();
    return 0;
}
