#pragma once

#include "home/AdImgSlideInfo.h"
#include "platform/ui/CollectionViewCell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Button;
class Control;
class ImageView;
class Label;
}

// The benefit tiles of the home page: the mall, one fixed goods, the flea market and the flash sales, each
// a button tagged 1 to 4 that reports its tag. The flash-sale tile shows the picture of the slide it is given.
class BenefitPeopleCollectionViewCell : public ui::CollectionViewCell {
public:
    enum Tag { MallTag = 1, GoodsTag = 2, FleaMarketTag = 3, LimitBuyTag = 4 };
    static constexpr double kTopGap { 20 };

    static std::shared_ptr<BenefitPeopleCollectionViewCell> make();
    ~BenefitPeopleCollectionViewCell() override;

    const char* className() const override { return "BenefitPeopleCollectionViewCell"; }

    // Only the flash-sale slide is used.
    void loadCellDataForGroupon(const std::optional<AdImgSlideInfo>& groupon, const std::optional<AdImgSlideInfo>& limitBuy);
    void selectFunctionAreaHandler(ui::Control& sender);
    std::function<void(int tag)> selectFunctionAreaBlock;

    std::shared_ptr<ui::View> benefitView() const { return m_benefitView; }
    std::shared_ptr<ui::View> groupBuyView() const { return m_groupBuyView; }
    std::shared_ptr<ui::View> fleaMarketView() const { return m_fleaMarketView; }
    std::shared_ptr<ui::View> limitBuyView() const { return m_limitBuyView; }
    std::shared_ptr<ui::Button> limitBuyBtn() const { return m_limitBuyBtn; }
    std::shared_ptr<ui::Button> grouponBtn() const { return m_grouponBtn; }
    std::shared_ptr<ui::Button> fleaMarketBtn() const { return m_fleaMarketBtn; }
    std::shared_ptr<ui::Button> button(int tag) const;
    std::shared_ptr<ui::ImageView> bottomLine() const { return m_bottomLine; }
    // The address whose picture the flash-sale tile shows, or "" for its own artwork.
    const std::string& limitBuyPictureURL() const { return m_limitBuyURL; }

    void layoutSubviews() override;

private:
    BenefitPeopleCollectionViewCell() = default;
    void awakeFromNib();
    std::shared_ptr<ui::View> makeArea(const std::string& title, const std::string& subtitle, const std::string& icon);
    std::shared_ptr<ui::Button> makeButton(int tag);
    std::shared_ptr<ui::ImageView> makeLine();

    std::shared_ptr<ui::View> m_benefitView;
    std::shared_ptr<ui::View> m_groupBuyView;
    std::shared_ptr<ui::View> m_fleaMarketView;
    std::shared_ptr<ui::View> m_limitBuyView;
    std::shared_ptr<ui::Button> m_benefitBtn;
    std::shared_ptr<ui::Button> m_grouponBtn;
    std::shared_ptr<ui::Button> m_fleaMarketBtn;
    std::shared_ptr<ui::Button> m_limitBuyBtn;
    std::shared_ptr<ui::ImageView> m_vLine1;
    std::shared_ptr<ui::ImageView> m_vLine2;
    std::shared_ptr<ui::ImageView> m_hLine1;
    std::shared_ptr<ui::ImageView> m_topLine;
    std::shared_ptr<ui::ImageView> m_bottomLine;
    std::string m_limitBuyURL;
    uint64_t m_limitBuyTicket { 0 };
};
