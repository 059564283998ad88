#pragma once

#include "home/service/ChartContentViewDelegate.h"
#include "home/service/ChartMessage.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {
class StretchableImageView;
class Label;
}

// A message's speech bubble: the bubble picture with the text over it. A long press and a tap report
// the text to the delegate.
class ChartContentView : public ui::View {
public:
    static std::shared_ptr<ChartContentView> make(const ui::Rect& frame = {});
    const char* className() const override { return "ChartContentView"; }

    void setFrame(const ui::Rect& frame) override;
    void longTap();
    void tapPress();

    const ChartMessage& chartMessage() const { return m_chartMessage; }
    void setChartMessage(const ChartMessage& message) { m_chartMessage = message; }
    void setDelegate(std::weak_ptr<ChartContentViewDelegate> delegate) { m_delegate = std::move(delegate); }

    std::shared_ptr<ui::StretchableImageView> backImageView() const { return m_backImageView; }
    std::shared_ptr<ui::Label> contentLabel() const { return m_contentLabel; }

private:
    using ui::View::View;
    void build();

    ChartMessage m_chartMessage;
    std::weak_ptr<ChartContentViewDelegate> m_delegate;
    std::shared_ptr<ui::StretchableImageView> m_backImageView;
    std::shared_ptr<ui::Label> m_contentLabel;
};
