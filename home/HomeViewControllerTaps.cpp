/*
 * Handles the home page's taps on service-grid items, seller rows, the ticker, function-area
 * buttons, the sellers header and banner slides. Each tap turns into a pushed screen, a login
 * prompt or a toast. Screens from other subsystems come from the shared Screens registry, home
 * screens are built directly, and every push goes through pushScreen. Several entries also send a
 * fire-and-forget module entry log with a module id.
 */
#include "home/HomeViewController.h"

#include "account/QCPChooseCityController.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "home/CategorySelectedViewController.h"
#include "home/MessageDetailViewController.h"
#include "home/MessageViewController.h"
#include "home/PropertyBillWebViewController.h"
#include "home/SurveyAndVoteViewController.h"
#include "home/UserfulTelNoListViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"

#include <array>
#include <charconv>

namespace {

// Section numbers as the collection view reports them; a tap in section 0, 3 or any other unlisted
// section does nothing.
enum Section { TickerSection = 1, ServiceSection = 2, SellerSection = 4 };

constexpr const char* kNoConnection = "无法连接到网络，请检查网络后重试";

// The whole number a text starts with, as the slide kinds are read; 0 when it starts with none.
int leadingInteger(const std::string& text)
{
    // Leading spaces, tabs and newlines are skipped, and one "+" is allowed. For example, " 7x"
    // gives 7, "+8" gives 8 and "-4" gives -4, while "x3", a blank text and a number too big for
    // int all give 0.
    size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos)
        return 0;
    int value { 0 };
    auto begin = text.data() + start;
    if (*begin == '+')
        ++begin;
    auto result = std::from_chars(begin, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

bool isSurveyAddress(const std::string& url)
{
    // Each path is matched anywhere in the address, so a host or query around it still counts.
    static const std::array<std::string, 4> kSurveyPaths {
        "surveyvote/survey/default.do",
        "surveyvote/vote/default.do",
        "ownerWeixin/survery/",
        "ownerWeixin/vote/",
    };
    for (auto& path : kSurveyPaths) {
        if (url.find(path) != std::string::npos)
            return true;
    }
    return false;
}

}

void HomeViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    // A null screen, or a page outside a navigation controller, pushes nothing.
    if (!screen)
        return;
    if (auto* navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void HomeViewController::sendModuleEntryLog(const std::string& moduleId)
{
    // The stored user id; a missing project id goes out as an empty string.
    auto ownerId = foundation::UserDefaults::standard().string("User_UserId_Key");
    Parameters parameters;
    // Without a stored user the log goes out with no parameters at all.
    if (ownerId) {
        parameters = {
            { "ownerId", *ownerId },
            { "projectId", foundation::UserDefaults::standard().string("projectId").value_or(std::string()) },
            { "moduleId", moduleId },
            { "fromId", "40" },
        };
    }
    // The reply and any error are dropped, so the tap never waits on or reacts to this log.
    getOrignStringFromServer(
        "rest/userInfo", "saveHvrLoginLog", std::string("GET"), parameters, [](std::optional<std::string>) {},
        [](const RequestError&) {});
}

void HomeViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    switch (indexPath.section) {
    case TickerSection:
        toMessage();
        break;
    case ServiceSection:
        kits::Statistics::shared().event("PropertyPayment_homepage_icon");
        communityServiceItemClickHandler(indexPath.row);
        break;
    case SellerSection: {
        // A row past the loaded sellers is ignored.
        auto index = static_cast<size_t>(indexPath.row);
        if (index >= m_easyLiveDataArray.size())
            return;
        pushScreen(Screens::make(Screens::shared().businessDetail, "BusinessDetailViewController",
            m_easyLiveDataArray[index]));
        break;
    }
    default:
        break;
    }
}

void HomeViewController::communityServiceItemClickHandler(int item)
{
    auto& login = LoginConfig::Instance();
    switch (item) {
    case 0:
        requestAuthenData();
        break;
    case 1:
        sendModuleEntryLog("10");
        pushScreen(std::make_shared<CategorySelectedViewController>());
        break;
    // The bill page needs both a logged-in user and a network. The entry log is sent in either
    // login state, but not when the network check fails.
    case 2:
        if (login.userLogged()) {
            if (!Common::checkNetworkStatus()) {
                Common::showBottomToast(kNoConnection);
                return;
            }
            sendModuleEntryLog("40");
            pushScreen(std::make_shared<PropertyBillWebViewController>());
        } else {
            sendModuleEntryLog("40");
            Common::weiXinLoginOrIphoneLogin();
        }
        break;
    case 3:
        // This entry is logged before the login check, so guests are counted too.
        sendModuleEntryLog("50");
        if (login.userLogged())
            pushScreen(std::make_shared<UserfulTelNoListViewController>());
        else
            Common::weiXinLoginOrIphoneLogin();
        break;
    default:
        break;
    }
}

void HomeViewController::selectProject()
{
    auto picker = std::make_shared<QCPChooseCityController>();
    // The picker is told to save what is chosen.
    picker->setIsSaveData(true);
    pushScreen(picker);
}

void HomeViewController::toMessage()
{
    // Pushes first, then logs.
    pushScreen(std::make_shared<MessageViewController>());
    sendModuleEntryLog("20");
}

void HomeViewController::selectFunctionArea(int tag)
{
    auto& screens = Screens::shared();
    switch (tag) {
    case 1:
        pushScreen(Screens::make(screens.goodsList, "GoodsListViewController"));
        break;
    case 2:
        // The goods detail opened from here is outside the cart, which its maker assumes.
        pushScreen(Screens::make(screens.waresDetail, "WaresDetailViewController", "213"));
        break;
    case 3:
        pushScreen(Screens::make(screens.fleaMarketList, "FleaMarketListViewController"));
        break;
    case 4:
        pushScreen(Screens::make(screens.limitBuy, "LimitBuyViewController"));
        break;
    default:
        break;
    }
}

void HomeViewController::sellersHeaderClick(int section)
{
    // Only the sellers section's header opens the surrounding-businesses list.
    if (section != SellerSection)
        return;
    pushScreen(Screens::make(Screens::shared().surroundBusiness, "SurroundBusinessViewController"));
}

void HomeViewController::adImgClick(long index)
{
    // A tap that reaches the page after another banner load may name a slide that is gone.
    if (index < 0 || static_cast<size_t>(index) >= m_slideInfoArray.size())
        return;
    const auto& slide = m_slideInfoArray[static_cast<size_t>(index)];
    auto& screens = Screens::shared();
    // The slide kind is read from the leading number of relatetype, so "7" and " 7 " both open
    // goods detail; an unreadable kind gives 0 and does nothing.
    switch (leadingInteger(slide.relatetype)) {
    case 3:
        pushScreen(Screens::make(screens.limitBuy, "LimitBuyViewController"));
        break;
    case 4:
        pushScreen(Screens::make(screens.grouponDetail, "GrouponDetailViewController", slide.gmId));
        break;
    case 7:
        pushScreen(Screens::make(screens.waresDetail, "WaresDetailViewController", slide.gmId));
        break;
    case 8: {
        auto detail = std::make_shared<MessageDetailViewController>();
        detail->setMessageMsgid(slide.gmId);
        pushScreen(detail);
        break;
    }
    case 9: {
        auto& login = LoginConfig::Instance();
        // Survey slides need a login; a guest is sent to the personal centre instead.
        if (!login.userLogged()) {
            pushScreen(Screens::make(screens.personalCenter, "PersonalCenterViewController"));
            return;
        }
        auto survey = std::make_shared<SurveyAndVoteViewController>();
        survey->setNavTitle(slide.title);
        // A survey address gets the percent-encoded user id as appMId, joined with "?" or "&"
        // depending on whether the address already has a query: "…/vote/default.do" becomes
        // "…/vote/default.do?appMId=…", and "…?id=5" becomes "…?id=5&appMId=…". Survey addresses
        // open without a network check; other addresses need one.
        if (isSurveyAddress(slide.url)) {
            auto separator = slide.url.find('?') == std::string::npos ? "?" : "&";
            survey->setUrl(slide.url + separator + "appMId=" + net::percentEncode(login.userID()));
            pushScreen(survey);
        } else if (Common::checkNetworkStatus()) {
            survey->setUrl(slide.url);
            pushScreen(survey);
        } else {
            Common::showBottomToast(kNoConnection);
        }
        break;
    }
    default:
        break;
    }
}
