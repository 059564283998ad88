#pragma once

#include "access/DoorState.h"
#include "app/BaseViewController.h"
#include "app/SurroundBusinessModel.h"
#include "home/AdImgSlideInfo.h"
#include "home/butler/MessageModel.h"
#include "home/butler/NoticeFetcher.h"
#include "home/tab/EstateAnswers.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CartBottomBar;
class CommunityMessageCollectionViewCell;
class GattManager;
class HomeCashCoupon;
class HomeShakeToOpen;
class WMAlertView;

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class RefreshControl;
class ScrollView;
}

// The home page, tab "首页" of the tab shell: one collection view of the chosen project's banners, a notice
// ticker, four service tiles, the benefit tiles and the nearby sellers (a section only when there is one).
// It reloads its project's data when it appears with another project than the one it shows.
class HomeViewController : public BaseViewController,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout {
public:
    // A service tile: normal image, highlighted image, title.
    using ServiceItem = std::array<std::string, 3>;

    static constexpr double kTickerRowHeight { 40 };
    static constexpr double kTickerInterval { 5.0 };
    static constexpr int kTickerScrollTag { 100 };
    static constexpr int kTickerRows { 3 };
    // What the notice strip says when the estate's notices came and there were none.
    static constexpr const char* kNoNoticesText { "暂时没有新的物业通知哦～" };
    // What the sellers' section says when they did not come.

    HomeViewController();
    ~HomeViewController() override;

    std::string className() const override { return "HomeViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Shake reaches the page while it is on screen.
    bool canBecomeFirstResponder() const override { return true; }
    void motionBegan(ui::EventSubtype motion) override;
    void motionEnded(ui::EventSubtype motion) override;
    void motionCancelled(ui::EventSubtype motion) override;

    void navBarRightItemClick() override { }
    void toMessage(const std::string&) { }

    // Loaders.
    void initBasicDataInfo();
    void registNibForCollectionVew();
    void getSlideListDataFromService();
    void getMessageListDataFromService();
    void getEasyLiveDataFromServer();
    void getReplaceContentFromServer();
    void downLoadCartInfoFromServer();

    // Taps.
    void communityServiceItemClickHandler(int item);
    void selectProject();
    void toMessage();
    void selectFunctionArea(int tag);
    void adImgClick(long index);
    void sellersHeaderClick(int section);
    // The "访客通行" tile: with a resident signed in, the authentication summary, then the door-key service's
    // gate before the visitor invitation (HomeViewControllerTaps.cpp).
    virtual void requestAuthenData();

    // Collection view.
    int numberOfSectionsInCollectionView(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(
        ui::CollectionView&, const std::string& kind, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;
    ui::EdgeInsets insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int section) override;
    double minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    double minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    ui::Size referenceSizeForHeaderInSection(ui::CollectionView&, ui::CollectionViewFlowLayout&, int section) override;
    ui::Size referenceSizeForFooterInSection(ui::CollectionView&, ui::CollectionViewFlowLayout&, int section) override;

    // Ticker.
    void HeaderSetionData(CommunityMessageCollectionViewCell& cell);
    void setScrollView(ui::ScrollView& scrollView);
    void addTimer();
    void removeTimer();
    void nextPage();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // State.
    const std::string& projectId() const { return m_projectId; }
    void setProjectId(std::string projectId) { m_projectId = std::move(projectId); }
    const std::string& projectName() const { return m_projectName; }
    void setProjectName(std::string projectName) { m_projectName = std::move(projectName); }
    const std::vector<AdImgSlideInfo>& slideInfoArray() const { return m_slideInfoArray; }
    const std::vector<std::string>& adImgArray() const { return m_adImgArray; }
    const std::vector<MessageModel>& dataSourceArray() const { return m_dataSourceArray; }
    const std::vector<std::string>& typeArray() const { return m_typeArray; }
    const std::vector<std::string>& titleArray() const { return m_titleArray; }
    const std::vector<std::string>& typeDatas() const { return m_typeDatas; }
    const std::vector<std::string>& titleDatas() const { return m_titleDatas; }
    const std::vector<ServiceItem>& communityServiceItemArray() const { return m_communityServiceItemArray; }
    const std::optional<AdImgSlideInfo>& limitBuyReplaceContent() const { return m_limitBuyReplaceContent; }
    const std::vector<SurroundBusinessModel>& easyLiveDataArray() const { return m_easyLiveDataArray; }
    // Whether the last ask for the nearby sellers failed: with none held, their section says so.
    bool sellersFailed() const { return m_sellersFailure.has_value(); }
    // What the notice strip says in place of notices: the failure of a fetch while it showed none.
    const std::optional<std::string>& noticesFailure() const { return m_noticesFailure; }
    // What the strip says without notices to show: the failure of the last fetch, "none" once a fetch for the
    // estate chosen answered with none, and the asking text until then.
    std::string noticesPlaceholder() const;
    std::shared_ptr<CartBottomBar> carBar() const { return m_carBar; }
    std::shared_ptr<CommunityMessageCollectionViewCell> cell() const { return m_cell.lock(); }
    const std::shared_ptr<foundation::Timer>& timer() const { return m_timer; }
    std::shared_ptr<ui::CollectionView> collectionView() const { return m_collectionView; }
    std::shared_ptr<ui::View> navRightView() const { return m_navRightView; }
    std::shared_ptr<ui::RefreshControl> refreshControl() const { return m_refreshControl; }
    std::shared_ptr<ui::Button> titleButton() const { return m_titleButton; }
    const ui::Rect& rect() const { return m_rect; }
    bool isWillClick() const { return m_isWillClick; }
    void setIsWillClick(bool willClick) { m_isWillClick = willClick; }

    // Shake-to-open and the first-login cash coupon.
    const std::shared_ptr<HomeShakeToOpen>& shakeToOpen() const { return m_shakeToOpen; }
    const std::shared_ptr<HomeCashCoupon>& cashCoupon() const { return m_cashCoupon; }

    // Door state of the page's own door component.
    DoorState& doorState() { return m_doorState; }
    const std::shared_ptr<GattManager>& gattManager() const { return m_gattManager; }
    void setGattManager(std::shared_ptr<GattManager> manager) { m_gattManager = std::move(manager); }
    const std::shared_ptr<WMAlertView>& alertView() const { return m_alertView; }
    void setAlertView(std::shared_ptr<WMAlertView> alertView) { m_alertView = std::move(alertView); }

    // The title of a notice without its type prefix: six characters for picture-and-text notices, four for
    // the others, counted in characters; empty when the title is not longer than its prefix.
    static std::string cutTitle(const MessageModel& notice);
    // The address of the ticker's notice page with its query values percent-encoded.
    static std::string noticeURL(const std::string& projectId, const std::string& userId);
    // Whether the bound phone is the configured test account (never for an empty setting or phone).
    static bool isTestAccountPhone(const std::optional<std::string>& bindPhone);

private:
    std::shared_ptr<HomeViewController> self();
    std::weak_ptr<HomeViewController> weakSelf();
    void buildTitleButton();
    void endRefreshing();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    void sendModuleEntryLog(const std::string& moduleId);
    void reloadCollectionView();
    void showNotices(const std::vector<MessageModel>& notices);
    void noticesFailed(const RequestError& error);
    // Asks a load for the estate chosen now; the first ask for another estate drops what the page holds of the
    // one before.
    EstateAnswers::Ask askFor(EstateAnswers::Load load);
    bool takes(const EstateAnswers::Ask& ask);
    // The failure of a load: toasted, then `then`, while the load's ask is current; quiet once superseded.
    RequestFailure toastUnlessSuperseded(
        const EstateAnswers::Ask& ask, const std::string& what, RequestFailure::Handler then);
    void dropAnswersOfEstateBefore();
    void dropNotices();

    std::string m_projectId { "-1" };
    std::string m_projectName { "首页" };
    std::vector<AdImgSlideInfo> m_slideInfoArray;
    std::vector<std::string> m_adImgArray;
    std::vector<MessageModel> m_dataSourceArray;
    std::vector<std::string> m_typeArray;
    std::vector<std::string> m_titleArray;
    std::vector<std::string> m_typeDatas;
    std::vector<std::string> m_titleDatas;
    std::vector<ServiceItem> m_communityServiceItemArray;
    std::optional<AdImgSlideInfo> m_limitBuyReplaceContent;
    std::vector<SurroundBusinessModel> m_easyLiveDataArray;
    std::optional<std::string> m_sellersFailure;
    std::optional<std::string> m_noticesFailure;
    EstateAnswers m_answers;
    std::shared_ptr<CartBottomBar> m_carBar;
    std::weak_ptr<CommunityMessageCollectionViewCell> m_cell;
    std::shared_ptr<foundation::Timer> m_timer;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    double m_collectionViewHeight { 0 };
    std::shared_ptr<ui::View> m_navRightView;
    std::shared_ptr<ui::RefreshControl> m_refreshControl;
    std::shared_ptr<ui::View> m_titleView;
    std::shared_ptr<ui::Button> m_titleButton;
    ui::Rect m_rect;
    bool m_isWillClick { false };

    DoorState m_doorState;
    std::shared_ptr<GattManager> m_gattManager;
    std::shared_ptr<WMAlertView> m_alertView;
    std::shared_ptr<HomeShakeToOpen> m_shakeToOpen;
    std::shared_ptr<HomeCashCoupon> m_cashCoupon;
    // The banner's placeholder, asked for before the banner is laid out so that a decoder thread has it early.
    ui::Image m_slidePlaceholder;
};
