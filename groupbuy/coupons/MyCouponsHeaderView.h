#pragma once

#include "platform/ui/Control.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Label;
}

// The head of one group-buy order in the resident's tickets: the deal, its validity, the order number and
// the order's state; a tap on it runs sectionHeaderClickBlock.
class MyCouponsHeaderView : public ui::Control {
public:
    static constexpr double Height = 60;

    static std::shared_ptr<MyCouponsHeaderView> make();

    const char* className() const override { return "MyCouponsHeaderView"; }

    void loadCellData(const std::string& title, const std::string& validity, const std::string& orderNo,
        const std::string& orderState);
    void sectionHeaderClickHandler();

    std::function<void()> sectionHeaderClickBlock;

    std::shared_ptr<ui::Label> title() const { return m_title; }
    std::shared_ptr<ui::Label> validate() const { return m_validate; }
    std::shared_ptr<ui::Label> orderNo() const { return m_orderNo; }
    std::shared_ptr<ui::Label> orderState() const { return m_orderState; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_validate;
    std::shared_ptr<ui::Label> m_orderNo;
    std::shared_ptr<ui::Label> m_orderState;
};
