#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class FleaCommodityListModel;

namespace ui {
class ImageView;
class Label;
class View;
}

// One flea-market item in a list: its first picture, title, price, place and publishing time. The item list and
// the resident's own items share it.
class FleaMarketListTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "FleaMarketListTableViewCell";
    static constexpr double Height = 100;

    explicit FleaMarketListTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<FleaMarketListTableViewCell> make();

    const char* className() const override { return "FleaMarketListTableViewCell"; }

    void loadCellData(const FleaCommodityListModel& ware);

    std::shared_ptr<ui::ImageView> waresImg() const { return m_waresImg; }
    std::shared_ptr<ui::Label> waresTitle() const { return m_waresTitle; }
    double waresTitleHight() const { return m_waresTitleHight; }
    std::shared_ptr<ui::Label> waresPrice() const { return m_waresPrice; }
    std::shared_ptr<ui::Label> address() const { return m_address; }
    std::shared_ptr<ui::Label> publishTime() const { return m_publishTime; }
    std::shared_ptr<ui::View> bottomLine() const { return m_bottomLine; }
    // The address the picture was asked from; empty when the row shows the placeholder only.
    const std::string& pictureAddress() const { return m_pictureAddress; }

    void layoutSubviews() override;

private:
    double titleWidth() const;

    std::shared_ptr<ui::ImageView> m_waresImg;
    std::shared_ptr<ui::Label> m_waresTitle;
    std::shared_ptr<ui::Label> m_waresPrice;
    std::shared_ptr<ui::Label> m_address;
    std::shared_ptr<ui::Label> m_publishTime;
    std::shared_ptr<ui::View> m_bottomLine;
    double m_waresTitleHight { 20 };
    std::string m_pictureAddress;
};
