#include "app/RequestFailure.h"

#include "app/Common.h"
#include "platform/foundation/Log.h"

#include <stdexcept>

namespace {
long toldFailures = 0;
long quietFailures = 0;
}

bool RequestError::networkFailed() const
{
    return kind == Kind::CannotConnect || kind == Kind::TimedOut || kind == Kind::Other;
}

std::string failureText(const RequestError& error, std::string_view networkText)
{
    return error.networkFailed() ? std::string(networkText) : std::string(kServiceFailureText);
}

RequestFailure RequestFailure::toast(Handler then)
{
    return RequestFailure(Way::Toast, kNoNetworkText, std::move(then));
}

RequestFailure RequestFailure::toast(std::string networkText, Handler then)
{
    return RequestFailure(Way::Toast, std::move(networkText), std::move(then));
}

RequestFailure RequestFailure::said(Handler handler)
{
    if (!handler)
        throw std::invalid_argument("a failure said by the page needs the page's handler");
    return RequestFailure(Way::Said, {}, std::move(handler));
}

RequestFailure RequestFailure::quiet(std::string why, Handler then)
{
    if (why.empty())
        throw std::invalid_argument("a quiet failure names why no one is told");
    return RequestFailure(Way::Quiet, std::move(why), std::move(then));
}

void RequestFailure::operator()(const RequestError& error) const
{
    switch (m_way) {
    case Way::Toast:
        ++toldFailures;
        Common::showBottomToast(failureText(error, m_text));
        break;
    case Way::Said:
        ++toldFailures;
        break;
    case Way::Quiet:
        ++quietFailures;
        foundation::Log::info("a failure no one waits on (" + m_text + "): " + error.message);
        break;
    }
    if (m_handler)
        m_handler(error);
}

long RequestFailure::toldCount()
{
    return toldFailures;
}

long RequestFailure::quietCount()
{
    return quietFailures;
}
