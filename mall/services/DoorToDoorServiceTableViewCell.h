#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ServiceList;

namespace ui {
class CornerMaskView;
class ImageView;
class Label;
}

// A row of the home services: the service's picture, and its name on a coloured tag whose bottom-right
// corner is rounded. The tags of all rows take blue, orange and pink in turn, in the order rows are made.
class DoorToDoorServiceTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* Identifier = "DoorToDoorServiceTableViewCell";
    static constexpr double kTagCornerRadius { 5 };

    static std::shared_ptr<DoorToDoorServiceTableViewCell> make();

    const char* className() const override { return Identifier; }

    // How many rows have taken a tag colour so far; the next row takes colour number styledRows() % 3.
    static unsigned long styledRows();
    static ui::Color tagColor(unsigned long styled);

    void loadCellData(const ServiceList& service);

    const std::shared_ptr<ui::ImageView>& serviceImageView() const { return m_serviceImageView; }
    const std::shared_ptr<ui::Label>& serviceNameLabel() const { return m_serviceNameLabel; }
    const std::shared_ptr<ui::CornerMaskView>& labelView() const { return m_labelView; }
    // The picture's height: 0.4 of the screen's width.
    double heightConstraint() const { return m_heightConstraint; }

    void layoutSubviews() override;

private:
    DoorToDoorServiceTableViewCell();
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_serviceImageView;
    std::shared_ptr<ui::Label> m_serviceNameLabel;
    std::shared_ptr<ui::CornerMaskView> m_labelView;
    double m_heightConstraint { 0 };
};
