#pragma once

#include "platform/ui/CollectionReusableView.h"

#include <memory>

namespace ui {
class ImageView;
}

// A section footer of the hubs: a grey gap with a hairline.
class CommonFooterView : public ui::CollectionReusableView {
public:
    static std::shared_ptr<CommonFooterView> make();

    const char* className() const override { return "CommonFooterView"; }

    std::shared_ptr<ui::ImageView> bottomLine() const { return m_line; }

    void layoutSubviews() override;

private:
    CommonFooterView() = default;
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_line;
};
