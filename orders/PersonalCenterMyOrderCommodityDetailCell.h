#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

class PersonalCenterMyOrderCommodityDetailCell;

// What a goods row of the order detail asks of its page.
class PersonalCenterMyOrderCommodityDelegate {
public:
    virtual ~PersonalCenterMyOrderCommodityDelegate() = default;
    virtual void toCustomerService(PersonalCenterMyOrderCommodityDetailCell&) { }
};

// A goods line of a goods or service order on the order detail: picture, name, count and a service button
// that leads to after-sale service.
class PersonalCenterMyOrderCommodityDetailCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterMyOrderCommodityDetailCell";

    explicit PersonalCenterMyOrderCommodityDetailCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<PersonalCenterMyOrderCommodityDetailCell> make();

    const char* className() const override { return "PersonalCenterMyOrderCommodityDetailCell"; }

    // The picture path (relative to the file server), the name and the count ("X3").
    void setCellText(const std::string& picturePath, const std::string& name, const std::string& count);
    // The line's after-sale state ("asState"): a line with an application open, approved or done says so on
    // its service button, which then offers nothing; any other line offers "申请售后".
    void setAfterSaleState(const std::string& asState);
    // True while the service button offers the after-sale form.
    bool offersAfterSale() const { return m_offersAfterSale; }
    // A line whose after-sale state already holds an application.
    static bool holdsApplication(const std::string& asState);
    void clickService();

    std::weak_ptr<PersonalCenterMyOrderCommodityDelegate> delegate;

    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::Label> service() const { return m_service; }
    std::shared_ptr<ui::Label> num() const { return m_num; }
    std::shared_ptr<ui::Button> customerServiceBtn() const { return m_customerServiceBtn; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_service;
    std::shared_ptr<ui::Label> m_num;
    std::shared_ptr<ui::View> m_line;
    std::shared_ptr<ui::Button> m_customerServiceBtn;
    bool m_offersAfterSale { true };
};
