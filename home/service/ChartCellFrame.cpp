/*
 * Lays out one message row for the current screen width. A block message gets only a height, which
 * grows with its wrapped text; a message from either side gets a 40-point avatar at one edge and a
 * bubble beside it.
 */
#include "home/service/ChartCellFrame.h"

#include "app/Common.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <limits>

void ChartCellFrame::setChartMessage(const ChartMessage& message)
{
    chartMessage = message;
    iconRect = {};
    chartViewRect = {};
    double width = ui::Window::screenSize().width;
    auto font = ui::Font::systemFont(15);
    if (message.messageType == ChartMessage::Block) {
        double needed = Common::labelDemandHeightWithText(message.content, font, ui::Size { width - 30, 50 });
        // Text up to 20 points tall fits the fixed height. For example, 56 needed gives 311 + 36 =
        // 347.
        cellHeight = needed > 20 ? BlockHeight + (needed - 20) : BlockHeight;
        return;
    }
    bool own = message.messageType == ChartMessage::FromSelf;
    double iconX = own ? width - 45 : 5;
    iconRect = ui::Rect(iconX, 5, 40, 40);
    auto text = Common::labelDemandRectWithText(
        message.content, font, ui::Size { MaxTextWidth, std::numeric_limits<double>::max() });
    double bubbleX = own ? iconX - 5 - text.width() - 40 : iconRect.maxX() + 5;
    chartViewRect = ui::Rect(bubbleX, 5, text.width() + 35, text.height() + 30);
    cellHeight = std::max(iconRect.maxY(), chartViewRect.maxY()) + 5;
}
