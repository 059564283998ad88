#pragma once

#include "platform/ui/CollectionReusableView.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
}

// The header of the customer-service centre's tiles: a picture with two round buttons, property messages
// and the hotline, spaced evenly across the screen.
class CustomerServicePropertyHeadView : public ui::CollectionReusableView {
public:
    static constexpr double ButtonWidth = 100;

    static std::shared_ptr<CustomerServicePropertyHeadView> make();
    const char* className() const override { return "CustomerServicePropertyHeadView"; }

    std::function<void()> PropertyBlock;
    std::function<void()> HotLineBlock;

    void toProperty();
    void toHotline();

    // The gaps around the two buttons: (screen width - 200) / 3 each.
    double space1() const { return m_space1; }
    double space2() const { return m_space2; }
    std::shared_ptr<ui::Button> propertyBtn() const { return m_propertyBtn; }
    std::shared_ptr<ui::Button> hotlineBtn() const { return m_hotlineBtn; }

    void layoutSubviews() override;

private:
    CustomerServicePropertyHeadView() = default;
    void awakeFromNib();

    double m_space1 { 0 };
    double m_space2 { 0 };
    std::shared_ptr<ui::ImageView> m_background;
    std::shared_ptr<ui::Button> m_propertyBtn;
    std::shared_ptr<ui::Button> m_hotlineBtn;
};
