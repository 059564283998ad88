#pragma once

#include "platform/ui/TableViewCell.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GoodsComment;

namespace ui {
class Button;
class ImageView;
class Label;
}

// A row of the comment list: the writer's round avatar and name, the time, the text and up to three of the
// comment's pictures. A tap on a picture hands all of the comment's pictures to selectImagesBlock.
class GoodsCommentTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kHeight { 150 };
    static constexpr size_t kShownPictures { 3 };

    static std::shared_ptr<GoodsCommentTableViewCell> make();

    const char* className() const override { return "GoodsCommentTableViewCell"; }

    // A reused row shows nothing of the comment it showed before.
    void loadCellData(const GoodsComment& comment);
    void clickImages();

    std::function<void(const std::vector<std::string>&)> selectImagesBlock;
    void setSelectImagesBlock(std::function<void(const std::vector<std::string>&)> block)
    {
        selectImagesBlock = std::move(block);
    }

    const std::vector<std::string>& goodsUrl() const { return m_goodsUrl; }
    const std::array<std::shared_ptr<ui::Button>, kShownPictures>& pictureButtons() const { return m_pictureButtons; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return m_timeLabel; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& descLabel() const { return m_descLabel; }

    void layoutSubviews() override;

private:
    GoodsCommentTableViewCell();
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_avatar;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_timeLabel;
    std::shared_ptr<ui::Label> m_descLabel;
    std::array<std::shared_ptr<ui::Button>, kShownPictures> m_pictureButtons;
    // Picture views behind the buttons, loaded by address.
    std::array<std::shared_ptr<ui::ImageView>, kShownPictures> m_pictureViews;
    std::vector<std::string> m_goodsUrl;
};
