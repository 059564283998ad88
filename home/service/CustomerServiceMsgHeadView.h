/*
 * Declares a collection header view that only make can build, since its constructor is private,
 * holding one title label that layoutSubviews places.
 */
#pragma once

#include "platform/ui/CollectionReusableView.h"

#include <memory>

namespace ui {
class Label;
}

// The header of the customer-service centre's frequent questions.
class CustomerServiceMsgHeadView : public ui::CollectionReusableView {
public:
    static std::shared_ptr<CustomerServiceMsgHeadView> make();
    const char* className() const override { return "CustomerServiceMsgHeadView"; }
    void layoutSubviews() override;

private:
    CustomerServiceMsgHeadView() = default;

    std::shared_ptr<ui::Label> m_title;
};
