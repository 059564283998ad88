/*
 * Runs the butler tab. viewDidLoad builds the grid and fixes the six service rows, and each
 * appearance reloads the project's pictures and refreshes the door right. A tap opens a screen or
 * asks for sign-in; for the visitor tile, it asks the door-key service again before deciding.
 * Pictures land in m_picArray and reach the header only when the grid reloads. Popups share one
 * slot, m_alertView, so a new popup removes the last one, and leaving the screen removes it too.
 * The picture request holds the page strongly, while the door requests hold it weakly.
 */
#include "home/butler/HouseKeepViewController.h"

#include "access/DoorState.h"
#include "access/visitors/NewVieitorViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "app/XmlReader.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/WMAlertView.h"
#include "home/AdImgSlideInfo.h"
#include "home/FirstFooterView.h"
#include "home/butler/HouseKeepHeadCollectionReusableView.h"
#include "home/butler/MessageViewController.h"
#include "home/bills/PropertyBillWebViewController.h"
#include "home/questionnaires/QuestionnaireSurveyViewController.h"
#include "home/butler/UserfulTelNoListViewController.h"
#include "home/FirstHeaderView.h"
#include "home/repairs/CategorySelectedViewController.h"
#include "home/service/CustomerServiceCenterCollectionViewCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <chrono>

namespace {

// Subtracted from the screen height so the grid sits between the top bars and the tab bar: a
// 667-point screen gives 667 - 64 - 49 = 554.
constexpr double kTabBarHeight { 49 };
constexpr double kTopBarsHeight { 64 };
// Height of every service tile; the width comes from sizeForItemAtIndexPath.
constexpr double kItemHeight { 105 };
// registNib and viewForSupplementaryElementOfKind must use the same identifiers, or a dequeue
// finds no maker.
constexpr const char* kHeaderIdentifier { "HouseKeepHeadCollectionReusableView" };
constexpr const char* kFooterIdentifier { "FirstFooterView" };

}

// shared_from_this works only once the page is owned by a shared_ptr. The cast gives the concrete
// type that the callbacks and the collection's data source and delegate need.
std::shared_ptr<HouseKeepViewController> HouseKeepViewController::self()
{
    return std::static_pointer_cast<HouseKeepViewController>(shared_from_this());
}

void HouseKeepViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Every popup later shown uses this frame, taken once from the view's bounds at load.
    m_rect = DoorState::popupFrame(view()->bounds());

    auto screen = ui::Window::screenSize();
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // Fills the screen width and the height left between the bars, under the fixed top bars.
    m_collection = ui::make<ui::CollectionView>(
        ui::Rect(0, 0, screen.width, screen.height - kTopBarsHeight - kTabBarHeight), layout);
    m_collection->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_collection->setAlwaysBounceVertical(true);
    view()->addSubview(m_collection);
    // Makers are registered and the rows are built before the data source is set, so the first
    // count and dequeue find both.
    registNib();
    initBasicDataInfo();
    m_collection->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self()));
    m_collection->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self()));

    setTitle("管家");
    auto& defaults = foundation::UserDefaults::standard();
    // The user id stays absent when none is stored, and sendModuleEntryLog then sends no
    // parameters. A missing project id becomes empty.
    m_pointuserId = defaults.string("User_UserId_Key");
    m_pointprojectId = defaults.string("projectId").value_or(std::string());
}

void HouseKeepViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The base screen hides the tab bar; a tab's root screen shows it again.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
    // Both requests run on every appearance, so pictures and door status are refreshed each time
    // the tab shows.
    getSlideListDataFromService();
    fetchDoorAccessState();
}

void HouseKeepViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // A popup left on screen, such as one waiting for the "认证" tap, goes away with the page.
    if (m_alertView)
        m_alertView->removeFromSuperview();
}

void HouseKeepViewController::registNib()
{
    m_collection->registerCell(
        CustomerServiceCenterCollectionViewCell::kIdentifier, [] { return CustomerServiceCenterCollectionViewCell::make(); });
    m_collection->registerSupplementaryView(ui::CollectionView::ElementKindSectionHeader, kHeaderIdentifier,
        [] { return HouseKeepHeadCollectionReusableView::make(); });
    m_collection->registerSupplementaryView(
        ui::CollectionView::ElementKindSectionFooter, kFooterIdentifier, [] { return FirstFooterView::make(); });
}

void HouseKeepViewController::initBasicDataInfo()
{
    // Pictures start empty until the server replies. The order of the rows must match the cases of
    // didSelectItemAtIndexPath: moving a row changes what its tile opens.
    m_picArray.clear();
    m_serviceArray = {
        { "PostItRepairNorImg", "PostItRepairPreImg", "工程报修" },
        { "PropertyBillNorImg", "PropertyBillPreImg", "物业缴费" },
        { "VisitorAccessNor", "VisitorAccessPre", "访客通行" },
        { "ConvenientPhoneNor", "ConvenientPhonePre", "办事通" },
        { "MyProperty", "MyPropertyPre", "物业通知" },
        { "MyQuestion", "MyQuestionPre", "问卷调查" },
    };
}

void HouseKeepViewController::reloadGrid()
{
    // A reply arriving before the grid exists only updates the data.
    if (m_collection)
        m_collection->reloadData();
}

void HouseKeepViewController::getSlideListDataFromService()
{
    Parameters parameters {
        { "projectId", foundation::UserDefaults::standard().string("projectId").value_or(std::string()) },
    };
    // Captured strongly, so the page lives until the reply or the failure arrives.
    auto page = self();
    getArrayFromServer(
        "rest/projectSettingInfo", "projectSettingList", std::string("GET"), parameters, "tbgProjectSetting",
        [page](RecordList records) {
            // Each successful reply replaces the paths with one per record, in the server's order.
            // An empty list clears them.
            page->m_picArray.clear();
            for (auto& record : records)
                page->m_picArray.push_back(AdImgSlideInfo { record }.picPath);
            page->reloadGrid();
        },
        RequestFailure::toast([page](const RequestError&) { page->reloadGrid(); }));
}

void HouseKeepViewController::fetchDoorAccessState()
{
    // Held weakly: an answer arriving after the page is gone is dropped.
    std::weak_ptr<HouseKeepViewController> weak = self();
    DoorKeyClient::requestDoorRight([weak](const DoorKeyClient::Outcome& outcome) {
        auto page = weak.lock();
        if (!page)
            return;
        // The right kept here is shown nowhere, and the visitor gate asks for it anew and says its failure.
        if (!outcome.delivered) {
            RequestFailure::quiet("a background refresh of the door right, which the visitor gate asks anew")(
                outcome.error);
            return;
        }
        // Only a successful reply changes the kept status; a refusal leaves the previous one.
        if (outcome.reply.isSuccess())
            page->m_authStatus = outcome.reply.authStatus;
    });
}

void HouseKeepViewController::visitorGate()
{
    std::weak_ptr<HouseKeepViewController> weak = self();
    DoorKeyClient::requestDoorRight([weak](const DoorKeyClient::Outcome& outcome) {
        if (auto page = weak.lock())
            page->gateAnswered(outcome);
    });
}

void HouseKeepViewController::gateAnswered(const DoorKeyClient::Outcome& outcome)
{
    // An undelivered request is only reported; no popup is shown and nothing is pushed.
    if (!outcome.delivered) {
        RequestFailure::toast()(outcome.error);
        return;
    }
    const auto& reply = outcome.reply;
    if (reply.isSuccess()) {
        // The gate decides with the answer it just got, not with one left by an earlier appearance.
        m_authStatus = reply.authStatus;
        // Only "1" opens the invitation. Any other status shows the failure popup, which is
        // removed after kPopupSeconds.
        if (m_authStatus == "1")
            pushScreen(std::make_shared<NewVieitorViewController>(), false);
        else
            showPopup("提示", "认证失败", "取消", "", true);
        return;
    }
    // The stored verification status picks the popup. "NO", "CANCLE" or an empty string offers to
    // start verification, and "MID" says verification is under way. Any other value, or none
    // stored, shows nothing.
    if (reply.is(DoorKeyReply::kNotAuthenticated)) {
        auto status = foundation::UserDefaults::standard().string("authenStatus");
        if (status == "NO" || status == "CANCLE" || status == "") {
            auto popup = showPopup("认证", "先认证才可以开门哦!", "取消", "认证", false);
            std::weak_ptr<HouseKeepViewController> weak = self();
            // The "认证" button pushes the address book with these two settings. The page is held
            // weakly, so a tap after the hub is gone does nothing.
            popup->setLookBaojiaBlock([weak] {
                auto page = weak.lock();
                if (!page)
                    return;
                auto addressBook = std::make_shared<RoadAddressManageViewController>();
                addressBook->setIsAddressSel(2);
                addressBook->setShowType(1);
                page->pushScreen(addressBook, true);
            });
        } else if (status == "MID") {
            showPopup("认证中", "物业人员会尽快为您认证，请等待通知哦", "好", "", true);
        }
        return;
    }
    // Each refusal other than these two, and other than missing verification, is reported as the
    // door being far away or upgrading.
    if (reply.is(DoorKeyReply::kNoDoorService)) {
        Common::showBottomToast(kNoDoorService);
        return;
    }
    Common::showBottomToast(kFarOrUpgrading);
}

std::shared_ptr<WMAlertView> HouseKeepViewController::showPopup(const std::string& title, const std::string& message,
    const std::string& cancel, const std::string& other, bool removeLater)
{
    // Only one popup is on screen at a time: the previous one is removed first.
    if (m_alertView)
        m_alertView->removeFromSuperview();
    auto popup = WMAlertView::make(m_rect, title, message, cancel, other);
    popup->showOver(*view());
    m_alertView = popup;
    // The timer holds the popup only weakly, so it never keeps a released popup alive. With
    // kPopupSeconds 3, this is a one-shot timer of 3000 ms.
    if (removeLater) {
        std::weak_ptr<WMAlertView> weakPopup = popup;
        foundation::RunLoop::main().scheduleTimer(
            std::chrono::milliseconds(static_cast<int>(kPopupSeconds * 1000)), false, [weakPopup](foundation::Timer&) {
                if (auto shown = weakPopup.lock())
                    shown->removeFromSuperview();
            });
    }
    return popup;
}

void HouseKeepViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen, bool animated)
{
    // A null screen, as when sign-in was asked for instead, pushes nothing; so does a page outside
    // a navigation stack.
    if (screen && navigationController())
        navigationController()->pushViewController(screen, animated);
}

void HouseKeepViewController::sendModuleEntryLog(const std::string& moduleId)
{
    Parameters parameters;
    // A hub loaded before anybody signed in sends the log with no parameters at all.
    if (m_pointuserId) {
        parameters = {
            { "ownerId", *m_pointuserId },
            { "projectId", m_pointprojectId },
            { "moduleId", moduleId },
            { "fromId", "40" },
        };
    }
    // A document is the log's receipt; nobody waits on it, and a reply that is none is logged.
    getOrignStringFromServer(
        "rest/userInfo", "saveHvrLoginLog", std::string("GET"), parameters,
        [](const std::string& text) { return XmlReader::getStringFromXML(text); }, [](const std::string&) {},
        RequestFailure::quiet("a usage log of the service entered"));
}

void HouseKeepViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    // Tiles 1 and 5 need a signed-in resident. Without one they ask for sign-in and push nothing,
    // but still send their entry log.
    auto signedIn = LoginConfig::Instance().userLogged();
    std::shared_ptr<ui::ViewController> page;
    std::string moduleId;
    switch (indexPath.row) {
    case 0:
        page = std::make_shared<CategorySelectedViewController>();
        moduleId = "10";
        break;
    case 1:
        moduleId = "40";
        if (signedIn) {
            kits::Statistics::shared().event("PropertyPayment_housekeeper_icon");
            page = std::make_shared<PropertyBillWebViewController>();
        } else {
            Common::weiXinLoginOrIphoneLogin();
        }
        break;
    // The visitor tile decides later, in gateAnswered, and sends no entry log.
    case 2:
        visitorGate();
        return;
    case 3:
        page = std::make_shared<UserfulTelNoListViewController>();
        moduleId = "50";
        break;
    case 4:
        page = std::make_shared<MessageViewController>();
        moduleId = "20";
        break;
    case 5:
        moduleId = "60";
        if (signedIn)
            page = std::make_shared<QuestionnaireSurveyViewController>();
        else
            Common::weiXinLoginOrIphoneLogin();
        break;
    // Rows past the six services do nothing.
    default:
        return;
    }
    sendModuleEntryLog(moduleId);
    pushScreen(page, true);
}

int HouseKeepViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    // The grid has exactly as many tiles as service rows, six as built.
    return static_cast<int>(m_serviceArray.size());
}

std::shared_ptr<ui::CollectionViewCell> HouseKeepViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<CustomerServiceCenterCollectionViewCell>(
        view.dequeueReusableCell(CustomerServiceCenterCollectionViewCell::kIdentifier, indexPath));
    cell->setBackgroundColor(ui::Color::whiteColor());
    // at() throws for a row outside the service rows, so the count and the rows must stay in step.
    cell->setCell(m_serviceArray.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> HouseKeepViewController::viewForSupplementaryElementOfKind(
    ui::CollectionView& view, const std::string& kind, const ui::IndexPath& indexPath)
{
    // The footer only draws the thin line under the grid.
    if (kind == ui::CollectionView::ElementKindSectionFooter)
        return view.dequeueReusableSupplementaryView(kind, kFooterIdentifier, indexPath);
    // Every header dequeue reloads the current pictures, so it is the reload after a picture reply
    // that puts them on screen.
    auto header = std::static_pointer_cast<HouseKeepHeadCollectionReusableView>(
        view.dequeueReusableSupplementaryView(kind, kHeaderIdentifier, indexPath));
    // The project's pictures in the order of their paths, turning on their own when there is more than one.
    header->loadHeaderCell(m_picArray, m_picArray.size() > 1);
    return header;
}

ui::Size HouseKeepViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    // Three tiles per row: a third of the width less 0.5, to leave room for the 0.5 gaps. A
    // 375-point screen gives 124.5, and 3 × 124.5 + 2 × 0.5 = 374.5.
    return { ui::Window::screenSize().width / 3 - 0.5, kItemHeight };
}

ui::EdgeInsets HouseKeepViewController::insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    return { 0, 0, 0, 0 };
}

double HouseKeepViewController::minimumLineSpacingForSectionAtIndex(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    // The 0.5 gaps let the grey background show as thin lines between the white tiles.
    return 0.5;
}

double HouseKeepViewController::minimumInteritemSpacingForSectionAtIndex(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    return 0.5;
}

ui::Size HouseKeepViewController::referenceSizeForHeaderInSection(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    auto width = ui::Window::screenSize().width;
    // The height follows the width: a 375-point screen gives 0.4 × 375 + 30 = 180.
    return { width, 0.4 * width + 30 };
}

ui::Size HouseKeepViewController::referenceSizeForFooterInSection(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    // A 0.5-point footer, drawn as a hairline.
    return { ui::Window::screenSize().width, 0.5 };
}
