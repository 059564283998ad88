#pragma once

#include "app/BaseViewController.h"
#include "app/Record.h"

#include <memory>
#include <optional>
#include <string>

namespace kits {
struct AuthorizeResult;
}

namespace ui {
class Button;
class ImageView;
class View;
}

// The WeChat sign-in page, the sign-in root when WeChat is installed. With the agreement ticked, the social
// kit signs in through WeChat; the account's union id signs in (or registers) the resident with the server,
// and the window's root becomes the tab shell or the project picker.
class PersonalWeinXinLoginViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalWeinXinLoginViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Actions.
    void registerBoolButtonClick();
    void userProtocolButton();
    void weiXinLoginClick();

    // The kit's sign-in, then the server's.
    void wxLogin();
    void wxXMPPLogin();
    void didAuthorize(const kits::AuthorizeResult& result);
    void didReceiveSignInReply(const RecordList& list);

    std::shared_ptr<ui::Button> registerBooButton() const { return m_registerBooButton; }
    std::shared_ptr<ui::Button> protocolButton() const { return m_protocolButton; }
    std::shared_ptr<ui::Button> weiXinLoginButton() const { return m_weiXinLoginButton; }
    std::shared_ptr<ui::View> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<ui::View> view) { m_backgroundView = std::move(view); }
    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    const std::optional<std::string>& openid() const { return m_openid; }

private:
    std::shared_ptr<ui::Button> m_registerBooButton;
    std::shared_ptr<ui::Button> m_protocolButton;
    std::shared_ptr<ui::Button> m_weiXinLoginButton;
    std::shared_ptr<ui::View> m_backgroundView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::optional<std::string> m_openid;
};
