#pragma once

#include "account/profile/DistinctModel.h"
#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "app/PhotoSlotRow.h"
#include "mall/GoodsCategoryModel.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}

// "发布": the form with which a signed-in resident offers a second-hand item: title, price, condition, category,
// city, description, contact and up to five photos. Publishing checks the form, sends the photos one at a
// time (each to the file server, then registered: the first under a cover id, the others under a record id),
// and then the item with both ids. The server holds the item for review.
//
// The photo slots are the form's own list; publishing sends a copy of it, so a failed attempt leaves every
// photo and field as it was. Every attempt makes new ids and starts at the first photo, and the button does
// nothing while an attempt is under way. A published item leaves the form empty.
class FleaMarketPublishViewController : public BaseViewController,
                                        public ImageDetailViewDelegate,
                                        public ui::TextFieldDelegate,
                                        public ui::TextViewDelegate,
                                        public ui::ActionSheetDelegate,
                                        public media::ImagePickerControllerDelegate {
public:
    static constexpr int MaxPhotos = 5;
    static constexpr size_t TitleMaxLength = 10;
    static constexpr size_t DescMaxLength = 200;
    static constexpr double ContentHeight = 614;
    static constexpr const char* DescPlaceholder = "物品详情补充";
    static constexpr int LossSheetTag = 500;
    static constexpr int PhotoSheetTag = 501;
    static const std::array<const char*, 6> LossArray;

    std::string className() const override { return "FleaMarketPublishViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The photos of the form, in slot order.
    const std::vector<ui::Image>& photos() const { return m_photos; }
    void setPhotos(std::vector<ui::Image> photos);
    int picCount() const { return static_cast<int>(m_photos.size()); }
    // The photo viewer deleted the photo at the index: the form drops it. Any other index changes nothing.
    void clickDel(int index) override;

    // A tap on photo slot 1 to 5.
    void handleSingleFingerEvent(int tag);
    void toSelLoss();
    void toSelCategory();
    void toSelDiscinct();
    // What the category picker and the city picker hand back.
    void didSelectGoodsCategory(const GoodsCategoryModel& category);
    void didSelectDistinct(DistinctModel province, DistinctModel city);
    void clickCommit();
    bool toCheckCommit();

    // What the last attempt is sending.
    bool publishing() const { return m_publishing; }
    const std::string& coverPicId() const { return m_coverPicId; }
    const std::string& recordId() const { return m_recordId; }
    int picIndex() const { return m_picIndex; }
    size_t photosToSend() const { return m_imgArray.size(); }
    const std::optional<std::string>& lossText() const { return m_lossText; }
    const std::optional<GoodsCategoryModel>& goodsCategory() const { return m_goodsCategory; }
    const std::optional<DistinctModel>& city() const { return m_city; }

    std::shared_ptr<ui::TextField> wareTitle() const { return m_wareTitle; }
    std::shared_ptr<ui::TextField> warePrice() const { return m_warePrice; }
    std::shared_ptr<ui::TextField> linkName() const { return m_linkName; }
    std::shared_ptr<ui::TextField> linkTel() const { return m_linkTel; }
    std::shared_ptr<ui::TextView> wareDesc() const { return m_wareDesc; }
    std::shared_ptr<ui::Label> loss() const { return m_loss; }
    std::shared_ptr<ui::Label> type() const { return m_type; }
    std::shared_ptr<ui::Label> address() const { return m_address; }
    std::shared_ptr<ui::ImageView> img(int tag) const { return m_slotRow.slot(tag); }
    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }
    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    double scrollContextViewHeight() const { return m_scrollContextViewHeight; }

    void keyboardDidShow(const foundation::Notification& notification) override;
    void keyboardDidHide() override;

    bool shouldChangeCharactersInRange(
        ui::TextField&, size_t location, size_t length, const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField&) override;
    void textViewDidBeginEditing(ui::TextView&) override;

    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;

private:
    std::shared_ptr<FleaMarketPublishViewController> self();
    void buildForm(double width);
    std::shared_ptr<ui::View> addRow(double top, double width, const std::string& caption);
    std::shared_ptr<ui::TextField> addField(double top, double width, const std::string& caption,
        const std::string& placeholder);
    std::shared_ptr<ui::Label> addChoice(double top, double width, const std::string& caption,
        void (FleaMarketPublishViewController::*action)());
    void titleDidChange();
    void showPhotos();
    void openPicker(media::ImagePickerController::SourceType source);
    void endEditing();
    void toCommitImg();
    void toCommitDetail();
    void emptyForm();
    void fail(const std::string& toast);

    bool m_signedIn { false };
    std::optional<std::string> m_lossText;
    std::optional<GoodsCategoryModel> m_goodsCategory;
    std::optional<DistinctModel> m_pro;
    std::optional<DistinctModel> m_city;
    // The form's photos, and the copy that the attempt under way still has to send.
    std::vector<ui::Image> m_photos;
    std::vector<ui::Image> m_imgArray;
    int m_picIndex { 0 };
    std::string m_coverPicId;
    std::string m_recordId;
    bool m_publishing { false };

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_content;
    double m_scrollContextViewHeight { ContentHeight };
    std::shared_ptr<ui::TextField> m_wareTitle;
    std::shared_ptr<ui::TextField> m_warePrice;
    std::shared_ptr<ui::TextField> m_linkName;
    std::shared_ptr<ui::TextField> m_linkTel;
    std::shared_ptr<ui::TextView> m_wareDesc;
    std::shared_ptr<ui::Label> m_loss;
    std::shared_ptr<ui::Label> m_type;
    std::shared_ptr<ui::Label> m_address;
    PhotoSlotRow m_slotRow;
    std::shared_ptr<ui::Button> m_commitButton;
};
