/*
 * Builds the tick box from two images: unticked normally and ticked when selected. Callers only
 * change its selection.
 */
#include "checkout/cart/ShoppingCartCheckBox.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace ShoppingCartCheckBox {

std::shared_ptr<ui::Button> make()
{
    auto box = ui::Button::make();
    box->setImage(ui::Image::named("checkBoxNO"));
    box->setImage(ui::Image::named("checkBoxOK"), ui::Selected);
    return box;
}

}
