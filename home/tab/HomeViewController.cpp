/*
 * Drives the home tab: it builds the collection view, the title button and the pull-down refresh,
 * then runs four loads for the stored estate: banners, notices, nearby sellers and the flash-sale
 * slide. Each load takes an ask from m_answers for the estate stored now. Its answer is kept only
 * while that ask is still current, and its failure is only shown while the ask is current. The
 * first ask for another estate drops everything held for the one before. Appearing fetches the
 * notices again, and it reloads the rest and the cart only when the stored estate differs from
 * m_projectId. The shake-to-open and coupon helpers get the page's lifecycle calls.
 */
#include "home/tab/HomeViewController.h"

#include "access/ble/GattManager.h"
#include "app/AppConfig.h"
#include "app/CartBottomBar.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "app/ShopCartModel.h"
#include "app/WMAlertView.h"
#include "home/FirstHeaderView.h"
#include "home/butler/NoticeFetcher.h"
#include "home/tab/CommunityMessageCollectionViewCell.h"
#include "home/tab/HomeCashCoupon.h"
#include "home/tab/HomeShakeToOpen.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

// The collection view's height is the screen minus these two bars; on a 667-point screen that is
// 667 - 49 - 64 = 554.
constexpr double kTabBarHeight { 49 };
constexpr double kTopBarsHeight { 64 };
constexpr double kTitleHeight { 44 };
constexpr const char* kSlideModule = "rest/goodsSlideInfo";

// Gives an empty string when the key holds nothing, so an estate that was never stored compares as
// "" everywhere below.
std::string storedText(const std::string& key)
{
    return foundation::UserDefaults::standard().string(key).value_or(std::string());
}

}

HomeViewController::HomeViewController() = default;

// The run loop keeps the ticker timer, so it has to be invalidated here or it keeps firing after
// the page is gone.
HomeViewController::~HomeViewController()
{
    if (m_timer)
        m_timer->invalidate();
}

// Needs a shared_ptr that already owns the page, so it cannot be used from the constructor; every
// loader captures this strong pointer.
std::shared_ptr<HomeViewController> HomeViewController::self()
{
    return std::static_pointer_cast<HomeViewController>(shared_from_this());
}

std::weak_ptr<HomeViewController> HomeViewController::weakSelf() { return self(); }

std::string HomeViewController::cutTitle(const MessageModel& notice) { return notice.cutTitle(); }

std::string HomeViewController::noticeURL(const std::string& projectId, const std::string& userId)
{
    return NoticeFetcher::pageURL(projectId, userId, 1, NoticeFetcher::kPageSize);
}

// Needs all three to hold: a configured test phone, a bound phone, and the two equal. An empty
// setting or an absent or empty phone always gives false.
bool HomeViewController::isTestAccountPhone(const std::optional<std::string>& bindPhone)
{
    auto testPhone = AppConfig::testAccountPhone();
    return !testPhone.empty() && bindPhone && !bindPhone->empty() && *bindPhone == testPhone;
}

void HomeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    auto screen = ui::Window::screenSize();
    m_rect = DoorState::popupFrame(view()->bounds());

    setTitle("首页");
    m_projectName = "首页";
    setStrNavBarBgImg("NavBgImg");
    m_navRightView = ui::make<ui::View>(ui::Rect(screen.width - 40, 7, 30, 30));
    setNavBarItemRightView(m_navRightView);
    setNavBarItemLeftViewForNorImg("NavLogoImg", "NavLogoImg");

    // This sets m_projectId to "-1", but the value read from the stored settings below replaces it
    // before any load runs.
    initBasicDataInfo();
    m_slidePlaceholder = ui::Image::named(FirstHeaderView::kSlidePlaceholder);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    m_collectionViewHeight = screen.height - kTabBarHeight - kTopBarsHeight;
    m_collectionView = ui::make<ui::CollectionView>(ui::Rect(0, 0, screen.width, m_collectionViewHeight), layout);
    m_collectionView->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_collectionView->setAlwaysBounceVertical(true);
    view()->addSubview(m_collectionView);
    registNibForCollectionVew();
    // The page serves as both data source and delegate, which is why self() must be valid by the
    // time viewDidLoad runs.
    m_collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self()));
    m_collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self()));

    setHidesBottomBarWhenPushed(false);
    m_carBar = CartBottomBar::instanceCartBottomBar();

    m_refreshControl = std::make_shared<ui::RefreshControl>();
    // The refresh control belongs to the page and keeps this closure, so the closure holds the
    // page weakly to avoid a cycle. Pulling down re-asks all four loads.
    std::weak_ptr<HomeViewController> weak = weakSelf();
    m_refreshControl->onRefresh = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->getSlideListDataFromService();
        self->getMessageListDataFromService();
        self->getEasyLiveDataFromServer();
        self->getReplaceContentFromServer();
    };
    m_collectionView->setRefreshHeader(m_refreshControl);

    m_projectId = storedText("projectId");
    // This overwrites "首页" with the stored name, which is empty when nothing was stored.
    m_projectName = storedText("projectName");

    // Both helpers get a weak reference to the page. The coupon reads the estate through a
    // closure, so it always sees the current m_projectId.
    m_shakeToOpen = std::make_shared<HomeShakeToOpen>(weakSelf());
    m_shakeToOpen->viewDidLoad();
    m_cashCoupon = std::make_shared<HomeCashCoupon>(weakSelf());
    m_cashCoupon->projectId = [weak] {
        auto self = weak.lock();
        return self ? self->m_projectId : std::string();
    };
    m_cashCoupon->closesGateOf(m_shakeToOpen);

    // The first round of loads. The sellers load also sets m_projectId to the estate it asks for.
    getSlideListDataFromService();
    getMessageListDataFromService();
    getEasyLiveDataFromServer();
    getReplaceContentFromServer();
}

void HomeViewController::viewWillAppear(bool animated)
{
    m_cashCoupon->GivetokenYESorNO();
    // Notices are fetched on every appearance, whether or not the estate changed.
    getMessageListDataFromService();
    m_isWillClick = true;
    m_shakeToOpen->viewWillAppear();
    BaseViewController::viewWillAppear(animated);
    // The base screen hides the tab bar; a tab's root screen shows it again.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
    setStrNavBarBgImg("NavBgImg");

    auto storedProject = storedText("projectId");
    // With no estate stored, both values are "" and this branch runs on every appearance.
    // Otherwise it runs only after another estate was chosen somewhere else.
    if (m_projectId.empty() || m_projectId != storedProject) {
        m_projectId = storedProject;
        m_projectName = storedText("projectName");
        getSlideListDataFromService();
        getEasyLiveDataFromServer();
        getReplaceContentFromServer();
        // The cart count is refreshed only when the estate changes, never on a plain appearance.
        downLoadCartInfoFromServer();
    }
    // Runs on every appearance so the title matches whatever m_projectName holds now.
    buildTitleButton();
}

void HomeViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    if (m_alertView)
        m_alertView->removeFromSuperview();
    m_shakeToOpen->viewWillDisappear();
}

void HomeViewController::viewDidDisappear(bool animated)
{
    BaseViewController::viewDidDisappear(animated);
    foundation::NotificationCenter::defaultCenter().post("ClearTimerNotification");
}

void HomeViewController::motionBegan(ui::EventSubtype motion) { m_shakeToOpen->motionBegan(motion); }

void HomeViewController::motionEnded(ui::EventSubtype) { }

void HomeViewController::motionCancelled(ui::EventSubtype) { }

void HomeViewController::initBasicDataInfo()
{
    // Each entry is normal image, highlighted image, title. The same image name serves both
    // states.
    m_communityServiceItemArray = {
        { "VisitorAccessNor", "VisitorAccessNor", "访客通行" },
        { "PostItRepairNorImg", "PostItRepairNorImg", "工程报修" },
        { "PropertyBillNorImg", "PropertyBillNorImg", "物业缴费" },
        { "ConvenientPhoneNor", "ConvenientPhoneNor", "办事通" },
    };
    m_slideInfoArray.clear();
    m_adImgArray.clear();
    m_dataSourceArray.clear();
    m_typeArray.clear();
    m_titleArray.clear();
    m_typeDatas.clear();
    m_titleDatas.clear();
    m_easyLiveDataArray.clear();
    m_projectId = "-1";
}

// The view and button are built only once. Each call after that only updates the title and its
// insets.
void HomeViewController::buildTitleButton()
{
    double width = ui::Window::screenSize().width - 100;
    auto font = ui::Font::boldSystemFont(20);
    if (!m_titleView) {
        m_titleView = ui::make<ui::View>(ui::Rect(0, 0, width, kTitleHeight));
        m_titleButton = ui::Button::make(ui::Rect(0, 0, width, kTitleHeight));
        m_titleButton->titleLabel()->setFont(font);
        m_titleButton->titleLabel()->setLineBreakMode(ui::LineBreakMode::TruncateTail);
        m_titleButton->setImage(ui::Image::named("WhiteDownArrowImg"));
        std::weak_ptr<HomeViewController> weak = weakSelf();
        m_titleButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->selectProject();
        });
        m_titleView->addSubview(m_titleButton);
    }
    m_titleButton->setTitle(m_projectName);
    // The arrow sits just right of the centred name. With width 275 and a name 80 wide, its left
    // inset is (80 + 275) / 2 + 2 = 179.5, and the title moves 10 to the left.
    double nameWidth = Common::labelDemandWidthWithText(m_projectName, font, ui::Size { width, 20 });
    m_titleButton->setTitleEdgeInsets(ui::EdgeInsets { 0, -10, 0, 0 });
    m_titleButton->setImageEdgeInsets(ui::EdgeInsets { 0, (nameWidth + width) / 2 + 2, 0, 0 });
    navigationItem().titleView = m_titleView;
}

void HomeViewController::endRefreshing()
{
    if (m_refreshControl)
        m_refreshControl->endRefreshing();
}

void HomeViewController::reloadCollectionView()
{
    if (m_collectionView)
        m_collectionView->reloadData();
}

// m_answers sets changedEstate when this ask is for an estate other than the one it last asked
// for. Only then is the old estate's data dropped, before any answer for the new one arrives.
EstateAnswers::Ask HomeViewController::askFor(EstateAnswers::Load load)
{
    bool changedEstate = false;
    auto ask = m_answers.ask(load, storedText("projectId"), changedEstate);
    if (changedEstate)
        dropAnswersOfEstateBefore();
    return ask;
}

// Whether an answer may be used is decided against the estate stored now, not the one held at ask
// time.
bool HomeViewController::takes(const EstateAnswers::Ask& ask) { return m_answers.take(ask, storedText("projectId")); }

void HomeViewController::dropAnswersOfEstateBefore()
{
    // Nothing of the estate before stays under the new one's name, whether or not the new one's loads come.
    m_slideInfoArray.clear();
    // The banner paths are cleared with the slides so the two lists keep matching indexes.
    m_adImgArray.clear();
    m_limitBuyReplaceContent.reset();
    m_easyLiveDataArray.clear();
    m_sellersFailure.reset();
    // The ask state in m_answers is left alone; only the data it gave is cleared.
    dropNotices();
    reloadCollectionView();
}

// The failure text is cleared too, so the strip goes back to noticesPlaceholder's asking or none
// text.
void HomeViewController::dropNotices()
{
    m_noticesFailure.reset();
    m_dataSourceArray.clear();
    m_typeArray.clear();
    m_titleArray.clear();
    m_typeDatas.clear();
    m_titleDatas.clear();
}

// The check runs when the failure arrives, so an estate chosen while the request was out makes the
// failure quiet. The strong page pointer keeps the page alive until the handler runs.
RequestFailure HomeViewController::toastUnlessSuperseded(
    const EstateAnswers::Ask& ask, const std::string& what, RequestFailure::Handler then)
{
    auto page = self();
    return RequestFailure::said([page, ask, what, then](const RequestError& error) {
        // A newer ask, or one for the estate chosen since, says what shows, its failure included.
        if (!page->m_answers.isCurrent(ask, storedText("projectId"))) {
            RequestFailure::superseded(what + ": asked again since, or for another estate");
            return;
        }
        // The toast is shown first, then the spinner stops, then the caller's step runs.
        Common::showBottomToast(failureText(error));
        page->endRefreshing();
        then(error);
    });
}

void HomeViewController::getSlideListDataFromService()
{
    // The test account never asks for banners, so this load neither takes an ask nor drops another
    // estate's data.
    if (isTestAccountPhone(LoginConfig::Instance().getBindPhone()))
        return;
    auto ask = askFor(EstateAnswers::Load::Banners);
    // The request names ask.estate, so what is sent and what takes() checks are the same estate.
    Parameters parameters { { "projectId", ask.estate } };
    auto page = self();
    getArrayFromServer(
        kSlideModule, "slideList", std::string("GET"), parameters, "slide",
        [page, ask](RecordList records) {
            // Answers arriving late, or for an estate no longer chosen, are thrown away before any
            // state changes.
            if (!page->takes(ask))
                return;
            // Each accepted answer replaces both lists. m_adImgArray[i] stays the picture of
            // m_slideInfoArray[i].
            page->m_slideInfoArray.clear();
            page->m_adImgArray.clear();
            for (auto& record : records) {
                AdImgSlideInfo slide { record };
                page->m_adImgArray.push_back(slide.picPath);
                page->m_slideInfoArray.push_back(std::move(slide));
            }
            page->endRefreshing();
            page->reloadCollectionView();
        },
        toastUnlessSuperseded(ask, "the banners", [page](const RequestError&) { page->reloadCollectionView(); }));
}

void HomeViewController::getMessageListDataFromService()
{
    // Appearing and pulling down both fetch; only the newest fetch's answer, for the estate still chosen, is
    // shown, whatever order the answers come in.
    auto ask = askFor(EstateAnswers::Load::Notices);
    // Until the chosen estate's notices came, the strip asks: a failure said before goes while they are asked again.
    if (!m_answers.answered(EstateAnswers::Load::Notices)) {
        // After a change of estate this has already happened in askFor. Here it also clears a
        // failure text from before while the new fetch runs.
        dropNotices();
        reloadCollectionView();
    }
    auto page = self();
    NoticeFetcher::fetch(
        noticeURL(ask.estate, LoginConfig::Instance().userID()), requestTimeout(),
        [page, ask](std::vector<MessageModel> notices) {
            if (page->takes(ask))
                page->showNotices(notices);
        },
        RequestFailure::said([page, ask](const RequestError& error) {
            // A notices failure goes to noticesFailed instead of the shared toast path. Nothing on
            // this path stops the refresh spinner.
            if (page->m_answers.isCurrent(ask, storedText("projectId")))
                page->noticesFailed(error);
            else
                RequestFailure::superseded("the notices were asked again or for another estate; the newest request "
                                           "says what shows");
        }),
        page);
}

void HomeViewController::noticesFailed(const RequestError& error)
{
    // An outage is not "no notices": with none shown the strip says the failure in their place; notices shown
    // stay, and the failure of the refresh is toasted over them.
    if (m_titleDatas.empty())
        m_noticesFailure = failureText(error);
    else
        Common::showBottomToast(failureText(error));
    reloadCollectionView();
}

std::string HomeViewController::noticesPlaceholder() const
{
    // A failure beats both the none text and the asking text.
    if (m_noticesFailure)
        return *m_noticesFailure;
    return m_answers.answered(EstateAnswers::Load::Notices) ? kNoNoticesText : kListAskingText;
}

void HomeViewController::showNotices(const std::vector<MessageModel>& fetched)
{
    // A successful answer clears any failure text.
    m_noticesFailure.reset();
    auto& notices = fetched;
    m_titleDatas.clear();
    m_typeDatas.clear();
    m_dataSourceArray = notices;
    // For an empty answer the type and title lists keep their contents, but the shown rows are
    // cleared, so the strip shows the none text.
    if (!notices.empty()) {
        m_typeArray.clear();
        m_titleArray.clear();
        for (auto& notice : notices) {
            m_typeArray.push_back(notice.newsTypeString.value_or(std::string()));
            m_titleArray.push_back(cutTitle(notice));
        }
        // The ticker shows at most kTickerRows notices: five notices give three rows, two give
        // two.
        size_t shown = std::min<size_t>(kTickerRows, notices.size());
        m_typeDatas.assign(m_typeArray.begin(), m_typeArray.begin() + static_cast<long>(shown));
        m_titleDatas.assign(m_titleArray.begin(), m_titleArray.begin() + static_cast<long>(shown));
    }
    reloadCollectionView();
}

void HomeViewController::getReplaceContentFromServer()
{
    auto ask = askFor(EstateAnswers::Load::FlashSale);
    Parameters parameters { { "projectId", ask.estate } };
    auto page = self();
    getArrayFromServer(
        kSlideModule, "getSlideListByWork", std::string("GET"), parameters, "slide",
        [page, ask](RecordList records) {
            if (!page->takes(ask))
                return;
            // The estate's own slides: one chosen before may have had a picture this one has not.
            page->m_limitBuyReplaceContent.reset();
            for (auto& record : records) {
                // Records without a relatetype key are skipped. When several records have
                // relatetype "3", the last one wins.
                if (!record.contains("relatetype"))
                    continue;
                AdImgSlideInfo slide { record };
                if (slide.relatetype == "3")
                    page->m_limitBuyReplaceContent = std::move(slide);
            }
            page->endRefreshing();
            page->reloadCollectionView();
        },
        toastUnlessSuperseded(
            ask, "the flash-sale slide", [page](const RequestError&) { page->reloadCollectionView(); }));
}

void HomeViewController::getEasyLiveDataFromServer()
{
    auto ask = askFor(EstateAnswers::Load::Sellers);
    // m_projectId follows the estate asked for here, which is what viewWillAppear compares
    // against.
    m_projectId = ask.estate;
    Parameters parameters { { "projectId", ask.estate } };
    auto page = self();
    getArrayFromServer(
        "rest/crmManageSellerInfo", "manageSellerList", std::string("GET"), parameters, "crmManageSeller",
        [page, ask](RecordList records) {
            if (!page->takes(ask))
                return;
            // A successful answer clears the failure, which removes the failure footer once
            // sellers are held.
            page->m_sellersFailure.reset();
            page->m_easyLiveDataArray.clear();
            for (auto& record : records)
                page->m_easyLiveDataArray.emplace_back(record);
            page->endRefreshing();
            page->reloadCollectionView();
        },
        toastUnlessSuperseded(ask, "the nearby sellers", [page](const RequestError& error) {
            // Sellers held stay as they were; with none, their section comes to say the failure.
            page->m_sellersFailure = failureText(error);
            if (page->m_easyLiveDataArray.empty())
                page->reloadCollectionView();
        }));
}

void HomeViewController::downLoadCartInfoFromServer()
{
    auto page = self();
    // Removals of ordered lines the server has not taken yet go first, so that the cart read back lacks them.
    sendKeptCartRemovals([page] {
        Parameters parameters { { "userId", LoginConfig::Instance().userID() } };
        // The ticket is taken before the request goes out, and withoutRemovedLines uses it to
        // filter the lines read back.
        auto ticket = cartFillTicket();
        page->getArrayFromServer(
            "rest/goodsModuleInfo", "getShoppingsDetail", std::string("GET"), parameters, "goods",
            [page, ticket](RecordList records) {
                ShopCartModel::List lines;
                for (auto& record : records)
                    lines.push_back(BaseModel::fromDictionary<ShopCartModel>(record));
                // No estate ask guards this answer; the cart belongs to the user, not the estate.
                lines = withoutRemovedLines(std::move(lines), ticket);
                auto& database = DBOperation::Instance();
                // One transaction: a failure leaves the previous cart as it was.
                database.replaceCartDataFromServer(lines);
                if (page->m_carBar)
                    page->m_carBar->setTotalCount(database.getTotalWaresAndServicesCountInCart());
            },
            // The cart shown stays the one kept on the phone; the cart page asks the operator again itself.
            RequestFailure::quiet("a background refresh of the kept cart count, which stays shown"));
    });
}
