#pragma once

#include "app/BaseViewController.h"
#include "app/PhotoSlotRow.h"
#include "app/ImageDetailViewController.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class View;
}

// "报事内容": a repair or complaint post for one service type: a description, a contact name, phone and
// address, and up to three photos. Submitting uploads each photo, links it to the post's record id, then
// sends the post; an accepted post opens the shared result page.
//
// A failed or refused step leaves every text and photo in place. The record id lives as long as the page,
// and a photo already linked to it is not sent again by the next try; deleting such a photo starts a new
// record id, since a link cannot be taken back.
class PostRepairEditViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TextViewDelegate,
                                     public ui::TextFieldDelegate,
                                     public ui::ActionSheetDelegate,
                                     public media::ImagePickerControllerDelegate,
                                     public ImageDetailViewDelegate {
public:
    static constexpr const char* Placeholder = "详情描述";
    static constexpr int MaxPhotos = 3;
    static constexpr int PhotoSheetTag = 300;
    static constexpr int RefusedAlertTag = 301;
    static constexpr double MinRemarkHeight = 60;

    std::string className() const override { return "PostRepairEditViewController"; }

    void viewDidLoad() override;

    const std::string& serviceId() const { return m_serviceId; }
    void setServiceId(const std::string& serviceId) { m_serviceId = serviceId; }
    const std::string& uuidStr() const { return m_uuidStr; }
    // The resident's default house, as the page learnt it when it opened (not sent with the post).
    const std::string& defaultBuildingId() const { return m_defaultBuildingId; }

    // The photos in slot order.
    std::vector<ui::Image> photos() const;
    void setPhotos(const std::vector<ui::Image>& photos);
    int picCount() const { return static_cast<int>(m_slots.size()); }
    // The photos of the upload queue of a submission under way.
    size_t photosToSend() const { return m_imgArray.size(); }
    // How many of the photos are linked to the record already.
    size_t registeredPhotos() const { return m_registered.size(); }
    bool committing() const { return m_committing; }

    // The viewer deleted the photo at the index of its own list (the photos as it was handed them).
    void clickDel(int index) override;

    // A tap on photo slot 1 to 3.
    void imgHandleSingleFingerEvent(int tag);
    void clickCommit();
    bool toCheckCommit();
    void autoUpdateHeadViewHeight();
    void tapResignCurrentResponder();

    std::shared_ptr<ui::TextView> remarks() const { return m_remarks; }
    std::shared_ptr<ui::TextField> nameTextField() const { return m_nameTextField; }
    std::shared_ptr<ui::TextField> telTextfield() const { return m_telTextfield; }
    std::shared_ptr<ui::TextField> adressTextField() const { return m_adressTextField; }
    std::shared_ptr<ui::ImageView> img(int tag) const;
    std::shared_ptr<ui::Button> submitBtn() const { return m_submitBtn; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }
    std::shared_ptr<ui::View> tableHead() const { return m_tableHead; }
    double remarkTextHeight() const { return m_remarkTextHeight; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    void textViewDidBeginEditing(ui::TextView&) override;
    bool shouldChangeTextInRange(ui::TextView&, size_t location, size_t length, const std::string& replacement) override;
    void textViewDidEndEditing(ui::TextView&) override;
    void textFieldDidBeginEditing(ui::TextField&) override;

    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;

private:
    struct Photo {
        uint64_t serial { 0 };
        ui::Image image;
    };

    std::shared_ptr<PostRepairEditViewController> self();
    void buildHead(double width);
    void buildFooter(double width);
    std::shared_ptr<ui::TextField> addField(ui::View& footer, double top, double width, const std::string& caption,
        const std::string& placeholder);
    void showPhotos();
    void clickImgPicker();
    void openPicker(media::ImagePickerController::SourceType source);
    void addPhoto(const ui::Image& image);
    void getDefaultLocation();
    void getImgToArray();
    void toCommitImg();
    void toCommitDetail();
    void failSubmission(const std::string& toast);
    void showResult();
    void emptyForm();

    std::string m_serviceId;
    std::string m_uuidStr;
    // Set once a post was kept: the next one is a new record.
    bool m_newRecord { false };
    std::string m_defaultBuildingId;

    // The photos in slot order, each with a serial of its own so that the viewer's list can name them.
    std::vector<Photo> m_slots;
    uint64_t m_nextSerial { 1 };
    // The serials as the viewer was handed them.
    std::vector<uint64_t> m_newimgArray;
    // The upload queue of the submission under way.
    std::vector<Photo> m_imgArray;
    // Serials of the photos linked to m_uuidStr.
    std::set<uint64_t> m_registered;
    bool m_committing { false };
    bool m_posting { false };

    std::shared_ptr<ui::TextView> m_remarks;
    std::shared_ptr<ui::TextField> m_nameTextField;
    std::shared_ptr<ui::TextField> m_telTextfield;
    std::shared_ptr<ui::TextField> m_adressTextField;
    PhotoSlotRow m_photoSlots;
    std::shared_ptr<ui::Button> m_submitBtn;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFoot;
    double m_remarkTextHeight { MinRemarkHeight };
};
