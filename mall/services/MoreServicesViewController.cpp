/*
 * Runs the more-services grid. viewDidLoad builds a collection view that uses the page as both its
 * data source and its delegate, plus a pull-down refresh control. Each appearance or pull asks the
 * server for the project's service kinds. A successful answer replaces m_serviceArray, and three
 * fixed ids are appended after it. A failed request adds them only when the list is still empty,
 * so a grid already shown is kept. The callbacks hold the page weakly and do nothing once it is
 * gone. Cells read m_serviceArray by item index, and a tap pushes the detail page with that
 * entry's id.
 */
#include "mall/services/MoreServicesViewController.h"

#include "app/Common.h"
#include "app/LoginConfig.h"
#include "mall/services/ConvenienceServiceCollectionViewCell.h"
#include "mall/services/DetailServiceViewController.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

void MoreServicesViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("更多服务");
    setNavBarLeftItemAsBackArrow();
    // Starts empty, so a first load that fails still finds the list empty and shows the fixed
    // kinds.
    m_serviceArray.clear();

    auto screen = ui::Window::screenSize();
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    m_collectionView = ui::make<ui::CollectionView>(ui::Rect(0, 0, screen.width, screen.height - 64), layout);
    m_collectionView->setBackgroundColor(ui::Color::whiteColor());
    m_collectionView->registerCell(ConvenienceServiceCollectionViewCell::Identifier,
        [] { return std::make_shared<ConvenienceServiceCollectionViewCell>(); });
    auto self = std::static_pointer_cast<MoreServicesViewController>(shared_from_this());
    m_collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    view()->addSubview(m_collectionView);

    m_refreshControl = std::make_shared<ui::RefreshControl>();
    std::weak_ptr<MoreServicesViewController> weak = self;
    // The closure holds the page weakly, because the page owns the control and a strong capture
    // would keep both alive.
    m_refreshControl->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->getConvenienceServiceDataFromService();
    };
    m_collectionView->setRefreshHeader(m_refreshControl);
}

void MoreServicesViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    getConvenienceServiceDataFromService();
}

void MoreServicesViewController::addDefaultServices()
{
    // These entries carry only an id, with no name or logo, and they always come after the
    // server's kinds.
    for (const char* id : { "64", "63", "65" }) {
        ServiceList entry;
        entry.serviceId = id;
        m_serviceArray.push_back(entry);
    }
}

void MoreServicesViewController::getConvenienceServiceDataFromService()
{
    Parameters parameters { { "projectId", m_projectId }, { "serviceType", "-1" } };
    auto& record = LoginConfig::Instance();
    // The user id is sent only for a signed-in user; a guest's request goes without it.
    if (record.userLogged())
        parameters.emplace_back("userId", record.userID());
    std::weak_ptr<MoreServicesViewController> weak
        = std::static_pointer_cast<MoreServicesViewController>(shared_from_this());
    getArrayFromServer(
        "rest/crmServiceInfo", "serviceTypeList", std::string("GET"), parameters, "serviceType",
        [weak](RecordList list) {
            auto self = weak.lock();
            if (!self)
                return;
            // Cleared before filling, so a reload does not repeat entries or the fixed kinds added
            // by the last load.
            self->m_serviceArray.clear();
            for (auto& each : list) {
                ServiceList entry;
                entry.initWithDictionary(each);
                self->m_serviceArray.push_back(entry);
            }
            self->addDefaultServices();
            // The spinner is stopped on both paths, so a pull-down ends whether the request
            // succeeds or fails.
            self->m_refreshControl->endRefreshing();
            self->m_collectionView->reloadData();
        },
        RequestFailure::toast([weak](const RequestError&) {
            auto self = weak.lock();
            if (!self)
                return;
            // After an earlier success the list already ends with the fixed kinds and is left as
            // it stands; only an empty list gets them here.
            if (self->m_serviceArray.empty()) {
                self->addDefaultServices();
                self->m_collectionView->reloadData();
            }
            self->m_refreshControl->endRefreshing();
        }));
}

int MoreServicesViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    return static_cast<int>(m_serviceArray.size());
}

std::shared_ptr<ui::CollectionViewCell> MoreServicesViewController::cellForItemAtIndexPath(
    ui::CollectionView& collection, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ConvenienceServiceCollectionViewCell>(
        collection.dequeueReusableCell(ConvenienceServiceCollectionViewCell::Identifier, indexPath));
    // at() checks the index against the list before the cell is filled.
    if (cell)
        cell->loadCellData(m_serviceArray.at(static_cast<size_t>(indexPath.item())));
    return cell;
}

ui::Size MoreServicesViewController::sizeForItemAtIndexPath(
    ui::CollectionView& collection, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    // Four squares to a row, each a quarter of the width rounded down; e.g. a width of 375 gives
    // sides of 93.
    double side = std::floor(collection.bounds().size.width / 4);
    return ui::Size { side, side };
}

void MoreServicesViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    auto* navigation = navigationController();
    // A tap with no navigation stack, or past the end of the list, does nothing.
    if (!navigation || static_cast<size_t>(indexPath.item()) >= m_serviceArray.size())
        return;
    auto detail = std::make_shared<DetailServiceViewController>();
    // A kind without an id opens the detail page with an empty id.
    detail->setServiceId(m_serviceArray[static_cast<size_t>(indexPath.item())].serviceId.value_or(""));
    navigation->pushViewController(detail, true);
}
