#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

class PersonalCenterMyOrderCommentTableViewCell;

// What a comment row asks of its list.
class PersonalCenterMyOrderCommentDelegate {
public:
    virtual ~PersonalCenterMyOrderCommentDelegate() = default;
    virtual void toComment(PersonalCenterMyOrderCommentTableViewCell&) { }
};

// A goods line of an order on the comment list: picture, name and a button that reads "评价" while the line
// can be commented and "已评价", disabled, once it has been.
class PersonalCenterMyOrderCommentTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterMyOrderCommentTableViewCell";

    explicit PersonalCenterMyOrderCommentTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<PersonalCenterMyOrderCommentTableViewCell> make();

    const char* className() const override { return "PersonalCenterMyOrderCommentTableViewCell"; }

    void setCanComment(bool canComment);
    // The line's name, picture path and whether it is the last row.
    void loadCellData(const std::string& name, const std::string& picturePath, bool isButtom);
    void toComment();

    std::weak_ptr<PersonalCenterMyOrderCommentDelegate> delegate;

    std::shared_ptr<ui::Button> commentBtn() const { return m_commentBtn; }
    std::shared_ptr<ui::Label> wareName() const { return m_wareName; }
    std::shared_ptr<ui::ImageView> wareImg() const { return m_wareImg; }
    std::shared_ptr<ui::View> bottomLine() const { return m_bottomLine; }
    std::shared_ptr<ui::View> bottomLine1() const { return m_bottomLine1; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_commentBtn;
    std::shared_ptr<ui::Label> m_wareName;
    std::shared_ptr<ui::ImageView> m_wareImg;
    std::shared_ptr<ui::View> m_bottomLine;
    std::shared_ptr<ui::View> m_bottomLine1;
};
