#pragma once

#include <string>

namespace ui {
class Label;
}

// Price texts of goods: the price to pay in orange beside the struck-through former price in grey. The
// label's own font stays; the two spaces between the prices keep its own colour.
namespace Price {

// "￥N  ￥O": "￥N" orange, "￥O" struck through in grey.
void setNewPrice(ui::Label& label, const std::string& newPrice, const std::string& oldPrice);
// "特价:￥P  原价:￥Q": "特价:￥P" orange, "原价:￥Q" struck through in grey.
void setSpecialPrice(ui::Label& label, const std::string& specialPrice, const std::string& originalPrice);

}
