#pragma once

#include "platform/ui/View.h"

#include <memory>

// The gap below one seller's lines, with a hairline at its top.
class ShoppingCartFooterView : public ui::View {
public:
    static constexpr double Height = 20;

    ShoppingCartFooterView();
    // The footer with its line in place; use this, not the constructor alone.
    static std::shared_ptr<ShoppingCartFooterView> make();

    const char* className() const override { return "ShoppingCartFooterView"; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_topLine;
};
