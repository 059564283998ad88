/*
 * Writes the pass into the social kit's WeChat-session message in place, then asks the kit to post
 * that message to a WeChat chat.
 */
#include "access/visitors/ShareHelper.h"

#include "platform/kits/SocialKit.h"

void ShareHelper::shareWithTitle(const std::string& title, const std::string& text, const std::string& imageUrl,
    const std::shared_ptr<ui::ViewController>&)
{
    auto& kit = kits::SocialKit::shared();
    auto& message = kit.wechatSessionData();
    message.urlResourceKind = 1;
    message.resourceUrl = imageUrl;
    message.url = imageUrl;
    message.title = title;
    message.text = text;
    kit.postShare(kits::SocialPlatform::WeChatSession);
}
