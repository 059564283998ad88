#pragma once

#include "app/SurroundBusinessModel.h"
#include "platform/ui/CollectionViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NHStarRatingView;

namespace ui {
class Button;
class ImageView;
class Label;
}

// A nearby seller on the home page: cover, name with the verified badge, stars, spending per person, tags,
// address, distance and a dial button.
class EasyLiveCollectionViewCell : public ui::CollectionViewCell {
public:
    static std::shared_ptr<EasyLiveCollectionViewCell> make();

    const char* className() const override { return "EasyLiveCollectionViewCell"; }

    void loadCellData();
    void loadCellData(const SurroundBusinessModel& business, bool hideSplitLine);
    void dialBtnClickHandler();
    void insertLabelForStrings(const std::vector<std::string>& texts, ui::View& view, double maxWidth);
    std::function<void()> dialToStoreBlock;

    // The share of the stars lit for a score text: rounded half up to whole stars out of 5. Text that is no
    // number gives none, and a score beyond 0 to 5 is held to it.
    static float starShare(const std::optional<std::string>& score);
    // The tags of a label text, empty parts left out.
    static std::vector<std::string> tags(const std::optional<std::string>& label);
    // The "tel://" address for a phone text, only for digits with an optional leading "+" and single "-"
    // between digit groups; spaces are dropped first. None for anything else.
    static std::optional<std::string> telURL(const std::optional<std::string>& phone);

    std::shared_ptr<ui::ImageView> storeCoverImg() const { return m_storeCoverImg; }
    std::shared_ptr<ui::Label> storeName() const { return m_storeName; }
    std::shared_ptr<ui::Label> distance() const { return m_distance; }
    std::shared_ptr<ui::Label> address() const { return m_address; }
    std::shared_ptr<ui::Label> price() const { return m_price; }
    double storeNameWidth() const { return m_storeNameWidth; }
    std::shared_ptr<ui::Button> vipBtn() const { return m_vipBtn; }
    std::shared_ptr<NHStarRatingView> starView() const { return m_starView; }
    std::shared_ptr<ui::View> catagoryView() const { return m_catagoryView; }
    std::shared_ptr<ui::ImageView> splitLine() const { return m_splitLine; }
    std::shared_ptr<ui::Button> dialBtn() const { return m_dialBtn; }

    void layoutSubviews() override;

private:
    EasyLiveCollectionViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_storeCoverImg;
    std::shared_ptr<ui::Label> m_storeName;
    std::shared_ptr<ui::Label> m_distance;
    std::shared_ptr<ui::Label> m_address;
    std::shared_ptr<ui::Label> m_price;
    double m_storeNameWidth { 0 };
    std::shared_ptr<ui::Button> m_vipBtn;
    std::shared_ptr<NHStarRatingView> m_starView;
    std::shared_ptr<ui::View> m_catagoryView;
    std::shared_ptr<ui::ImageView> m_splitLine;
    std::shared_ptr<ui::Button> m_dialBtn;
};
