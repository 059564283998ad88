#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

class GrouponList;

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// A deal of the group-buy list: picture, sale-state image, name, content line, count-down, price and a buy
// label. The first look follows the server's state; every later tick follows the cell's own reckoning.
// The cell's count-down runs on a one-shot timer per tick that it reports to its page (timerStarted,
// clearTimer), and it stops when the cell is filled again, leaves its table (scrolled out of sight, it waits
// in the reuse pool), is reused or released.
class GrouponListTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "GrouponListTableViewCell";
    static constexpr double Height = 120;

    explicit GrouponListTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    ~GrouponListTableViewCell() override;
    static std::shared_ptr<GrouponListTableViewCell> make();

    const char* className() const override { return "GrouponListTableViewCell"; }

    std::function<void()> dialBuyNowBlock;
    // A timer of this cell is gone (stopped or replaced).
    std::function<void(const std::shared_ptr<foundation::Timer>&)> clearTimer;
    // A new pending tick.
    std::function<void(const std::shared_ptr<foundation::Timer>&)> timerStarted;

    void loadCellData(const GrouponList& row);
    void clickBuyNowBtn();
    // One tick of the count-down, then the state is applied.
    void refreshCountDown();
    // Stops the pending tick.
    void stopCountDown();

    void prepareForReuse() override;
    void didMoveToSuperview() override;
    void layoutSubviews() override;

    const std::string& grouponState() const { return m_grouponState; }
    const std::string& stateImageName() const { return m_stateImageName; }
    std::shared_ptr<foundation::Timer> timer() const { return m_timer; }

    std::shared_ptr<ui::View> bgView() const { return m_bgView; }
    std::shared_ptr<ui::ImageView> pictureView() const { return m_picture; }
    std::shared_ptr<ui::ImageView> stateImageView() const { return m_stateImage; }
    std::shared_ptr<ui::Label> nameLabel() const { return m_nameLabel; }
    std::shared_ptr<ui::Label> contentLabel() const { return m_contentLabel; }
    std::shared_ptr<ui::Label> countDownLabel() const { return m_countDownLabel; }
    std::shared_ptr<ui::Label> priceLabel() const { return m_priceLabel; }
    std::shared_ptr<ui::Button> buyNowBtn() const { return m_buyNowBtn; }

private:
    void applyState();

    std::string m_groupBuyStartTime;
    std::string m_groupBuyEndTime;
    std::string m_grouponState;
    std::string m_stateImageName;
    std::shared_ptr<foundation::Timer> m_timer;

    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::ImageView> m_picture;
    std::shared_ptr<ui::ImageView> m_stateImage;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_contentLabel;
    std::shared_ptr<ui::Label> m_countDownLabel;
    std::shared_ptr<ui::Label> m_priceLabel;
    std::shared_ptr<ui::Button> m_buyNowBtn;
};
