#pragma once

#include "platform/kits/Outcome.h"
#include "platform/kits/RecordedCall.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kits {

enum class SocialPlatform { WeChatSession, WeChatTimeline };

// A WeChat account as the kit hands it over after a sign-in.
struct SocialAccount {
    std::string openid;
    std::string unionid;
    std::string nickname;
    std::string avatar;
    bool operator==(const SocialAccount&) const = default;
};

struct AuthorizeResult {
    enum class Status { Success, Cancelled, Failed };
    Status status { Status::Failed };
    SocialAccount account; // on success
    std::string error; // on failure
};

// What a share to a WeChat chat carries; the app fills the kit's settings and then posts.
struct ShareContent {
    int urlResourceKind { 0 }; // 1: an image at resourceUrl
    std::string resourceUrl;
    std::string url; // the link
    std::string title;
    std::string text;
    bool operator==(const ShareContent&) const = default;
};

struct SharePost {
    SocialPlatform platform { SocialPlatform::WeChatSession };
    ShareContent content;
    bool operator==(const SharePost&) const = default;
};

// The share and social sign-in library. A WeChat sign-in goes to the simulated WeChat app, which asks the
// simulated account and returns to the app through the AppSwitch with "<appId>://oauth?code=...&state=..."
// (or "ret=-2" when the person backs out); the app's URL routing hands it to handleOpenURL, which answers
// the waiting completion on the main run loop. Without an AppSwitch handler the kit takes the return itself.
// The simulated account comes from setSimulatedAccount, else the settings "wechat_sign_in" (outcome),
// "wechat_openid", "wechat_unionid", "wechat_nickname" and "wechat_avatar".
class SocialKit {
public:
    using AuthorizeCompletion = std::function<void(const AuthorizeResult&)>;
    using ShareCompletion = std::function<void(bool succeeded)>;

    struct SimulatedAccount {
        Outcome outcome { Outcome::Success };
        SocialAccount account;
    };

    static SocialKit& shared();

    void setAppKey(const std::string& appKey);
    // The secret is kept for the token exchange only: it is never recorded or logged.
    void setWeChat(const std::string& appId, const std::string& appSecret, const std::string& redirectURL = {});

    void authorize(SocialPlatform platform, AuthorizeCompletion completion);
    // Forgets the platform's account; recorded.
    void cancelAuthorize(SocialPlatform platform);
    // True for "<WeChat appId>://oauth..." returns, which finish the waiting sign-in when their state matches.
    bool handleOpenURL(const std::string& url);
    std::optional<SocialAccount> account(SocialPlatform platform) const;

    // The settings of the next share to a WeChat chat; postShare sends a copy of them.
    ShareContent& wechatSessionData() { return m_wechatSessionData; }
    void postShare(SocialPlatform platform, ShareCompletion completion = {});
    const std::vector<SharePost>& shares() const { return m_shares; }

    void setSimulatedAccount(std::optional<SimulatedAccount> account) { m_simulated = std::move(account); }
    SimulatedAccount simulatedAccount() const;

    const std::string& appKey() const { return m_appKey; }
    const std::string& wechatAppId() const { return m_wechatAppId; }
    bool hasWeChatSecret() const { return !m_wechatSecret.empty(); }
    const std::vector<RecordedCall>& calls() const { return m_calls; }

    void reset();

private:
    SocialKit() = default;
    void finish(const AuthorizeResult& result);

    std::string m_appKey;
    std::string m_wechatAppId;
    std::string m_wechatSecret;
    std::string m_redirectURL;
    std::optional<SimulatedAccount> m_simulated;
    std::map<SocialPlatform, SocialAccount> m_accounts;
    AuthorizeCompletion m_waiting;
    std::string m_waitingState;
    std::string m_issuedCode;
    SocialAccount m_issuedAccount;
    ShareContent m_wechatSessionData;
    std::vector<SharePost> m_shares;
    std::vector<RecordedCall> m_calls;
    unsigned m_generation { 0 };
};

}
