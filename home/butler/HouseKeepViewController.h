/*
 * Declares the butler tab's page, which is its own grid data source and layout delegate. Public
 * getters expose its state read-only. Private helpers handle the visitor gate's answer, the single
 * popup, pushes and the entry log.
 */
#pragma once

#include "access/DoorKeyClient.h"
#include "app/BaseViewController.h"
#include "platform/ui/CollectionView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class WMAlertView;

// "管家", the second tab: six property services in a grid under the project's pictures. Before the visitor
// invitation opens, the door-key service says whether the resident may invite; its answer is asked again on
// every appearance. Each service tap but the visitor gate is also written to the module-entry log.
class HouseKeepViewController : public BaseViewController,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegateFlowLayout {
public:
    // Bottom toasts for door-key refusals other than missing verification.
    static constexpr const char* kNoDoorService { "已认证的社区暂无开门服务哦" };
    static constexpr const char* kFarOrUpgrading { "门禁较远或升级，请靠前或刷卡" };
    // How long the popups shown with removal stay, in seconds; showPopup turns this into
    // milliseconds.
    static constexpr double kPopupSeconds { 3 };

    // Picture, pressed picture, title.
    using ServiceRow = std::vector<std::string>;

    std::string className() const override { return "HouseKeepViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Needs m_collection to exist; viewDidLoad calls it right after building the grid.
    void registNib();
    void initBasicDataInfo();
    // This and fetchDoorAccessState run on every appearance.
    void getSlideListDataFromService();
    void fetchDoorAccessState();
    // The "访客通行" tile.
    void visitorGate();

    const ui::Rect& rect() const { return m_rect; }
    const std::optional<std::string>& pointuserId() const { return m_pointuserId; }
    const std::string& pointprojectId() const { return m_pointprojectId; }
    const std::shared_ptr<WMAlertView>& alertView() const { return m_alertView; }
    const std::optional<std::string>& authStatus() const { return m_authStatus; }
    const std::vector<ServiceRow>& ServiceArray() const { return m_serviceArray; }
    const std::vector<std::string>& PicArray() const { return m_picArray; }
    std::shared_ptr<ui::CollectionView> collection() const { return m_collection; }

    // Grid.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(
        ui::CollectionView&, const std::string& kind, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;
    ui::EdgeInsets insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    double minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    double minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    ui::Size referenceSizeForHeaderInSection(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    ui::Size referenceSizeForFooterInSection(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;

private:
    // Valid only once the page is owned by a shared_ptr.
    std::shared_ptr<HouseKeepViewController> self();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen, bool animated);
    void sendModuleEntryLog(const std::string& moduleId);
    void gateAnswered(const DoorKeyClient::Outcome& outcome);
    std::shared_ptr<WMAlertView> showPopup(const std::string& title, const std::string& message,
        const std::string& cancel, const std::string& other, bool removeLater);
    void reloadGrid();

    // The frame every popup uses, fixed at viewDidLoad.
    ui::Rect m_rect;
    // Absent when no user id was stored at load; the entry log then goes without parameters.
    std::optional<std::string> m_pointuserId;
    std::string m_pointprojectId;
    // The popup on screen, if any; showPopup removes it before showing the next one.
    std::shared_ptr<WMAlertView> m_alertView;
    // The status from the last successful door-key reply. The visitor gate overwrites it before
    // deciding, and only "1" lets the resident in.
    std::optional<std::string> m_authStatus;
    std::vector<ServiceRow> m_serviceArray;
    // Paths from the last successful picture reply, in the server's order; the header reads them
    // on each reload.
    std::vector<std::string> m_picArray;
    std::shared_ptr<ui::CollectionView> m_collection;
};
