#pragma once

#include "account/pickers/QCPCity.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
}

class QCPCityGroupCellDelegate {
public:
    virtual ~QCPCityGroupCellDelegate() = default;
    virtual void cityGroupCellDidSelectCity(const std::shared_ptr<QCPCity>&) { }
};

// The project picker's block of nearby projects: a title line with a refresh button, then one button per
// project with its distance beside it, or a warning when there is none.
class QCPCityGroupCell : public ui::TableViewCell {
public:
    static constexpr double TitleHeight = 40;
    static constexpr double ProjectRowHeight = 43;
    static constexpr double EmptyHeight = 60;

    // Cells are made through make(): their parts join them once they are owned.
    explicit QCPCityGroupCell(std::string reuseIdentifier);
    static std::shared_ptr<QCPCityGroupCell> make(const std::string& reuseIdentifier = "CityGroupCell");

    const char* className() const override { return "QCPCityGroupCell"; }

    // Shows exactly these projects, in order; buttons and labels of an earlier, longer list go.
    void setCityArray(std::vector<std::shared_ptr<QCPCity>> cities);
    const std::vector<std::shared_ptr<QCPCity>>& cityArray() const { return m_cityArray; }
    // 60 points for no projects, else 43 per project below the 40-point title line.
    static double getCellHeightOfCityArray(const std::vector<std::shared_ptr<QCPCity>>& cities);
    // "距离%.1fkm" of the whole metres (the text's leading integer) in kilometres: "1234" gives "距离1.2km".
    static std::string distanceText(const std::optional<std::string>& metres);

    std::shared_ptr<QCPCityGroupCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QCPCityGroupCellDelegate> delegate) { m_delegate = std::move(delegate); }
    // Runs when the refresh button is released inside.
    std::function<void()> onRefresh;

    std::shared_ptr<ui::Label> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<ui::Button> refreshBtn() const { return m_refreshBtn; }
    std::shared_ptr<ui::ImageView> locationImg() const { return m_locationImg; }
    std::shared_ptr<ui::ImageView> warnImg() const { return m_warnImg; }
    std::shared_ptr<ui::Label> noDataLabel() const { return m_noDataLabel; }
    const std::vector<std::shared_ptr<ui::Button>>& arrayCityButtons() const { return m_arrayCityButtons; }
    const std::vector<std::shared_ptr<ui::Label>>& arrayCityLabels() const { return m_arrayCityLabels; }

    void layoutSubviews() override;

private:
    void build();
    void cityButtonTapped(int tag);

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_refreshBtn;
    std::shared_ptr<ui::ImageView> m_locationImg;
    std::shared_ptr<ui::ImageView> m_warnImg;
    std::shared_ptr<ui::Label> m_noDataLabel;
    std::vector<std::shared_ptr<ui::Button>> m_arrayCityButtons;
    std::vector<std::shared_ptr<ui::Label>> m_arrayCityLabels;
    std::vector<std::shared_ptr<QCPCity>> m_cityArray;
    std::weak_ptr<QCPCityGroupCellDelegate> m_delegate;
};
