#pragma once

#include "app/BaseViewController.h"
#include "neighbourhood/AddressModel.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// The map page of one named point. The phone's map is not on this platform: the page stands in with a plain
// map panel, a pin in its middle, the address and the coordinates; without a point it says so.
class MapPageViewController : public BaseViewController {
public:
    std::string className() const override { return "MapPageViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::optional<AddressModel>& addr() const { return m_addr; }
    void setAddr(const AddressModel& addr);

    // "30.274100, 120.155100": latitude first, six decimals.
    static std::string coordinateText(const AddressModel& addr);

    const std::shared_ptr<ui::View>& mapView() const { return m_mapView; }
    const std::shared_ptr<ui::ImageView>& pin() const { return m_pin; }
    const std::shared_ptr<ui::Label>& addressLabel() const { return m_addressLabel; }
    const std::shared_ptr<ui::Label>& coordinateLabel() const { return m_coordinateLabel; }
    const std::shared_ptr<ui::Label>& emptyLabel() const { return m_emptyLabel; }

private:
    void showPoint();

    std::optional<AddressModel> m_addr;
    std::shared_ptr<ui::View> m_mapView;
    std::shared_ptr<ui::ImageView> m_pin;
    std::shared_ptr<ui::Label> m_addressLabel;
    std::shared_ptr<ui::Label> m_coordinateLabel;
    std::shared_ptr<ui::Label> m_emptyLabel;
};
