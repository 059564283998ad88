#pragma once

#include "app/AppConfig.h"
#include "app/ProgressOverlay.h"
#include "app/Record.h"
#include "app/RequestFailure.h"
#include "platform/net/Http.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// The road from a screen to the operator's servers: the request operations and XML readers that every
// screen calls on itself. Callbacks run later, on the main run loop; the screen is kept alive (through
// lifeline()) until they have run. Nothing is queued, retried or cancelled.
class RequestRoad {
public:
    using ArraySuccess = std::function<void(RecordList)>;
    using StringSuccess = std::function<void(std::optional<std::string>)>;
    // What a failure says to the resident: RequestFailure::toast, ::said or ::quiet, chosen by the caller.
    using Failure = RequestFailure;
    using Verb = std::optional<std::string>;
    // A submission's idempotency key, sent in the "Idempotency-Key" header beside the operation's own form: every
    // send of one submission names the same key, and the operator answers a repeat with what the first made. An
    // operator that does not know the header ignores it.
    struct SubmissionKey {
        std::string key;
    };
    static constexpr const char* kSubmissionKeyHeader = "Idempotency-Key";

    virtual ~RequestRoad() = default;

    // Records of every element named xmlParentNode. GET only when method is exactly "GET".
    void getArrayFromServer(const std::string& module, const std::string& path, const Verb& method,
        const Parameters& parameters, const std::string& xmlParentNode, ArraySuccess success, Failure failure);
    // The same, always POST.
    void getArrayFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
        const std::string& xmlParentNode, ArraySuccess success, Failure failure);

    // The same, POST, for a submission under its key.
    void getArrayFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
        const std::string& xmlParentNode, const SubmissionKey& key, ArraySuccess success, Failure failure);

    // The text of the reply's root element ("1" for done, as a rule).
    void getStringFromServer(const std::string& module, const std::string& path, const Verb& method,
        const Parameters& parameters, StringSuccess success, Failure failure);
    void getStringFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
        StringSuccess success, Failure failure);
    // The same, POST, for a submission under its key.
    void getStringFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
        const SubmissionKey& key, StringSuccess success, Failure failure);

    // The whole reply, read by the page's own reader: what it reads (a record, or a refusal in the operator's
    // words) goes to success; a reply it finds nothing in (nullopt) fails as an unreadable reply, never an empty
    // record. read is called with the reply's text and returns a std::optional.
    template<class Reader, class Success>
    void getOrignStringFromServer(const std::string& module, const std::string& path, const Verb& method,
        const Parameters& parameters, Reader read, Success success, Failure failure)
    {
        sendRead(
            operationURL(AppConfig::webAppBase(), module, path), method, parameters,
            [read = std::move(read), success = std::move(success)](std::string body) -> std::optional<Deliver> {
                auto record = read(static_cast<const std::string&>(body));
                if (!record)
                    return std::nullopt;
                return [success, record = std::move(*record)]() mutable { success(std::move(record)); };
            },
            std::move(failure));
    }

    // What a service of its own answers: text, read as every reply is (UTF-8, not empty, within the nesting
    // bound, an accepted content type), or bytes (a picture), of which only the status is looked at.
    enum class ReplyForm { Text, Bytes };

    // A request to a service past the operator's app server (the door, marketing and payment services, the file
    // server, a picture's address), sent as it was built, without the overlay: no reply, a status outside 200 to
    // 299, a text reply that does not read, or a reply the caller's reader finds nothing in (nullopt) goes to
    // failure; what the reader reads goes to success. keepAlive lives until the callbacks have run.
    template<class Reader, class Success>
    static void sendToService(net::HttpRequest request, ReplyForm form, Reader read, Success success, Failure failure,
        std::shared_ptr<void> keepAlive = {})
    {
        sendService(
            std::move(request), form,
            [read = std::move(read), success = std::move(success)](std::string body) -> std::optional<Deliver> {
                auto record = read(static_cast<const std::string&>(body));
                if (!record)
                    return std::nullopt;
                return [success, record = std::move(*record)]() mutable { success(std::move(record)); };
            },
            std::move(failure), std::move(keepAlive));
    }

    // Records from an SMS gateway: the first gateway when a module path is given, else the second.
    void getArrayFromSMSServer(const std::optional<std::string>& module, const std::string& path, const Verb& method,
        const Parameters& parameters, const std::string& xmlParentNode, ArraySuccess success, Failure failure);

    static RecordList getArrayFromXML(const std::optional<std::string>& text, const std::string& parentNode);
    static std::optional<std::string> getStringFromXML(const std::optional<std::string>& text);

    ProgressOverlay& HUD() { return *m_hud; }
    void setHUD(std::shared_ptr<ProgressOverlay> hud) { m_hud = std::move(hud); }
    bool hudHidden() const { return m_hudHidden; }
    void setHudHidden(bool hidden) { m_hudHidden = hidden; }

    std::chrono::milliseconds requestTimeout() const { return m_timeout; }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The address of an operation below a base, as the road builds it.
    static std::string operationURL(const std::string& base, const std::string& module, const std::string& operation);

protected:
    // What keeps the screen alive while its requests are under way (the screen's own shared pointer).
    virtual std::shared_ptr<void> lifeline() { return nullptr; }

private:
    enum class OverlayStyle { KeepText, LoadingToFront, LoadingSpinner };
    enum class HideOrder { BeforeCallback, AfterFailureCallback };
    // Reads an arrived reply into the call that hands its result to the screen; nothing when the reply does not
    // read in the form the request asked for.
    using Deliver = std::function<void()>;
    using Read = std::function<std::optional<Deliver>(std::string body)>;

    void send(const std::string& url, const Verb& method, const Parameters& parameters, OverlayStyle style,
        HideOrder hideOrder, Read read, Failure failure, const SubmissionKey* key = nullptr);
    static Read stringOf(StringSuccess success);
    // The page's own reader's road: the overlay as for the raw reply.
    void sendRead(const std::string& url, const Verb& method, const Parameters& parameters, Read read, Failure failure);
    static std::optional<RequestError> outcome(
        net::HttpResult& result, ReplyForm form, const Read& read, std::optional<Deliver>& deliver);
    static void sendService(
        net::HttpRequest request, ReplyForm form, Read read, Failure failure, std::shared_ptr<void> keepAlive);
    static Read recordsOf(const std::string& xmlParentNode, ArraySuccess success);

    std::shared_ptr<ProgressOverlay> m_hud { std::make_shared<ProgressOverlay>() };
    bool m_hudHidden { false };
    std::chrono::milliseconds m_timeout { std::chrono::seconds(20) };
};
