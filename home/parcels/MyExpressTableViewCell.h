#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ExpressOrderModel;

namespace ui {
class Button;
class Label;
class View;
}

// A parcel card of the parcel list: date and state, courier and waybill number, a tracking button and, by
// state, the pickup-code button (state 1) or the parcel-query button (state 2).
class MyExpressTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "MyExpressTableViewCell";
    static constexpr double Height = 110;

    explicit MyExpressTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<MyExpressTableViewCell> make();

    const char* className() const override { return "MyExpressTableViewCell"; }

    std::function<void()> orderTrackBlock;
    std::function<void()> barcodeBlock;
    std::function<void()> expressSearchBlock;

    void LoadCellData(const ExpressOrderModel& model);
    // Shows the text of a state code and remembers the code.
    void setOrderStatus(const std::string& code);
    void orderTrackBtnClickHandler();
    void leftBtnClickHandler();

    // The state code last shown; -1 for none or one that is not a whole number.
    int statusId() const { return m_statusId; }

    std::shared_ptr<ui::View> borderView() const { return m_borderView; }
    std::shared_ptr<ui::Label> timeLabel() const { return m_timeLabel; }
    std::shared_ptr<ui::Label> statusLabel() const { return m_statusLabel; }
    std::shared_ptr<ui::Label> expressInfoLabel() const { return m_expressInfoLabel; }
    std::shared_ptr<ui::Button> leftBtn() const { return m_leftBtn; }
    std::shared_ptr<ui::Button> orderTrackBtn() const { return m_orderTrackBtn; }

    void layoutSubviews() override;

private:
    int m_statusId { -1 };
    std::shared_ptr<ui::View> m_borderView;
    std::shared_ptr<ui::Label> m_timeLabel;
    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::View> m_line;
    std::shared_ptr<ui::Label> m_expressInfoLabel;
    std::shared_ptr<ui::Button> m_leftBtn;
    std::shared_ptr<ui::Button> m_orderTrackBtn;
};
