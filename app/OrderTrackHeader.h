#pragma once

#include <memory>
#include <string>

namespace ui {
class Label;
class View;
}

// The white band at the top of a tracking page: "订单编号：" and "订单状态：" in grey, the number in dark grey
// and the state in orange beside them. The page adds view() above its list and lays the band out with its width.
class OrderTrackHeader {
public:
    static constexpr double Height = 70;

    OrderTrackHeader(const std::string& number, const std::string& state);

    std::shared_ptr<ui::View> view() const { return m_view; }
    std::shared_ptr<ui::Label> numberLabel() const { return m_number; }
    std::shared_ptr<ui::Label> stateLabel() const { return m_state; }

    // The band across the top of a page this wide, the captions 80 points wide at a 10-point margin.
    void layout(double width);

private:
    std::shared_ptr<ui::View> m_view;
    std::shared_ptr<ui::Label> m_numberCaption;
    std::shared_ptr<ui::Label> m_stateCaption;
    std::shared_ptr<ui::Label> m_number;
    std::shared_ptr<ui::Label> m_state;
};
