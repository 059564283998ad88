#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

struct materialsModel;
class PersonalCenterMyOrderHeadView;
class ServiceOrderModel;

namespace ui {
class Label;
}

// One row of the my-orders list: a goods line of a goods order or one service order, under the order strip.
// Every fill starts from the row's empty state, so a reused row keeps nothing of the order it showed before.
class PersonalCenterMyOrderCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterMyOrderCell";
    static constexpr double Height = 120;

    explicit PersonalCenterMyOrderCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<PersonalCenterMyOrderCell> make();

    const char* className() const override { return "PersonalCenterMyOrderCell"; }

    // A goods line; the total shows only when given and not empty. Nothing happens without a line.
    void setCommodityCell(const materialsModel* line, const std::optional<std::string>& totalPrice);
    void setServiceCell(const ServiceOrderModel* order);

    std::shared_ptr<PersonalCenterMyOrderHeadView> headView() const { return m_headView; }
    std::shared_ptr<ui::Label> service() const { return m_service; }
    std::shared_ptr<ui::Label> price() const { return m_price; }
    std::shared_ptr<ui::Label> totalPrice() const { return m_totalPrice; }
    std::shared_ptr<ui::Label> serviceLabel() const { return m_serviceLabel; }

    // "￥" and two decimals of an amount text's leading number, read exactly in cents (0 without one).
    static std::string yuan(const std::optional<std::string>& amount);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void reset();

    std::shared_ptr<PersonalCenterMyOrderHeadView> m_headView;
    std::shared_ptr<ui::Label> m_service;
    std::shared_ptr<ui::Label> m_price;
    std::shared_ptr<ui::Label> m_totalPrice;
    std::shared_ptr<ui::Label> m_serviceLabel;
};
