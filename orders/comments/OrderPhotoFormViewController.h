#pragma once

#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "app/PhotoSending.h"
#include "app/PhotoSlotRow.h"
#include "platform/media/ImagePickerControllerDelegate.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextView.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class SubmissionOverlay;

namespace ui {
class ImageView;
class View;
}

// The form that the order comment and the arbitration application share: a text with a placeholder and up to
// three photos, each uploaded and then registered under a record before the form's own text is sent.
//
// A submission runs as one piece, from the tap to the final answer: the overlay stays, further taps and photo
// changes are ignored, and every failure ends it with the text and photos in place. Photos already registered
// are not sent again by the next try.
class OrderPhotoFormViewController : public BaseViewController,
                                     public ui::TextViewDelegate,
                                     public ui::ActionSheetDelegate,
                                     public media::ImagePickerControllerDelegate,
                                     public ImageDetailViewDelegate {
public:
    static constexpr int PhotoSheetTag = 255;
    static constexpr int MaxPhotos = 3;

    explicit OrderPhotoFormViewController(std::string placeholder);
    ~OrderPhotoFormViewController() override;

    void viewDidLoad() override;

    // A tap on the photo slot with that tag (1 to 3): the source sheet on the empty slot, else the viewer.
    void handleSingleFingerEvent(int tag);
    void clickImgPicker();
    // The photo viewer deleted the photo at that index.
    void clickDel(int index) override;

    const std::string& placeholder() const { return m_placeholder; }
    std::shared_ptr<ui::TextView> remark() const { return m_remark; }
    std::shared_ptr<ui::ImageView> img(int tag) const { return m_photoSlots.slot(tag); }
    const std::vector<ui::Image>& imgArray() const { return m_imgArray; }
    // The chosen photos in slot order; setting them forgets every registration.
    const std::vector<ui::Image>& photos() const { return m_imgArray; }
    void setPhotos(std::vector<ui::Image> photos);
    int picCount() const { return static_cast<int>(m_imgArray.size()); }
    bool committing() const { return m_committing; }
    // The text the resident wrote: empty while the placeholder shows.
    std::string writtenText() const;

    void textViewDidBeginEditing(ui::TextView&) override;
    void textViewDidEndEditing(ui::TextView&) override;
    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;

protected:
    // Lays the text area and the photo slots into the content view from the top, and answers their bottom.
    double buildForm(ui::View& content, double width);
    // Starts a submission that passed the page's checks: the photos not yet registered, then commitDetail().
    void beginCommit();
    // Ends the submission; the page stays as it is.
    void endCommit();
    void finishAccepted();

    // The record the photos are registered under; asked before each photo.
    virtual std::string photoRecordId() = 0;
    // A registered photo was deleted: its record no longer describes the photos left.
    virtual void photosReset() { }
    // What the resident is told when a photo did not register under the record.
    virtual std::string registrationFailedToast(const RequestError& error) const = 0;
    // Sends the form once every photo is registered; must end with endCommit() on every road.
    virtual void commitDetail() = 0;

private:
    std::shared_ptr<OrderPhotoFormViewController> self();
    void showPhotos();
    void openPicker(int sourceType);
    void toCommitImg();

    std::string m_placeholder;
    std::shared_ptr<ui::TextView> m_remark;
    PhotoSlotRow m_photoSlots;
    std::vector<ui::Image> m_imgArray;
    // Parallel to m_imgArray: registered under the record of an earlier try.
    std::vector<bool> m_registered;
    std::deque<size_t> m_queue;
    bool m_committing { false };
    std::shared_ptr<SubmissionOverlay> m_overlay;
};
