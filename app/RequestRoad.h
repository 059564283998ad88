#pragma once

#include "app/ProgressOverlay.h"
#include "app/Record.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Why a request produced no result for its success callback.
struct RequestError {
    // Unreadable: the reply came but is not UTF-8 text, is empty, nests past foundation::TextBounds::maxNesting,
    // or, asked for records or the root's text, is not an XML document the readers read (not XML, unfinished, or
    // declaring a document type).
    enum class Kind { CannotConnect, TimedOut, BadStatus, BadContentType, Other, Unreadable };
    Kind kind { Kind::Other };
    long status { 0 }; // the reply's status, when there was a reply
    std::string message;
};

// The road from a screen to the operator's servers: the request operations and XML readers that every
// screen calls on itself. Callbacks run later, on the main run loop; the screen is kept alive (through
// lifeline()) until they have run. Nothing is queued, retried or cancelled.
class RequestRoad {
public:
    using ArraySuccess = std::function<void(RecordList)>;
    using StringSuccess = std::function<void(std::optional<std::string>)>;
    using Failure = std::function<void(const RequestError&)>;
    using Verb = std::optional<std::string>;

    virtual ~RequestRoad() = default;

    // Records of every element named xmlParentNode. GET only when method is exactly "GET".
    void getArrayFromServer(const std::string& module, const std::string& path, const Verb& method,
        const Parameters& parameters, const std::string& xmlParentNode, ArraySuccess success, Failure failure);
    // The same, always POST.
    void getArrayFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
        const std::string& xmlParentNode, ArraySuccess success, Failure failure);

    // The text of the reply's root element ("1" for done, as a rule).
    void getStringFromServer(const std::string& module, const std::string& path, const Verb& method,
        const Parameters& parameters, StringSuccess success, Failure failure);
    void getStringFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
        StringSuccess success, Failure failure);

    // The whole reply as text, unparsed.
    void getOrignStringFromServer(const std::string& module, const std::string& path, const Verb& method,
        const Parameters& parameters, StringSuccess success, Failure failure);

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
        HideOrder hideOrder, Read read, Failure failure);
    static Read recordsOf(const std::string& xmlParentNode, ArraySuccess success);

    std::shared_ptr<ProgressOverlay> m_hud { std::make_shared<ProgressOverlay>() };
    bool m_hudHidden { false };
    std::chrono::milliseconds m_timeout { std::chrono::seconds(20) };
};
