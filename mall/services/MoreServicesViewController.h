#pragma once

#include "app/BaseViewController.h"
#include "mall/services/ServiceList.h"
#include "platform/ui/CollectionView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class RefreshControl;
}

// "更多服务": the project's home-service kinds in a grid of four to a row, loaded on every appearance and
// on pull-down, always ending with the three kinds the app knows itself; a tap opens the service's detail.
class MoreServicesViewController : public BaseViewController, public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegateFlowLayout {
public:
    std::string className() const override { return "MoreServicesViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::string& projectId() const { return m_projectId; }
    void setProjectId(std::string projectId) { m_projectId = std::move(projectId); }
    const std::vector<ServiceList>& serviceArray() const { return m_serviceArray; }
    std::shared_ptr<ui::CollectionView> collectionView() const { return m_collectionView; }

    void getConvenienceServiceDataFromService();

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

private:
    void addDefaultServices();

    std::string m_projectId;
    std::vector<ServiceList> m_serviceArray;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::RefreshControl> m_refreshControl;
};
