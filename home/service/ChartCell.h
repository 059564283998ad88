#pragma once

#include "home/service/ChartCellDelegate.h"
#include "home/service/ChartCellFrame.h"
#include "home/service/ChartContentViewDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class ChartContentView;

namespace ui {
class ImageView;
}

// A message row: the avatar and the speech bubble. A long press on the bubble opens the edit menu with
// copy alone, shown pressed on a service message while the menu is open; a tap tells the delegate.
//
// The row listens to the menu only while its own menu is open, so a menu opened on another row never
// changes this one, and a row that is gone hears nothing.
class ChartCell : public ui::TableViewCell, public ChartContentViewDelegate, public ui::EditActionResponder {
public:
    static constexpr const char* ServiceBubble = "MsgServiceDlgBgImg";
    static constexpr const char* SelfBubble = "MsgSelfDlgBgImg";
    static constexpr const char* PressedServiceBubble = "Img_Message_FromBg";

    explicit ChartCell(std::string reuseIdentifier = "ChartCell");
    ~ChartCell() override;
    static std::shared_ptr<ChartCell> make(const std::string& reuseIdentifier = "ChartCell");
    const char* className() const override { return "ChartCell"; }

    const ChartCellFrame& cellFrame() const { return m_cellFrame; }
    void setCellFrame(const ChartCellFrame& frame);
    void setDelegate(std::weak_ptr<ChartCellDelegate> delegate) { m_delegate = std::move(delegate); }

    // The bubble picture for the message's type: the first name for service, the second for the
    // resident's own, none for others.
    void setBackGroundImageViewImage(ChartContentView& bubble, const std::string& from, const std::string& to);
    // The name of the picture the bubble shows now; empty for none.
    const std::string& bubbleImageName() const { return m_bubbleImageName; }
    // The caps that keep the bubble's corners when it stretches: half the width, 70 % of the height.
    static ui::Size stretchCaps(const ui::Size& imageSize);

    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(ui::EditAction action) const override { return action == ui::EditAction::Copy; }
    void copy() override;
    void menuShow();
    void menuHide();

    void chartContentViewLongPress(ChartContentView&, const std::string& content) override;
    void chartContentViewTapPress(ChartContentView&, const std::string& content) override;

    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ChartContentView> chartView() const { return m_chartView; }
    std::shared_ptr<ChartContentView> currentChartView() const { return m_currentChartView; }
    const std::string& contentStr() const { return m_contentStr; }

private:
    void build();
    void stopListening();

    ChartCellFrame m_cellFrame;
    std::weak_ptr<ChartCellDelegate> m_delegate;
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ChartContentView> m_chartView;
    std::shared_ptr<ChartContentView> m_currentChartView;
    std::string m_contentStr;
    std::string m_bubbleImageName;
    foundation::NotificationCenter::Token m_showToken { 0 };
    foundation::NotificationCenter::Token m_hideToken { 0 };
};
