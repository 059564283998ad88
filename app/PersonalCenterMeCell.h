#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

// One row of the personal centre's menu (also used by a flea-market page): an icon, a title, an arrow and
// two bottom lines, the short one under the title and the full-width hairline for the last row of a group.
class PersonalCenterMeCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterMeCell";
    static constexpr double Height = 46;

    explicit PersonalCenterMeCell(std::string reuseIdentifier);
    static std::shared_ptr<PersonalCenterMeCell> make(const std::string& reuseIdentifier = ReuseIdentifier);

    const char* className() const override { return "PersonalCenterMeCell"; }

    // Shows the picture of that name from the app's resources.
    void setIconPath(const std::string& name);
    // With isBottom the full hairline shows instead of the short line.
    void setName(const std::string& name, bool isBottom);

    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::Label> label() const { return m_label; }
    std::shared_ptr<ui::Button> sweag() const { return m_sweag; }
    std::shared_ptr<ui::View> bottomImg() const { return m_bottomImg; }
    std::shared_ptr<ui::View> bottomImg1() const { return m_bottomImg1; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::Button> m_sweag;
    std::shared_ptr<ui::View> m_bottomImg;
    std::shared_ptr<ui::View> m_bottomImg1;
};
