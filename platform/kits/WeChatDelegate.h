#pragma once

#include <string>

namespace kits {

// What WeChat answers when it returns to the app: a payment's result or a sign-in's authorisation code.
struct WeChatResponse {
    enum class Kind { Pay, Auth };
    enum Code { Success = 0, Common = -1, UserCancel = -2 };

    Kind kind { Kind::Pay };
    int errCode { Common };
    std::string errStr;
    std::string returnKey; // Pay
    std::string code; // Auth: the authorisation code on success
    std::string state; // Auth: the state the request carried
};

// The receiver of WeChat's answers; the app's delegate passes itself when it hands over a URL.
class WeChatDelegate {
public:
    virtual ~WeChatDelegate() = default;
    virtual void onResp(const WeChatResponse&) { }
};

}
