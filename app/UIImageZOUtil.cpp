/*
 * Scales a picture's natural size by a single ratio so that it fits a given size while keeping its
 * shape.
 */
#include "app/UIImageZOUtil.h"

#include "platform/ui/Image.h"

namespace ZOUtil {

ui::Size sizeThatFits(const ui::Image& image, ui::Size size)
{
    ui::Size natural = image.size();
    if (!(natural.width > 0 && natural.height > 0 && size.width > 0 && size.height > 0))
        return {};
    double widthRatio = natural.width / size.width;
    double heightRatio = natural.height / size.height;
    // The larger ratio wins. For example, 200×100 into 100×100 gives ratios 2 and 1, so the ratio
    // is 2 and the result is 100×50.
    double ratio = widthRatio <= heightRatio ? heightRatio : widthRatio;
    return { natural.width / ratio, natural.height / ratio };
}

}
