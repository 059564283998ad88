#include "home/tab/SurveyAndVoteViewController.h"

#include "app/NSURLHelper.h"
#include "app/Screens.h"
#include "home/WebAddress.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

#include <algorithm>

namespace {

constexpr double kTopBarsHeight { 64 };

}

void SurveyAndVoteViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(m_navTitle);
    // The back arrow, whose tap and keys go back through the page's own history first.
    setNavBarLeftItemAsBackArrow();
    std::weak_ptr<SurveyAndVoteViewController> weak
        = std::static_pointer_cast<SurveyAndVoteViewController>(shared_from_this());

    auto screen = ui::Window::screenSize();
    m_webVC = ui::make<web::WebView>(ui::Rect(0, 0, screen.width, screen.height - kTopBarsHeight));
    m_webVC->setBackgroundColor(ui::Color::clear());
    m_webVC->setScalesPageToFit(true);
    m_webVC->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(weak.lock()));
    view()->addSubview(m_webVC);
    m_webVC->loadRequest(m_url);
    setHidesBottomBarWhenPushed(true);
}

void SurveyAndVoteViewController::viewWillAppear(bool animated)
{
    view()->resignFirstResponder();
    BaseViewController::viewWillAppear(animated);
}

void SurveyAndVoteViewController::navBarLeftItemBackBtnClick()
{
    if (m_webVC && m_webVC->canGoBack()) {
        m_webVC->goBack();
        return;
    }
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

bool SurveyAndVoteViewController::shouldStartLoadWithRequest(web::WebView&, const std::string& url, web::NavigationType)
{
    auto path = WebAddress::path(url);
    auto query = WebAddress::query(url);
    foundation::Log::debug("Path: " + path + " Query: " + query.value_or(""));
    if (path != kRecommendationPath && path != kLimitPath)
        return true;
    auto params = Helper::parseURLParams(query);
    auto goods = params.find("goodsId");
    // The maker opens the goods page as from outside the cart.
    auto page = Screens::make(Screens::shared().waresDetail, "WaresDetailViewController",
        goods == params.end() ? std::string() : goods->second);
    // Pushed once the web view's own call is over: the first decision comes while this page is being pushed.
    // A banner whose address was itself a goods page has shown nothing here: back from the goods page returns
    // past this one.
    std::weak_ptr<SurveyAndVoteViewController> weak
        = std::static_pointer_cast<SurveyAndVoteViewController>(shared_from_this());
    foundation::RunLoop::main().post([weak, page] {
        auto self = weak.lock();
        if (!self || !page || !self->navigationController())
            return;
        if (self->m_isHasContent)
            self->navigationController()->pushViewController(page, true);
        else
            self->giveWayTo(page, true);
    });
    return false;
}
