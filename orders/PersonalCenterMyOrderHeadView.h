#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// The order strip at the top of every order row: creation time, "NO." and the order number, and the state.
class PersonalCenterMyOrderHeadView : public ui::View {
public:
    static constexpr double Height = 30;

    PersonalCenterMyOrderHeadView();
    const char* className() const override { return "PersonalCenterMyOrderHeadView"; }

    // Takes the frame and places the labels for its width.
    void setViewFrame(const ui::Rect& frame);
    // A creation time of three characters or fewer leaves the time label as it was.
    void setHeadText(const std::string& createDate, const std::string& orderId, const std::string& state);

    const std::string& orderstr() const { return m_orderstr; }
    std::shared_ptr<ui::Label> timeLabel() const { return m_timeLabel; }
    std::shared_ptr<ui::Label> orderIdLabel() const { return m_orderIdLabel; }
    std::shared_ptr<ui::Label> stateLabel() const { return m_stateLabel; }

    // The text less its last n characters (UTF-8), empty when it has no more than n.
    static std::string droppingLastCharacters(const std::string& text, size_t n);
    static size_t characterCount(const std::string& text);

private:
    std::shared_ptr<ui::ImageView> m_picture;
    std::shared_ptr<ui::View> m_white;
    std::shared_ptr<ui::Label> m_timeLabel;
    std::shared_ptr<ui::Label> m_orderIdLabel;
    std::shared_ptr<ui::Label> m_stateLabel;
    std::string m_orderstr;
};
