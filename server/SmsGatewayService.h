#pragma once

#include "server/OperatorServices.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// The SMS gateway, and the app server's operation that hands a sign-in code to it. Nothing is sent to a
// phone: each message the gateway takes is handed to the outbox (the operator's console), so that whoever runs
// the demo can read the code a resident would get, and kept among the last kKeptMessages for the tests.
//
// "sms/interface/sendmess.htm" and "sms2/sendmess.htm" (the first and the second gateway, POST "mobiles",
// "mobilecount", "content", with the gateway account in "username" and "userpwd") answer a "sendresult"
// element: "errorcode" "1" and "message" "发送成功" for a message taken, else another error code with the
// reason. "rest/goodsModuleInfo/saveMessageCartOrder" of the app server ("mobiles", "content", "type" "1")
// answers the text "1" when the message was taken, else "0". A message is taken for one mobile number (eleven
// digits, the first 1) with a text of 1 to 500 bytes.
class SmsGatewayService : public ServiceModule {
public:
    static constexpr const char* kGatewayPath = "sms/interface/sendmess.htm";
    static constexpr const char* kSecondGatewayPath = "sms2/sendmess.htm";
    static constexpr const char* kSignInCodePath = "kvtapp/rest/goodsModuleInfo/saveMessageCartOrder";
    // A demo that runs for days keeps only the newest messages.
    static constexpr size_t kKeptMessages { 100 };

    struct Message {
        std::string mobile, text;
    };
    using Outbox = std::function<void(const Message&)>;

    void install(StandInServer& server) override;

    // Where each message taken goes from now on (none: it is only kept).
    void setOutbox(Outbox outbox);
    // The messages kept, oldest first.
    std::vector<Message> sent() const;
    // The line the operator writes for a message: control characters of the text are replaced, so that a
    // message cannot forge lines of the log.
    static std::string logLine(const Message& message);
    // An eleven-digit mainland mobile number, the only kind of number the gateway sends to.
    static bool isMobile(const std::string& text);

    Reply gateway(const RecordedRequest& request);
    Reply signInCode(const RecordedRequest& request);

private:
    // Keeps the message and hands it to the outbox; false when it is not one the gateway takes.
    bool take(const std::string& mobile, const std::string& text);

    mutable std::mutex m_mutex;
    std::deque<Message> m_sent;
    Outbox m_outbox;
};

}
