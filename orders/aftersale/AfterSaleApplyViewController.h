#pragma once

#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "app/PhotoSlotRow.h"
#include "orders/aftersale/AfterSaleApplyModel.h"
#include "orders/aftersale/AfterSalePhotos.h"
#include "orders/aftersale/AfterSalesReason.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}

// "售后申请": a resident asks for a refund (type 2) or a return and refund (type 3) on an order, or changes
// an application that exists. The form starts with the opener's type; the courier and waybill rows show for
// every type but "只退款". Submitting checks the form, sends the photos (each uploaded, then registered under
// the form's record id) and then the application under the same record id.
//
// A failed attempt keeps every field, photo, the type, the reason and the record id; a retry sends only the
// photos not registered yet. The form takes no second submission while one is under way.
class AfterSaleApplyViewController : public BaseViewController,
                                     public ImageDetailViewDelegate,
                                     public ui::TextFieldDelegate,
                                     public ui::TextViewDelegate,
                                     public ui::ActionSheetDelegate,
                                     public media::ImagePickerControllerDelegate {
public:
    static constexpr const char* DetailHint = "详细说明";
    static constexpr double ContentHeight = 529;
    static constexpr double RefundOnlyContentHeight = 394;
    static constexpr int TypeSheetTag = 600;
    static constexpr int PhotoSheetTag = 601;

    std::string className() const override { return "AfterSaleApplyViewController"; }

    void setAsModel(std::shared_ptr<AfterSaleApplyModel> model) { m_asModel = std::move(model); }
    std::shared_ptr<AfterSaleApplyModel> asModel() const { return m_asModel; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The photos, in slot order.
    const std::vector<ui::Image>& photos() const { return m_photos.images(); }
    void setPhotos(std::vector<ui::Image> photos);
    int picCount() const { return static_cast<int>(m_photos.size()); }
    size_t registeredPhotos() const { return m_photos.registeredCount(); }
    // The photo viewer deleted the photo at the index of its list: the form drops that photo.
    void clickDel(int index) override;

    void clickAsTypeBtn();
    void clickAsReasonBtn();
    // What the reason picker hands back.
    void didSelectReason(const AfterSalesReason& reason);
    void showGoodsNumView();
    void clickAsMinusBtn();
    void clickAsPlusBtn();
    // A tap on picture slot 1 to 3.
    void handleSingleFingerEvent(int tag);
    void saveTbgAfterSale();
    bool toCheckCommit();

    bool submitting() const { return m_submitting; }
    const std::string& recoreId() const { return m_recoreId; }
    bool courierRowsShown() const;

    std::shared_ptr<ui::Label> asTypeLabel() const { return m_asTypeLabel; }
    std::shared_ptr<ui::Label> asReasonLabel() const { return m_asReasonLabel; }
    std::shared_ptr<ui::Label> asAmountLabel() const { return m_asAmountLabel; }
    std::shared_ptr<ui::TextView> asDetailTextView() const { return m_asDetailTextView; }
    std::shared_ptr<ui::View> expressCompanyView() const { return m_expressCompanyView; }
    std::shared_ptr<ui::TextField> expressCompanyTextField() const { return m_expressCompanyTextField; }
    std::shared_ptr<ui::View> expressNoView() const { return m_expressNoView; }
    std::shared_ptr<ui::TextField> expressNoTextField() const { return m_expressNoTextField; }
    std::shared_ptr<ui::View> goodsNumView() const { return m_goodsNumView; }
    std::shared_ptr<ui::TextField> asGoodsNumTextField() const { return m_asGoodsNumTextField; }
    std::shared_ptr<ui::ImageView> img(int tag) const { return m_slotRow.slot(tag); }
    std::shared_ptr<ui::Button> submitButton() const { return m_submitButton; }
    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }

    void keyboardDidShow(const foundation::Notification& notification) override;
    void keyboardDidHide() override;

    bool textFieldShouldReturn(ui::TextField&) override;
    void textViewDidBeginEditing(ui::TextView&) override;

    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;

private:
    std::shared_ptr<AfterSaleApplyViewController> self();
    void buildForm(double width);
    void layoutRows();
    void setType(unsigned type);
    void setContentHeight(double height);
    void showPhotos();
    void openPicker(media::ImagePickerController::SourceType source);
    void endEditing();
    void sendApplication();
    void fail(const std::string& toast);
    void setReturnCount(long count);

    std::shared_ptr<AfterSaleApplyModel> m_asModel { std::make_shared<AfterSaleApplyModel>() };
    AfterSalePhotos m_photos;
    // The viewer's list as indexes into the photos: slot 2 or 3 shows the tapped photo first.
    std::vector<size_t> m_viewerOrder;
    std::string m_recoreId;
    bool m_submitting { false };
    bool m_goodsNumShown { false };
    // A new application for a goods line: the line's units and the refund of all of them.
    long m_lineUnits { 0 };
    long long m_lineCents { 0 };
    double m_contentHeight { ContentHeight };

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_content;
    std::shared_ptr<ui::View> m_typeView;
    std::shared_ptr<ui::View> m_reasonView;
    std::shared_ptr<ui::View> m_amountView;
    std::shared_ptr<ui::View> m_detailView;
    std::shared_ptr<ui::View> m_photoView;
    std::shared_ptr<ui::Label> m_asTypeLabel;
    std::shared_ptr<ui::Label> m_asReasonLabel;
    std::shared_ptr<ui::Label> m_asAmountLabel;
    std::shared_ptr<ui::TextView> m_asDetailTextView;
    std::shared_ptr<ui::View> m_expressCompanyView;
    std::shared_ptr<ui::TextField> m_expressCompanyTextField;
    std::shared_ptr<ui::View> m_expressNoView;
    std::shared_ptr<ui::TextField> m_expressNoTextField;
    std::shared_ptr<ui::View> m_goodsNumView;
    std::shared_ptr<ui::TextField> m_asGoodsNumTextField;
    PhotoSlotRow m_slotRow;
    std::shared_ptr<ui::Button> m_submitButton;
};
