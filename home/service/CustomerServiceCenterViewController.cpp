/*
 * Runs the customer-service hub as a two-section collection view. Section 0 is a header with
 * property-message and hotline buttons over eight service tiles in rows of four; section 1 is a
 * header over five frequent questions. The controller is both data source and flow-layout
 * delegate, and m_msgSelIndexPath is the state shared between them: selecting a question toggles
 * it, reloadData rebuilds, and both cellForItem and sizeForItem read it so the open cell and its
 * item height agree. Tile taps push other screens through the navigation controller.
 */
#include "home/service/CustomerServiceCenterViewController.h"

#include "account/PersonalCenterHotlineViewController.h"
#include "account/PersonalCenterSuggestViewController.h"
#include "app/Screens.h"
#include "home/butler/MessageViewController.h"
#include "home/repairs/PostRepairEditViewController.h"
#include "home/service/CustomerServiceCenterCollectionMsgViewCell.h"
#include "home/service/CustomerServiceCenterCollectionViewCell.h"
#include "home/service/CustomerServiceMsgHeadView.h"
#include "home/service/CustomerServicePropertyHeadView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

// These section indices are used by every data-source and layout callback below.
constexpr int kTileSection = 0;
constexpr int kQuestionSection = 1;
constexpr double kTabBarHeight = 49;
// The two header identifiers are registered and dequeued under these same strings.
const std::string kTileHeader { "CustomerServicePropertyHeadView" };
const std::string kQuestionHeader { "CustomerServiceMsgHeadView" };

}

std::shared_ptr<CustomerServiceCenterViewController> CustomerServiceCenterViewController::self()
{
    // Only valid once the controller is owned by a shared_ptr. It is used to hand the collection
    // view its data source and delegate, and to make weak references for the header callbacks.
    return std::static_pointer_cast<CustomerServiceCenterViewController>(shared_from_this());
}

void CustomerServiceCenterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("客服中心");
    setNavBarLeftItemAsBackArrow();
    // Each tile row is an image name then a title, the two-entry form setCell takes; the order
    // must match the switch in didSelectItemAtIndexPath.
    m_propertyArray = {
        { "CustomServicePraise", "点赞物业" },
        { "CustomServiceMail", "周边商家" },
        { "CustomServiceNews", "生活资讯" },
        { "CustomServiceTip", "温馨提示" },
        { "CustomServiceGovermentNews", "政府公告" },
        { "CustomServiceKey", "门禁卡" },
        { "CustomServiceExpress", "快递服务" },
        { "CustomServiceNego", "邻里协调" },
    };
    m_msgArray = { "我的积分如何兑换？", "未按时缴费如何收取滞纳金？", "已购买的商品如何退换货？", "如何获得业主认证？",
        "物业费多久交一次？" };

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    m_collection = ui::make<ui::CollectionView>(view()->bounds(), layout);
    m_collection->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_collection->setAlwaysBounceVertical(true);
    // Index 0 puts the collection behind every other subview of the page.
    view()->insertSubview(m_collection, 0);
    // Registers every identifier that the data-source methods later dequeue.
    registNibForCollectionVew();
    m_collection->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self()));
    m_collection->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self()));
    setHidesBottomBarWhenPushed(false);
}

void CustomerServiceCenterViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Shows the tab bar and forces its height to 49 on every appearance, keeping its position and
    // width.
    if (auto* tabs = tabBarController()) {
        tabs->setTabBarHidden(false);
        auto bar = tabs->tabBar();
        auto frame = bar->frame();
        bar->setFrame(ui::Rect(frame.x(), frame.y(), frame.width(), kTabBarHeight));
    }
}

void CustomerServiceCenterViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The null check covers any layout pass that comes before the collection exists.
    if (m_collection)
        m_collection->setFrame(view()->bounds());
}

void CustomerServiceCenterViewController::registNibForCollectionVew()
{
    m_collection->registerCell(CustomerServiceCenterCollectionViewCell::kIdentifier,
        [] { return CustomerServiceCenterCollectionViewCell::make(); });
    m_collection->registerCell(CustomerServiceCenterCollectionMsgViewCell::kIdentifier,
        [] { return CustomerServiceCenterCollectionMsgViewCell::make(); });
    m_collection->registerSupplementaryView(
        ui::CollectionView::ElementKindSectionHeader, kTileHeader, [] { return CustomerServicePropertyHeadView::make(); });
    m_collection->registerSupplementaryView(
        ui::CollectionView::ElementKindSectionHeader, kQuestionHeader, [] { return CustomerServiceMsgHeadView::make(); });
}

void CustomerServiceCenterViewController::push(std::shared_ptr<ui::ViewController> page)
{
    // Does nothing for a null page, or when the controller is not inside a navigation controller.
    if (page && navigationController())
        navigationController()->pushViewController(std::move(page), true);
}

void CustomerServiceCenterViewController::toPropertyMessage()
{
    auto messages = std::make_shared<MessageViewController>();
    // The header opens the messages in free-discussion mode, unlike the plain page that tiles 2 to
    // 4 push.
    messages->setIsFreeDiscuss(true);
    push(messages);
}

void CustomerServiceCenterViewController::toHotline() { push(std::make_shared<PersonalCenterHotlineViewController>()); }

double CustomerServiceCenterViewController::sizeCellHeight() const
{
    // Every question shares the one kAnswer, so one height fits whichever question is open.
    return CustomerServiceCenterCollectionMsgViewCell::unfoldedHeight(kAnswer, ui::Window::screenSize().width);
}

int CustomerServiceCenterViewController::numberOfSectionsInCollectionView(ui::CollectionView&) { return 2; }

int CustomerServiceCenterViewController::numberOfItemsInSection(ui::CollectionView&, int section)
{
    if (section == kTileSection)
        return static_cast<int>(m_propertyArray.size());
    if (section == kQuestionSection)
        return static_cast<int>(m_msgArray.size());
    return 0;
}

std::shared_ptr<ui::CollectionViewCell> CustomerServiceCenterViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    // The row indexes the arrays with at, which throws for a row past their end.
    auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.section == kTileSection) {
        auto cell = std::static_pointer_cast<CustomerServiceCenterCollectionViewCell>(
            view.dequeueReusableCell(CustomerServiceCenterCollectionViewCell::kIdentifier, indexPath));
        cell->setBackgroundColor(ui::Color::whiteColor());
        cell->setCell(m_propertyArray.at(row));
        return cell;
    }
    auto cell = std::static_pointer_cast<CustomerServiceCenterCollectionMsgViewCell>(
        view.dequeueReusableCell(CustomerServiceCenterCollectionMsgViewCell::kIdentifier, indexPath));
    cell->setCell(m_msgArray.at(row), kAnswer);
    // Only the row matching the stored selection unfolds. Every reused cell is set one way or the
    // other, so no earlier fold state carries over.
    if (m_msgSelIndexPath == indexPath.row)
        cell->showDetail();
    else
        cell->hideDetail();
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> CustomerServiceCenterViewController::viewForSupplementaryElementOfKind(
    ui::CollectionView& view, const std::string& kind, const ui::IndexPath& indexPath)
{
    // The question header needs no setup; only the tile header gets callbacks.
    if (indexPath.section != kTileSection)
        return view.dequeueReusableSupplementaryView(kind, kQuestionHeader, indexPath);
    auto header = std::static_pointer_cast<CustomerServicePropertyHeadView>(
        view.dequeueReusableSupplementaryView(kind, kTileHeader, indexPath));
    // The blocks capture a weak reference, so the header holding them does not keep the page
    // alive, and a tap after the page is gone does nothing.
    std::weak_ptr<CustomerServiceCenterViewController> weak = self();
    header->PropertyBlock = [weak] {
        if (auto page = weak.lock())
            page->toPropertyMessage();
    };
    header->HotLineBlock = [weak] {
        if (auto page = weak.lock())
            page->toHotline();
    };
    return header;
}

void CustomerServiceCenterViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (indexPath.section == kQuestionSection) {
        // Tapping the open question closes it; tapping another opens that one and closes the
        // first. For example, with 2 open, tapping 4 leaves only 4 open.
        m_msgSelIndexPath = m_msgSelIndexPath == indexPath.row ? std::nullopt : std::optional<int>(indexPath.row);
        // A full reload lets both the cell states and the item heights pick up the new selection.
        m_collection->reloadData();
        return;
    }
    if (indexPath.section != kTileSection)
        return;
    // Rows follow m_propertyArray: 0 praise, 1 nearby businesses, 2 to 4 news, tips and notices, 6
    // express service and 7 neighbour coordination.
    switch (indexPath.row) {
    case 0:
        push(std::make_shared<PersonalCenterSuggestViewController>());
        break;
    case 1:
        push(Screens::make(Screens::shared().surroundBusiness, "SurroundBusinessViewController"));
        break;
    case 2:
    case 3:
    case 4:
        push(std::make_shared<MessageViewController>());
        break;
    case 6:
    case 7: {
        auto editor = std::make_shared<PostRepairEditViewController>();
        // These two tiles share the repair editor and differ only in the service id passed.
        editor->setServiceId(indexPath.row == 6 ? "67" : "23");
        push(editor);
        break;
    }
    default:
        // The access-card tile opens nothing.
        break;
    }
}

ui::Size CustomerServiceCenterViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath& indexPath)
{
    double width = ui::Window::screenSize().width;
    // Four tiles per row. For example, a 375-wide screen gives 93.75 by 105 items, which with zero
    // spacing fill exactly two rows.
    if (indexPath.section == kTileSection)
        return { width / 4, TileHeight };
    if (indexPath.section == kQuestionSection) {
        // Questions span the full width; only the selected one is tall enough to show its answer.
        return { width,
            m_msgSelIndexPath == indexPath.row ? sizeCellHeight() : CustomerServiceCenterCollectionMsgViewCell::FoldedHeight };
    }
    return { 0, 0 };
}

ui::EdgeInsets CustomerServiceCenterViewController::insetForSectionAtIndex(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    // Zero insets and spacing let the item widths add up exactly to the screen width.
    return { 0, 0, 0, 0 };
}

double CustomerServiceCenterViewController::minimumLineSpacingForSectionAtIndex(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    return 0;
}

double CustomerServiceCenterViewController::minimumInteritemSpacingForSectionAtIndex(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    return 0;
}

ui::Size CustomerServiceCenterViewController::referenceSizeForHeaderInSection(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int section)
{
    // Each section has its own header height; any other section gets none.
    double width = ui::Window::screenSize().width;
    if (section == kTileSection)
        return { width, TileHeaderHeight };
    if (section == kQuestionSection)
        return { width, QuestionHeaderHeight };
    return { 0, 0 };
}

ui::Size CustomerServiceCenterViewController::referenceSizeForFooterInSection(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    return { 0, 0 };
}
