#pragma once

#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "app/PhotoSlotRow.h"
#include "orders/aftersale/AfterSalePhotos.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
}

// "留言": the resident's message with up to three photos on an after-sale application. The photos are
// uploaded and registered under the page's record id, then the message is saved under the same id.
//
// The page closes only when the message is saved ("1"); otherwise it keeps the text, the photos and the
// record id, and a retry sends only the photos not registered yet. It takes no second submission while one
// is under way.
class PersonalCenterMsgBoardViewController : public BaseViewController,
                                             public ImageDetailViewDelegate,
                                             public ui::TextViewDelegate,
                                             public ui::ActionSheetDelegate,
                                             public media::ImagePickerControllerDelegate {
public:
    static constexpr const char* ContentHint = "详情描述";
    static constexpr double MsgBoardHeight = 250;

    std::string className() const override { return "PersonalCenterMsgBoardViewController"; }

    void setAfterSalesId(const std::string& afterSalesId) { m_afterSalesId = afterSalesId; }
    const std::string& afterSalesId() const { return m_afterSalesId; }

    void viewDidLoad() override;

    const std::vector<ui::Image>& photos() const { return m_photos.images(); }
    void setPhotos(std::vector<ui::Image> photos);
    int picCount() const { return static_cast<int>(m_photos.size()); }
    size_t registeredPhotos() const { return m_photos.registeredCount(); }
    // The photo viewer deleted the photo at the index: the page drops it. Any other index changes nothing.
    void clickDel(int index) override;
    // A tap on picture slot 1 to 3.
    void handleSingleFingerEvent(int tag);

    // The right item "留言": sends the message.
    void navBarRightItemClick() override;

    bool submitting() const { return m_submitting; }
    const std::string& recordId() const { return m_recordId; }
    std::shared_ptr<ui::TextView> msgBoardTextView() const { return m_msgBoardTextView; }
    std::shared_ptr<ui::ImageView> img(int tag) const { return m_slotRow.slot(tag); }

    void textViewDidBeginEditing(ui::TextView&) override;
    void textViewDidEndEditing(ui::TextView&) override;

    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;

private:
    std::shared_ptr<PersonalCenterMsgBoardViewController> self();
    void showPhotos();
    void endEditing();
    void saveMessage(const std::string& content);
    void fail(const std::string& toast);

    std::string m_afterSalesId;
    std::string m_recordId;
    AfterSalePhotos m_photos;
    bool m_submitting { false };
    std::shared_ptr<ui::TextView> m_msgBoardTextView;
    std::shared_ptr<ui::View> m_photoView;
    PhotoSlotRow m_slotRow;
};
