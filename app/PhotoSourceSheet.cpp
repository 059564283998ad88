/*
 * Offers the photo sources in an action sheet, maps the pressed button's title back to a picker
 * source, and presents the picker for it. The titles link show and sourceForTitle, so both compare
 * against the same TakePhoto and FromAlbum constants.
 */
#include "app/PhotoSourceSheet.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/ViewController.h"

#include <vector>

void PhotoSourceSheet::show(
    const std::shared_ptr<ui::View>& in, std::weak_ptr<ui::ActionSheetDelegate> delegate, int tag)
{
    std::vector<std::string> sources;
    // The camera check here decides whether the take-photo button is offered at all.
    if (media::ImagePickerController::isSourceTypeAvailable(Source::Camera))
        sources = { TakePhoto, FromAlbum };
    else
        sources = { FromAlbum };
    auto sheet = std::make_shared<ui::ActionSheet>("", std::move(delegate), "取消", "", sources);
    sheet->setTag(tag);
    sheet->showInView(in);
}

std::optional<PhotoSourceSheet::Source> PhotoSourceSheet::sourceForTitle(const std::string& title)
{
    if (title == TakePhoto)
        return Source::Camera;
    if (title == FromAlbum)
        return media::ImagePickerController::isSourceTypeAvailable(Source::Camera) ? Source::PhotoLibrary
                                                                                   : Source::SavedPhotosAlbum;
    return std::nullopt;
}

void PhotoSourceSheet::openPicker(ui::ViewController& page,
    std::weak_ptr<media::ImagePickerControllerDelegate> delegate, Source source, bool allowsEditing)
{
    auto picker = std::make_shared<media::ImagePickerController>();
    // When the picker refuses the source, nothing is presented and the delegate is never set or
    // told.
    if (!picker->setSourceType(source))
        return;
    picker->setAllowsEditing(allowsEditing);
    picker->setDelegate(std::move(delegate));
    page.presentViewController(picker, true);
}
