/*
 * Simulates the WeChat share and sign-in kit. It records its actions in m_calls and answers
 * completions only later, on the main run loop. A sign-in runs from authorize, through the
 * AppSwitch or directly, to handleOpenURL and then finish. authorize issues a fresh state and, for
 * a success, a fresh code bound to an account. handleOpenURL accepts a return only when its state
 * matches, and finish clears the waiting request before posting the answer. m_generation tags
 * every posted task, and reset bumps it so that tasks posted earlier do nothing.
 */
#include "platform/kits/SocialKit.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/AppSwitch.h"
#include "platform/kits/Url.h"
#include "platform/kits/WeChatClient.h"

#include <algorithm>
#include <cctype>

namespace kits {

namespace {

    const char* platformName(SocialPlatform platform)
    {
        // Any platform other than WeChatSession is named wxtimeline.
        return platform == SocialPlatform::WeChatSession ? "wxsession" : "wxtimeline";
    }

    std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    AuthorizeResult failed(std::string error)
    {
        AuthorizeResult result;
        result.status = AuthorizeResult::Status::Failed;
        result.error = std::move(error);
        return result;
    }

}

SocialKit& SocialKit::shared()
{
    static SocialKit kit;
    return kit;
}

void SocialKit::setAppKey(const std::string& appKey)
{
    m_appKey = appKey;
    m_calls.push_back({ "setAppKey", { appKey } });
}

void SocialKit::setWeChat(const std::string& appId, const std::string& appSecret, const std::string& redirectURL)
{
    m_wechatAppId = appId;
    m_wechatSecret = appSecret;
    m_redirectURL = redirectURL;
    // Only whether a secret was given is recorded, as (secret) or an empty string.
    m_calls.push_back({ "setWeChat", { appId, appSecret.empty() ? "" : "(secret)", redirectURL } });
}

SocialKit::SimulatedAccount SocialKit::simulatedAccount() const
{
    // A test's account wins. Otherwise each field comes from settings with a demo default, and an
    // unrecognised wechat_sign_in is logged and leaves the outcome at success.
    if (m_simulated)
        return *m_simulated;
    const auto& settings = foundation::Settings::shared();
    SimulatedAccount simulated;
    auto outcomeText = settings.get("wechat_sign_in", "success");
    if (auto outcome = outcomeFromText(outcomeText))
        simulated.outcome = *outcome;
    else
        foundation::Log::warning("SocialKit: ignoring wechat_sign_in \"" + outcomeText + "\"");
    simulated.account.openid = settings.get("wechat_openid", "demo-openid");
    simulated.account.unionid = settings.get("wechat_unionid", "demo-unionid");
    simulated.account.nickname = settings.get("wechat_nickname", "演示用户");
    simulated.account.avatar = settings.get("wechat_avatar", "");
    return simulated;
}

void SocialKit::authorize(SocialPlatform platform, AuthorizeCompletion completion)
{
    m_calls.push_back({ "authorize", { platformName(platform) } });
    // A new sign-in replaces one still waiting, and the earlier completion is answered Cancelled
    // so that caller is not left hanging.
    if (m_waiting) {
        AuthorizeResult replaced;
        replaced.status = AuthorizeResult::Status::Cancelled;
        finish(replaced);
    }
    m_waiting = std::move(completion);

    // These early failures still reach the completion later on the main loop, through finish.
    if (m_wechatAppId.empty()) {
        finish(failed("WeChat is not configured"));
        return;
    }
    if (!WeChatClient::shared().isInstalled()) {
        finish(failed("WeChat is not installed"));
        return;
    }

    // The state ties WeChat's return to this request, so a return that nobody asked for signs nobody in.
    m_waitingState = lowercased(foundation::Crypto::uuidString());
    auto simulated = simulatedAccount();
    std::string url = m_wechatAppId + "://oauth?";
    if (simulated.outcome == Outcome::Success) {
        m_issuedCode = lowercased(foundation::Crypto::uuidString());
        m_issuedAccount = simulated.account;
        url += "code=" + m_issuedCode;
    } else {
        url += simulated.outcome == Outcome::Cancel ? "ret=-2" : "ret=-1";
    }
    url += "&state=" + m_waitingState;

    // The switch happens later on the main loop and is skipped if a reset came in between. With no
    // AppSwitch handler registered, the return goes straight to handleOpenURL.
    foundation::RunLoop::main().post([this, generation = m_generation, url] {
        if (generation != m_generation)
            return;
        if (!AppSwitch::shared().hasHandler()) {
            handleOpenURL(url);
            return;
        }
        AppSwitch::shared().open(url, WeChatClient::SourceApplication);
    });
}

void SocialKit::cancelAuthorize(SocialPlatform platform)
{
    m_calls.push_back({ "cancelAuthorize", { platformName(platform) } });
    m_accounts.erase(platform);
}

bool SocialKit::handleOpenURL(const std::string& url)
{
    // Url gives scheme and host lowercased, so the app id is lowercased too before comparing. Any
    // other URL is not WeChat's and gets false.
    if (m_wechatAppId.empty() || Url::scheme(url) != lowercased(m_wechatAppId) || Url::host(url) != "oauth")
        return false;
    m_calls.push_back({ "handleOpenURL", { "oauth" } });
    auto state = Url::queryValue(url, "state");
    // A WeChat return is still claimed with true when it is ignored, whether no sign-in waits or
    // the state is stale or foreign.
    if (!m_waiting || m_waitingState.empty() || state != m_waitingState) {
        foundation::Log::warning("SocialKit: ignoring a WeChat sign-in return that matches no request");
        return true;
    }
    auto code = Url::queryValue(url, "code");
    AuthorizeResult result;
    if (code && !code->empty()) {
        // The real kit trades the code for a token and the user's profile; only the code it handed out counts.
        if (*code == m_issuedCode) {
            result.status = AuthorizeResult::Status::Success;
            result.account = m_issuedAccount;
            // The account is always stored under WeChatSession, whichever platform authorize was
            // given.
            m_accounts[SocialPlatform::WeChatSession] = m_issuedAccount;
        } else {
            result = failed("invalid authorisation code");
        }
    } else if (Url::queryValue(url, "ret") == "-2") {
        result.status = AuthorizeResult::Status::Cancelled;
    } else {
        result = failed("WeChat sign-in failed");
    }
    finish(result);
    return true;
}

std::optional<SocialAccount> SocialKit::account(SocialPlatform platform) const
{
    auto it = m_accounts.find(platform);
    if (it == m_accounts.end())
        return std::nullopt;
    return it->second;
}

void SocialKit::postShare(SocialPlatform platform, ShareCompletion completion)
{
    m_calls.push_back({ "postShare", { platformName(platform), m_wechatSessionData.title } });
    // A copy of the current session data is kept. The completion reports success exactly when
    // WeChat is installed, and it is dropped if a reset comes first.
    m_shares.push_back({ platform, m_wechatSessionData });
    if (!completion)
        return;
    bool succeeded = WeChatClient::shared().isInstalled();
    foundation::RunLoop::main().post([this, generation = m_generation, completion = std::move(completion), succeeded] {
        if (generation == m_generation)
            completion(succeeded);
    });
}

void SocialKit::finish(const AuthorizeResult& result)
{
    // Clears the completion, state and code before posting, so a repeated return with the same
    // state or code finds nothing waiting.
    auto completion = std::move(m_waiting);
    m_waiting = nullptr;
    m_waitingState.clear();
    m_issuedCode.clear();
    if (!completion)
        return;
    foundation::RunLoop::main().post([this, generation = m_generation, completion = std::move(completion), result] {
        if (generation == m_generation)
            completion(result);
    });
}

void SocialKit::reset()
{
    // Every field, calls and accounts included, takes a new kit's value. The incremented
    // generation is then carried over, so already-posted tasks see a mismatch and return.
    auto generation = m_generation + 1;
    *this = SocialKit();
    m_generation = generation;
}

}
