#pragma once

#include "app/BaseViewController.h"
#include "app/PhotoSlotRow.h"
#include "app/ImageDetailViewController.h"
#include "platform/media/ImagePickerControllerDelegate.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SubmissionOverlay;

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// "改进建议": a resident's improvement suggestion: a type, a text and up to three photos. The photos are
// uploaded and registered one by one under a record id that the suggestion then carries.
//
// A submission runs as one piece: the overlay stays and the submit button is off from the check until the
// suggestion is answered, and the page closes only when it is accepted. A failure at any step leaves the
// text and photos in place for another try, which does not send again the photos already registered
// under the record.
class PersonalCenterSuggestViewController : public BaseViewController,
                                            public ui::TableViewDataSource,
                                            public ui::TextViewDelegate,
                                            public ui::ActionSheetDelegate,
                                            public media::ImagePickerControllerDelegate,
                                            public ImageDetailViewDelegate {
public:
    static constexpr const char* TypePrompt = "请选择反馈类型";
    static constexpr int TypeSheetTag = 255;
    static constexpr int PhotoSheetTag = 256;
    static constexpr int MaxPhotos = 3;
    static constexpr double MinRemarkHeight = 150;
    static constexpr double FooterHeight = 201;

    PersonalCenterSuggestViewController();
    ~PersonalCenterSuggestViewController() override;

    std::string className() const override { return "PersonalCenterSuggestViewController"; }

    // What the text view shows until the resident writes: how to reach the customer service.
    static std::string hintText();

    void viewDidLoad() override;

    // Layout actions.
    void clickSuggestBtn();
    void clickButton1() { showSelectImageActionSheet(); }
    void clickButton2() { showSelectImageActionSheet(); }
    void clickButton3() { showSelectImageActionSheet(); }
    void submitBtnClickHandler();
    // A tap on the photo slot with that tag (1 to 3).
    void handleSingleFingerEvent(int tag);
    void showSelectImageActionSheet();

    // The photo viewer deleted the photo at that index.
    void clickDel(int index) override;

    void autoUpdateHeadViewHeight();
    bool toCheckCommit();
    bool isSubmitting() const { return m_submitting; }

    std::shared_ptr<ui::Label> suggestTypeLabel() const { return m_suggestTypeLabel; }
    std::shared_ptr<ui::Button> suggestBtn() const { return m_suggestBtn; }
    std::shared_ptr<ui::TextView> remarks() const { return m_remarks; }
    std::shared_ptr<ui::ImageView> img1() const { return m_photoSlots.slot(1); }
    std::shared_ptr<ui::ImageView> img2() const { return m_photoSlots.slot(2); }
    std::shared_ptr<ui::ImageView> img3() const { return m_photoSlots.slot(3); }
    std::shared_ptr<ui::Button> submitBtn() const { return m_submitBtn; }
    std::shared_ptr<ui::View> head() const { return m_head; }
    std::shared_ptr<ui::View> footer() const { return m_footer; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }
    double remarkTextHeight() const { return m_remarkTextHeight; }
    const std::vector<ui::Image>& imgArray() const { return m_imgArray; }
    int picCount() const { return static_cast<int>(m_imgArray.size()); }
    const std::optional<std::string>& orderId() const { return m_orderId; }
    uint32_t eSuggestType() const { return m_eSuggestType; }
    void setESuggestType(uint32_t type) { m_eSuggestType = type; }

    // Table: one blank row.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // Text.
    void textViewDidBeginEditing(ui::TextView&) override;
    bool shouldChangeTextInRange(
        ui::TextView&, size_t location, size_t length, const std::string& replacement) override;
    void textViewDidEndEditing(ui::TextView&) override;

    // Sheets and the photo picker; the sign-in gate's dialog keeps the base screen's answer.
    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;

private:
    std::shared_ptr<PersonalCenterSuggestViewController> self();
    void buildHead(double width);
    void buildFooter(double width);
    void showPhotos();
    void openPicker(int sourceType);
    // The photos the submission still has to send: those not yet registered under the record.
    void getImgToArray();
    void toCommitImg();
    void toCommitDetail();
    void beginSubmission(const std::string& overlayText);
    void endSubmission();
    void finishAccepted();
    const std::string& ensureOrderId();

    std::shared_ptr<ui::Label> m_suggestTypeLabel;
    std::shared_ptr<ui::Button> m_suggestBtn;
    std::shared_ptr<ui::TextView> m_remarks;
    PhotoSlotRow m_photoSlots;
    std::shared_ptr<ui::Button> m_submitBtn;
    std::shared_ptr<ui::View> m_head;
    std::shared_ptr<ui::View> m_footer;
    std::shared_ptr<ui::TableView> m_table;
    double m_remarkTextHeight { MinRemarkHeight };

    std::vector<ui::Image> m_imgArray;
    // Parallel to m_imgArray: the photo is registered under m_orderId.
    std::vector<bool> m_registered;
    std::optional<std::string> m_orderId;
    uint32_t m_eSuggestType { 0 };

    bool m_submitting { false };
    std::deque<size_t> m_uploadQueue;
    std::shared_ptr<SubmissionOverlay> m_overlay;
};
