/*
 * Works out how big an image view's picture appears when aspect-fitted into the view's own bounds.
 */
#include "app/UIImageViewZOUtil.h"

#include "app/UIImageZOUtil.h"
#include "platform/ui/ImageView.h"

namespace ZOUtil {

ui::Size contentSize(const ui::ImageView& imageView)
{
    return sizeThatFits(imageView.image(), imageView.bounds().size);
}

}
