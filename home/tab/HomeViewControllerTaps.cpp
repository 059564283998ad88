/*
 * Turns the home page's taps into navigation. Grid cells (by section), service icons (by
 * position), function-area tags, the seller header and banner slides each open a screen, mostly
 * through pushScreen, which drops a null screen or a page off any navigation stack. Module entries
 * reached from the service icons and the message list are reported through sendModuleEntryLog, a
 * request whose reply nobody waits for. The service icon in position 0 first runs two chained
 * door-key requests, authentication summary then door right; visitorGate reads the outcome and
 * shows at most one popup at a time through showGatePopup. Callbacks hold the page weakly, so a
 * page closed meanwhile gets no screen or popup.
 */
#include "home/tab/HomeViewController.h"

#include "access/DoorKeyClient.h"
#include "access/visitors/NewVieitorViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/pickers/QCPChooseCityController.h"
#include "app/XmlReader.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "app/WMAlertView.h"
#include "home/bills/PropertyBillWebViewController.h"
#include "home/butler/MessageDetailViewController.h"
#include "home/butler/MessageViewController.h"
#include "home/butler/UserfulTelNoListViewController.h"
#include "home/repairs/CategorySelectedViewController.h"
#include "home/tab/HomeShakeToOpen.h"
#include "home/tab/SurveyAndVoteViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"

#include <array>
#include <charconv>
#include <chrono>

namespace {

// Section numbers of the home grid that have a tap action; didSelectItemAtIndexPath ignores taps
// in any other section.
enum Section { TickerSection = 1, ServiceSection = 2, SellerSection = 4 };

// The whole number a text starts with, as the slide kinds are read; 0 when it starts with none.
int leadingInteger(const std::string& text)
{
    // Leading spaces, tabs and newlines are skipped before parsing; text that is all whitespace or
    // empty gives 0.
    size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos)
        return 0;
    int value { 0 };
    auto begin = text.data() + start;
    // One plus sign is stepped over by hand because from_chars accepts a minus sign but not a
    // plus; " +7x" parses to 7.
    if (*begin == '+')
        ++begin;
    auto result = std::from_chars(begin, text.data() + text.size(), value);
    // Text starting with no digits, such as "x7", gives 0, and so does a number too big for int,
    // which from_chars reports as out of range.
    return result.ec == std::errc() ? value : 0;
}

bool isSurveyAddress(const std::string& url)
{
    // An address counts as a survey one when it contains any of these paths anywhere in it, not
    // only as its path.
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

// Pushes with animation; a null screen, or a page with no navigation controller, is a silent
// no-op, so callers need no checks of their own.
void HomeViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    if (!screen)
        return;
    if (auto* navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void HomeViewController::sendModuleEntryLog(const std::string& moduleId)
{
    // The user id and project id are read from user defaults on each call, so every log follows
    // the current login; a missing project id is sent as an empty string.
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
    // A document is the log's receipt; nobody waits on it, and a reply that is none is logged.
    getOrignStringFromServer(
        "rest/userInfo", "saveHvrLoginLog", std::string("GET"), parameters,
        [](const std::string& text) { return XmlReader::getStringFromXML(text); }, [](const std::string&) {},
        RequestFailure::quiet("a usage log of the module entered"));
}

void HomeViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    switch (indexPath.section) {
    case TickerSection:
        toMessage();
        break;
    case ServiceSection:
        // The statistics event is recorded for every service icon tap, before the icon is told
        // apart.
        kits::Statistics::shared().event("PropertyPayment_homepage_icon");
        communityServiceItemClickHandler(indexPath.row);
        break;
    case SellerSection: {
        // A negative row turns into a huge index here, e.g. -1 becomes the largest size_t, so the
        // one bounds test below rejects both negative rows and rows past the end of the seller
        // list.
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
    // Items are the service icons by position; positions other than 0 to 3 do nothing.
    switch (item) {
    case 0:
        requestAuthenData();
        break;
    case 1:
        sendModuleEntryLog("10");
        pushScreen(std::make_shared<CategorySelectedViewController>());
        break;
    case 2:
        if (login.userLogged()) {
            // Offline, a logged-in resident gets the toast and neither the log nor the bill page;
            // a logged-out resident has the entry logged and is sent to the login choice instead.
            if (!Common::checkNetworkStatus()) {
                Common::showBottomToast(kNoNetworkText);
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
        // The entry is logged before the login check, so it is logged whether or not the list
        // opens.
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

namespace {

// How long a door popup that does not wait for the resident stays up.
constexpr std::chrono::seconds kGatePopupSeconds { 3 };

// A door popup of the page: kept as its current popup (the page takes it away when it goes) and, unless it
// waits for the resident, taken off the view after 3 seconds without running its cancel action.
std::shared_ptr<WMAlertView> showGatePopup(HomeViewController& page, const std::string& title,
    const std::string& message, const std::string& cancel, const std::string& other, bool removeLater)
{
    // Keeps a single door popup on screen: the page's previous one is removed before the new one
    // is shown and stored.
    if (auto shown = page.alertView())
        shown->removeFromSuperview();
    auto popup = WMAlertView::make(page.rect(), title, message, cancel, other);
    popup->showOver(*page.view());
    page.setAlertView(popup);
    if (removeLater) {
        // The timer holds the popup weakly, so it does not keep alive a popup the page has already
        // replaced and released.
        std::weak_ptr<WMAlertView> weakPopup = popup;
        foundation::RunLoop::main().scheduleTimer(kGatePopupSeconds, false, [weakPopup](foundation::Timer&) {
            if (auto shown = weakPopup.lock())
                shown->removeFromSuperview();
        });
    }
    return popup;
}

// The visitor invitation's gate: the door-key service's word, with the door right of the page's latest
// prefetch.
void visitorGate(const std::weak_ptr<HomeViewController>& weak, const DoorKeyClient::Outcome& outcome)
{
    // The page may have been closed while the requests ran; then nothing is shown.
    auto page = weak.lock();
    if (!page)
        return;
    // A request that got no reply shows its error as a toast and goes no further.
    if (!outcome.delivered) {
        RequestFailure::toast()(outcome.error);
        return;
    }
    const auto& reply = outcome.reply;
    if (reply.isSuccess()) {
        auto shake = page->shakeToOpen();
        // Success from the service is not enough: the door state from the shake-to-open prefetch
        // must also allow opening, and a missing prefetch counts as not allowed.
        if (shake && shake->doorState().mayOpen()) {
            if (auto* navigation = page->navigationController())
                navigation->pushViewController(std::make_shared<NewVieitorViewController>(), false);
        } else {
            showGatePopup(*page, "提示", "认证失败", "取消", "", true);
        }
    } else if (reply.is(DoorKeyReply::kNotAuthenticated)) {
        // A missing authentication status reads as empty and is handled like NO or CANCLE; MID
        // gets the self-closing waiting popup, and any other status shows nothing.
        auto status = foundation::UserDefaults::standard().string("authenStatus").value_or("");
        if (status.empty() || status == "NO" || status == "CANCLE") {
            auto popup = showGatePopup(*page, "认证", "先认证才可以开门哦!", "取消", "认证", false);
            // The popup's second button runs this block. It holds the page weakly because the page
            // keeps the popup, which keeps this block.
            popup->setLookBaojiaBlock([weak] {
                auto page = weak.lock();
                if (!page || !page->navigationController())
                    return;
                auto addressBook = std::make_shared<RoadAddressManageViewController>();
                addressBook->setIsAddressSel(2);
                addressBook->setShowType(1);
                page->navigationController()->pushViewController(addressBook, true);
            });
        } else if (status == "MID") {
            showGatePopup(*page, "认证中", "物业人员会尽快为您认证，请等待通知哦", "好", "", true);
        }
    } else if (reply.is(DoorKeyReply::kNoDoorService)) {
        Common::showBottomToast("已认证的社区暂无开门服务哦");
    } else {
        // Every reply that is not success, not-authenticated or no-door-service gets this same
        // toast.
        Common::showBottomToast("门禁较远或升级，请靠前或刷卡");
    }
}

}

void HomeViewController::requestAuthenData()
{
    // Both callbacks capture the page weakly, so a closed page is not kept alive by the chain; the
    // door-right request is sent only once the authentication summary's callback runs.
    std::weak_ptr<HomeViewController> weak = weakSelf();
    DoorKeyClient::requestAuthenSummary(*this, [weak] {
        DoorKeyClient::requestDoorRight([weak](const DoorKeyClient::Outcome& outcome) { visitorGate(weak, outcome); });
    });
}

void HomeViewController::selectProject()
{
    auto picker = std::make_shared<QCPChooseCityController>();
    picker->setIsSaveData(true);
    pushScreen(picker);
}

void HomeViewController::toMessage()
{
    // The entry is logged even when pushScreen drops the screen for want of a navigation
    // controller.
    pushScreen(std::make_shared<MessageViewController>());
    sendModuleEntryLog("20");
}

void HomeViewController::selectFunctionArea(int tag)
{
    auto& screens = Screens::shared();
    // Tags 1 to 4 each open one screen from the shared Screens makers; any other tag does nothing.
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
    // Only the seller section's header opens the surrounding-business list; headers of other
    // sections are ignored.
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
    // The slide kind is the leading integer of relatetype, so " 9" and "9 " both select kind 9.
    // Kinds other than 3, 4, 7, 8 and 9, and text that does not parse (read as 0), do nothing.
    switch (leadingInteger(slide.relatetype)) {
    case 3:
        pushScreen(Screens::make(screens.limitBuy, "LimitBuyViewController"));
        break;
    case 4:
        // Kinds 4, 7 and 8 pass the slide's gmId on as the id of the screen they open.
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
        // A logged-out resident is sent to the personal center instead of the survey.
        if (!login.userLogged()) {
            pushScreen(Screens::make(screens.personalCenter, "PersonalCenterViewController"));
            return;
        }
        auto survey = std::make_shared<SurveyAndVoteViewController>();
        survey->setNavTitle(slide.title);
        if (isSurveyAddress(slide.url)) {
            // Survey addresses get the percent-encoded user id appended as appMId, after '?' when
            // the address has no query yet and after '&' otherwise. For example,
            // "x/surveyvote/vote/default.do" becomes "x/surveyvote/vote/default.do?appMId=<id>",
            // while "x/surveyvote/vote/default.do?a=1" gains "&appMId=<id>".
            auto separator = slide.url.find('?') == std::string::npos ? "?" : "&";
            survey->setUrl(slide.url + separator + "appMId=" + net::percentEncode(login.userID()));
            pushScreen(survey);
        } else if (Common::checkNetworkStatus()) {
            survey->setUrl(slide.url);
            pushScreen(survey);
        } else {
            Common::showBottomToast(kNoNetworkText);
        }
        break;
    }
    default:
        break;
    }
}
