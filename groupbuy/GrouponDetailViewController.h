#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/RecordLoad.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class GroupBuyDetail;

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}

// "团购详情": one group-buy deal with its picture, price, a count-down to the start or the end of the sale,
// the resident's favourite mark, refund and appointment terms, description, content and shop. It leads to
// the deal's picture-and-text page, the shops where its tickets are valid and the order submission.
//
// The count-down ticks on one-shot timers of the app's clock; the pending tick goes when the page moves
// into or out of its navigation stack and when the page goes, so no tick outlives the page.
class GrouponDetailViewController : public BaseViewController {
public:
    ~GrouponDetailViewController() override;

    std::string className() const override { return "GrouponDetailViewController"; }

    const std::string& grouponId() const { return m_grouponId; }
    void setGrouponId(const std::string& grouponId) { m_grouponId = grouponId; }
    // The group-buy list that opened the page, handed on so that a purchase can return to it.
    std::shared_ptr<ui::ViewController> groupBuyListVC() const { return m_groupBuyListVC.lock(); }
    void setGroupBuyListVC(const std::shared_ptr<ui::ViewController>& page) { m_groupBuyListVC = page; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void willMoveToParentViewController(ui::ViewController* parent) override;
    void navBarRightItemClick() override { }

    // Actions.
    void clickBuy();
    void favoriteBtnClickHandler();
    void goodsNameBtnClickHandler();
    void clickImageDetail();
    void grouponShopBtnClickHandler();
    void shopTelBtnClickHandler();

    // One tick of the count-down.
    void refreshCountDown();

    // The shop text "name,address,phone": the name first, the phone last, everything between them the
    // address (which may hold commas of its own).
    struct ShopParts {
        std::optional<std::string> name, address, phone;
    };
    static ShopParts shopParts(const std::string& shopName);
    // "支持随时退  支持过期退  免预约" and the like, from the refund and appointment codes.
    static std::string termsText(const std::optional<std::string>& supportBack,
        const std::optional<std::string>& needAppointment);

    std::shared_ptr<GroupBuyDetail> groupBuyDetail() const { return m_groupBuyDetail; }
    const std::string& favType() const { return m_favType; }
    const std::string& shopTel() const { return m_shopTel; }
    bool countDownPending() const;
    // The address of the picture shown, empty before the deal arrives.
    const std::string& pictureURL() const { return m_pictureURL; }

    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    std::shared_ptr<ui::View> contentView() const { return m_contentView; }
    std::shared_ptr<ui::ImageView> pictureView() const { return m_picture; }
    std::shared_ptr<ui::Button> goodsNameBtn() const { return m_goodsNameBtn; }
    std::shared_ptr<ui::Label> labelLine() const { return m_labelLine; }
    std::shared_ptr<ui::Label> priceLabel() const { return m_priceLabel; }
    std::shared_ptr<ui::Label> countDownLabel() const { return m_countDownLabel; }
    std::shared_ptr<ui::Button> buyBtn() const { return m_buyBtn; }
    std::shared_ptr<ui::Button> favoriteBtn() const { return m_favoriteBtn; }
    std::shared_ptr<ui::Label> termsLabel() const { return m_termsLabel; }
    std::shared_ptr<ui::View> tagView() const { return m_tagView; }
    std::shared_ptr<ui::Label> descriptionLabel() const { return m_descriptionLabel; }
    std::shared_ptr<ui::Label> contentLabel() const { return m_contentLabel; }
    std::shared_ptr<ui::Label> shopNameLabel() const { return m_shopNameLabel; }
    std::shared_ptr<ui::Label> shopAddressLabel() const { return m_shopAddressLabel; }
    std::shared_ptr<ui::Label> shopTelLabel() const { return m_shopTelLabel; }
    std::shared_ptr<ui::Button> shopTelBtn() const { return m_shopTelBtn; }
    std::shared_ptr<ui::Button> grouponShopBtn() const { return m_grouponShopBtn; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

private:
    std::shared_ptr<GrouponDetailViewController> self();
    void buildViews();
    void getGrouponFavoriteFromServer();
    void getGrouponDetailFromServer();
    void fillDetail();
    void refreshFavoriteBtn();
    void detailFailed(const std::string& why);
    void stopCountDown();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);

    std::string m_grouponId;
    std::weak_ptr<ui::ViewController> m_groupBuyListVC;
    std::shared_ptr<GroupBuyDetail> m_groupBuyDetail;
    std::string m_favType;
    bool m_favLookupFailed { false };
    std::string m_shopTel;
    std::string m_pictureURL;
    std::shared_ptr<foundation::Timer> m_timer;

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<ui::ImageView> m_picture;
    std::shared_ptr<ui::Button> m_pictureBtn;
    std::shared_ptr<ui::Button> m_goodsNameBtn;
    std::shared_ptr<ui::Label> m_labelLine;
    std::shared_ptr<ui::Label> m_priceLabel;
    std::shared_ptr<ui::Label> m_countDownLabel;
    std::shared_ptr<ui::Button> m_buyBtn;
    std::shared_ptr<ui::Button> m_favoriteBtn;
    std::shared_ptr<ui::Label> m_termsLabel;
    std::shared_ptr<ui::View> m_tagView;
    std::shared_ptr<ui::Label> m_descriptionCaption;
    std::shared_ptr<ui::Label> m_descriptionLabel;
    std::shared_ptr<ui::Label> m_contentCaption;
    std::shared_ptr<ui::Label> m_contentLabel;
    std::shared_ptr<ui::Label> m_shopCaption;
    std::shared_ptr<ui::Label> m_shopNameLabel;
    std::shared_ptr<ui::Label> m_shopAddressLabel;
    std::shared_ptr<ui::Label> m_shopTelLabel;
    std::shared_ptr<ui::Button> m_shopTelBtn;
    std::shared_ptr<ui::Button> m_grouponShopBtn;
    std::vector<std::shared_ptr<ui::View>> m_hairlines;
    // The deal's record: buying waits for it, and a record that did not come is said in the page.
    ui::RecordLoad m_record;
};
