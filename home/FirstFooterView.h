#pragma once

#include "platform/ui/CollectionReusableView.h"

#include <memory>

namespace ui {
class ImageView;
}

// A section footer of the hubs: a grey gap with a hairline.
class FirstFooterView : public ui::CollectionReusableView {
public:
    static std::shared_ptr<FirstFooterView> make();

    const char* className() const override { return "FirstFooterView"; }

    std::shared_ptr<ui::ImageView> topLine() const { return m_line; }

    void layoutSubviews() override;

private:
    FirstFooterView() = default;
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_line;
};
