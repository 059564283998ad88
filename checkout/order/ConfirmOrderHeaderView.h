#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace ui {
class Label;
}

// The header of one seller group of the confirm-order page: the seller's name over a hairline.
class ConfirmOrderHeaderView : public ui::View {
public:
    static constexpr double Height = 30;

    ConfirmOrderHeaderView();

    const char* className() const override { return "ConfirmOrderHeaderView"; }
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> storeName() const { return m_storeName; }

private:
    std::shared_ptr<ui::Label> m_storeName;
    std::shared_ptr<ui::View> m_hLine;
};
