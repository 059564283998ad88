#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class ServiceOrderModel;

namespace ui {
class ImageView;
class Label;
}

// A service line of a service order: the picture with the name beside it, or, without a picture, the name in
// the picture's place; and the count ("数量:2").
class PersonalCenterMyOrderServiceDetailCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterMyOrderServiceDetailCell";

    static std::shared_ptr<PersonalCenterMyOrderServiceDetailCell> make();

    const char* className() const override { return ReuseIdentifier; }

    // The picture path (relative to the file server; empty for none), the name and the count.
    void setCellText(const std::string& picturePath, const std::string& name, const std::string& count);
    // The picture of a service order record.
    void setCell(const ServiceOrderModel& order);

    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::View> line() const { return m_line; }
    std::shared_ptr<ui::Label> service() const { return m_service; }
    std::shared_ptr<ui::Label> service1() const { return m_service1; }
    std::shared_ptr<ui::Label> num() const { return m_num; }

    void layoutSubviews() override;

private:
    PersonalCenterMyOrderServiceDetailCell();
    void loadPicture(const std::string& picturePath);

    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::View> m_line;
    std::shared_ptr<ui::Label> m_service;
    std::shared_ptr<ui::Label> m_service1;
    std::shared_ptr<ui::Label> m_num;
};
