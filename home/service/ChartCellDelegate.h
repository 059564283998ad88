#pragma once

#include <string>

class ChartCell;

// What a message row tells its table's owner. Optional.
class ChartCellDelegate {
public:
    virtual ~ChartCellDelegate() = default;
    virtual void chartCell(ChartCell&, const std::string& tapContent) { }
};
