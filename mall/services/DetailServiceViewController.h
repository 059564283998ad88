#pragma once

#include "app/BaseViewController.h"
#include "mall/services/ServiceDetail.h"
#include "platform/ui/RecordLoad.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
class View;
}

// "服务详情": one home service, reloaded on every appearance: its picture, name, pay mode, the price (for a
// service paid when booked) or the way to its price description, its coupon kinds and description, and the
// button that books it.
class DetailServiceViewController : public BaseViewController {
public:
    std::string className() const override { return "DetailServiceViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::string& serviceId() const { return m_serviceId; }
    void setServiceId(std::string serviceId) { m_serviceId = std::move(serviceId); }
    const std::optional<ServiceDetail>& detail() const { return m_detail; }

    void getDataFromServer();
    void displayServiceDetailInfo();
    // The book button and the price-detail button.
    void actionJumpToEditOrderInfo();
    void actionJumpToPriceDetail();

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::View> headerView() const { return m_headerView; }
    std::shared_ptr<ui::ImageView> servicePicture() const { return m_servicePicture; }
    std::shared_ptr<ui::Label> serviceNameLabel() const { return m_serviceName; }
    std::shared_ptr<ui::Label> servicePriceLabel() const { return m_servicePrice; }
    std::shared_ptr<ui::Button> payTypeBtn() const { return m_payTypeBtn; }
    std::shared_ptr<ui::Button> priceDetailBtn() const { return m_priceDetailBtn; }
    std::shared_ptr<ui::View> labelView() const { return m_labelView; }
    std::shared_ptr<ui::Label> serviceDetailLabel() const { return m_serviceDetail; }
    std::shared_ptr<ui::View> footerView() const { return m_footerView; }
    std::shared_ptr<ui::Button> bookButton() const { return m_myButton; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

private:
    std::string m_serviceId;
    std::optional<ServiceDetail> m_detail;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<ui::View> m_footerView;
    std::shared_ptr<ui::ImageView> m_servicePicture;
    std::shared_ptr<ui::Label> m_serviceName;
    std::shared_ptr<ui::View> m_labelView;
    std::shared_ptr<ui::Button> m_payTypeBtn;
    std::shared_ptr<ui::Button> m_priceDetailBtn;
    std::shared_ptr<ui::Label> m_servicePrice;
    std::shared_ptr<ui::Label> m_serviceDetail;
    std::shared_ptr<ui::Button> m_myButton;
    // The service's record: booking waits for it, and a record that did not come is said in the page.
    ui::RecordLoad m_record;
};
