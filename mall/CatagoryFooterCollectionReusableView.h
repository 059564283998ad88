#pragma once

#include "platform/ui/CollectionReusableView.h"

#include <memory>

namespace ui {
class ImageView;
}

// A section footer of the mall grid holding one advertising picture over its whole size.
class CatagoryFooterCollectionReusableView : public ui::CollectionReusableView {
public:
    static std::shared_ptr<CatagoryFooterCollectionReusableView> make();

    const char* className() const override { return "CatagoryFooterCollectionReusableView"; }

    const std::shared_ptr<ui::ImageView>& adImgView() const { return m_adImgView; }

    void layoutSubviews() override;

private:
    CatagoryFooterCollectionReusableView() = default;

    std::shared_ptr<ui::ImageView> m_adImgView;
};
