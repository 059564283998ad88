#pragma once

class LifeSupermarketTableViewCell;

// Told when a supermarket row's call button is tapped.
class MarketCellDelegate {
public:
    virtual ~MarketCellDelegate() = default;
    virtual void marketCell(LifeSupermarketTableViewCell&) { }
};
