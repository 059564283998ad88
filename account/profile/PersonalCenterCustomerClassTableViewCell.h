#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// A one-label row: a customer class on the class page, a province or a city in the region picker.
class PersonalCenterCustomerClassTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* Identifier = "PersonalCenterCustomerClassTableViewCell";
    static constexpr double Height = 44;

    explicit PersonalCenterCustomerClassTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<PersonalCenterCustomerClassTableViewCell> make(
        const std::string& reuseIdentifier = Identifier);

    const char* className() const override { return "PersonalCenterCustomerClassTableViewCell"; }

    std::shared_ptr<ui::Label> label() const { return m_label; }
    void setText(const std::string& text);
    std::string getText() const;

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_label;
};
