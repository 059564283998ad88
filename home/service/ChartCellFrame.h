#pragma once

#include "home/service/ChartMessage.h"
#include "platform/ui/Geometry.h"

// Where a message's avatar and bubble go in its row, and how tall the row is, on the current screen.
struct ChartCellFrame {
    static constexpr double BlockHeight = 311;
    static constexpr double MaxTextWidth = 200;

    // Stores the message and lays it out.
    void setChartMessage(const ChartMessage& message);

    ChartMessage chartMessage;
    ui::Rect iconRect;
    ui::Rect chartViewRect;
    double cellHeight { 0 };
};
