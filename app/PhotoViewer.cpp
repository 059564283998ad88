/*
 * Builds the image viewer with the photos and the delegate, then pushes it onto the page's
 * navigation stack.
 */
#include "app/PhotoViewer.h"

#include "app/ImageDetailViewController.h"
#include "platform/ui/NavigationController.h"

void PhotoViewer::push(
    ui::ViewController& page, std::vector<ui::Image> photos, std::weak_ptr<ImageDetailViewDelegate> delegate)
{
    auto viewer = std::make_shared<ImageDetailViewController>();
    viewer->setImageDetail(std::move(photos));
    viewer->setDelegate(std::move(delegate));
    // A page outside a navigation controller gets no viewer, and nothing is shown.
    if (auto* navigation = page.navigationController())
        navigation->pushViewController(viewer, true);
}
