#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kits {

// The phone's hand-over of a URL from another app back to this one, as when WeChat or Alipay returns
// after a payment or a sign-in. The app sets the handler to its delegate's URL routing at launch; the
// simulated WeChat and Alipay apps return through it. Used on the main thread only.
class AppSwitch {
public:
    using Handler = std::function<bool(const std::string& url, const std::string& sourceApplication)>;

    struct HandOver {
        std::string url;
        std::string sourceApplication;
        bool operator==(const HandOver&) const = default;
    };

    static AppSwitch& shared();

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    bool hasHandler() const { return static_cast<bool>(m_handler); }

    // Records the hand-over and gives it to the handler; false when there is none or it refused the URL.
    bool open(const std::string& url, const std::string& sourceApplication);

    const std::vector<HandOver>& handOvers() const { return m_handOvers; }

    // No handler, nothing recorded; for tests.
    void reset();

private:
    AppSwitch() = default;

    Handler m_handler;
    std::vector<HandOver> m_handOvers;
};

}
