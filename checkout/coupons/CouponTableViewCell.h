#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class Coupon;

namespace ui {
class Button;
class ImageView;
class Label;
}

// One coupon as a ticket: a strip coloured by kind with the kind's name, the amount text of the kind, the
// issuer's round logo and name, a property line, the validity text and, in a picker, a check box on the left.
class CouponTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* Identifier = "CouponTableViewCell";
    static constexpr double Height = 120;

    CouponTableViewCell();

    const char* className() const override { return "CouponTableViewCell"; }

    // Styles the cell by the coupon's kind and fills it; in select mode the box shows the coupon's choice.
    void loadCellData(const Coupon& coupon, bool isSelectCoupon);
    // The box's own tap: turns the box over and tells the block.
    void checkBoxSelectHandler();

    std::function<void(bool)> selectCouponCheckBoxBlock;

    bool selectMode() const { return m_selectMode; }
    double checkBoxWidth() const { return m_checkBoxWidth; }
    double sellerNameTopMargin() const { return m_sellerNameTopMargin; }

    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::Label> sellerName() const { return m_sellerName; }
    std::shared_ptr<ui::Label> propertyLabel() const { return m_propertyLabel; }
    std::shared_ptr<ui::Label> endDateLabel() const { return m_endDateLabel; }
    std::shared_ptr<ui::Label> ticketsTypeLabel() const { return m_ticketsTypeLabel; }
    std::shared_ptr<ui::View> baseView() const { return m_baseView; }
    std::shared_ptr<ui::View> headerView() const { return m_headerView; }
    std::shared_ptr<ui::View> singleLineView() const { return m_singleLineView; }
    std::shared_ptr<ui::Label> singleLineLabel() const { return m_singleLineLabel; }
    std::shared_ptr<ui::View> doubleLineView() const { return m_doubleLineView; }
    std::shared_ptr<ui::Label> preferentialPriceLabel() const { return m_preferentialPriceLabel; }
    std::shared_ptr<ui::Label> conditionsPriceLabel() const { return m_conditionsPriceLabel; }
    std::shared_ptr<ui::Button> checkBoxBtn() const { return m_checkBoxBtn; }

    // "有效期自D起至E止" from the first ten characters of each date; "没有有效期" when neither has a date.
    static std::string validityText(const std::optional<std::string>& startDate, const std::optional<std::string>& endDate);
    // The issuer picture's address: an address of the file server as it is, else a path on the file server.
    static std::string logoURL(const std::optional<std::string>& logo);

    void layoutSubviews() override;

private:
    void initUIViewStyle(const std::optional<std::string>& kind);
    void loadUIViewData(const Coupon& coupon);
    void setTextViewLineNum(int lines);

    bool m_selectMode { false };
    double m_checkBoxWidth { 0 };
    double m_sellerNameTopMargin { 12 };
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_sellerName;
    std::shared_ptr<ui::Label> m_propertyLabel;
    std::shared_ptr<ui::Label> m_endDateLabel;
    std::shared_ptr<ui::Label> m_ticketsTypeLabel;
    std::shared_ptr<ui::View> m_baseView;
    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<ui::View> m_singleLineView;
    std::shared_ptr<ui::Label> m_singleLineLabel;
    std::shared_ptr<ui::View> m_doubleLineView;
    std::shared_ptr<ui::Label> m_preferentialPriceLabel;
    std::shared_ptr<ui::Label> m_conditionsPriceLabel;
    std::shared_ptr<ui::Button> m_checkBoxBtn;
};
