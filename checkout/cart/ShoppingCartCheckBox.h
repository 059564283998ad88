#pragma once

#include <memory>

namespace ui {
class Button;
}

// The round tick box of the cart's rows, headers and all-check row: its selected state is the tick.
namespace ShoppingCartCheckBox {

std::shared_ptr<ui::Button> make();

}
