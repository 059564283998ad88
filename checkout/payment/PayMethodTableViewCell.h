#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// One way to pay: its picture and its name; once the order is paid, the row says so and leads nowhere.
class PayMethodTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* Identifier = "PayMethodTableViewCell";
    static constexpr double Height = 56;

    explicit PayMethodTableViewCell(std::string reuseIdentifier = Identifier);

    const char* className() const override { return "PayMethodTableViewCell"; }

    void setPayMethodName(const std::string& name, const std::string& iconName);
    // Call after setPayMethodName.
    void setPaid(bool paid);
    // A row that pays nothing, with the mark it reads after its name ("（已支付）", "（已关闭）"); empty: a live row.
    void setMark(const std::string& mark);
    std::shared_ptr<ui::Label> payMethodName() const { return m_payMethodName; }
    std::shared_ptr<ui::ImageView> payMethodIcon() const { return m_payMethodIcon; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_payMethodIcon;
    std::shared_ptr<ui::Label> m_payMethodName;
};
