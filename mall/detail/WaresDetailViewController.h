#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "mall/WaresDetail.h"
#include "mall/detail/GoodsComment.h"
#include "platform/ui/RecordLoad.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CartBottomBar;

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class Carousel;
class Label;
class LoadFailureView;
}

// The goods detail page ("商品详情"): pictures, name and prices, marks, the sale-window count-down, brand and
// inventory, the styles with the stock of the chosen one, service tags, coupon kinds or the special-offer
// strip, delivery methods, the first two comments and the store. Its bottom bar adds to the cart (after the
// checks of checkData) and buys now. Everything shown comes from three requests sent as the page loads. Until
// the goods' record has come, adding, buying and the star wait; a record that could not be asked says so in
// the page's place, with a way to ask again. Comments or a favourite state that did not come are never shown as
// none: the comment header says they did not load and its button asks again; the star, while its state is not
// known, is not shown as either state (hidden while asked, a way to ask again once the asking failed).
class WaresDetailViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    static constexpr size_t kShownComments { 2 };

    ~WaresDetailViewController() override;

    std::string className() const override { return "WaresDetailViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void willMoveToParentViewController(ui::ViewController* parent) override;

    // Set by the opener.
    const std::string& waresId() const { return m_waresId; }
    void setWaresId(const std::string& waresId) { m_waresId = waresId; }
    // 0 when opened from a list, tile or banner, 1 from the cart or an order page.
    int64_t efromType() const { return m_efromType; }
    void setEfromType(int64_t type) { m_efromType = type; }
    const std::string& sellerId() const { return m_sellerId; }
    void setSellerId(const std::string& sellerId) { m_sellerId = sellerId; }

    // Requests. loadAll asks all three again.
    void loadAll();
    void getWaresDetailFromServer();
    void getGoodsFavInfoFromServer();
    void getGoodsCommentFromServer();
    void uploadGoodsFavoriteStatusToServer(const std::string& userId);

    // Showing.
    void displayWaresDetail();
    void displayCountDownTimer();
    void displayFavIcon();
    void styleBtnClick(ui::Button& button);

    // Actions.
    void favoriteBtnClickHandler();
    void goodsCommentBtnClickHandler();
    void waresImgBtnClickHandler();
    void goodsPicInfoBtnClickHandler();
    void storeBtnClickHandler();
    void clickToDialUp();
    void cartBtnClickHandler();

    // Adding to the cart and buying now.
    bool checkData();
    void addIntoCartBtnClickHandler();
    void updateGoodsCountInCart();
    void buyNowBtnClickHandler();
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void initCartBottomView();

    // The dial address of a seller's phone: digits, "+", "-" and blanks only (blanks are left out), with at
    // least one digit; anything else gives none.
    static std::optional<std::string> telURL(const std::optional<std::string>& phone);

    // Table of the first comments.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // State, for the pages that follow and for tests.
    const std::shared_ptr<WaresDetail>& waresDetail() const { return m_waresDetail; }
    const std::optional<std::string>& goodsFav() const { return m_goodsFav; }
    const std::vector<GoodsComment>& goodsCommentArray() const { return m_goodsCommentArray; }
    const std::vector<std::string>& adImageArray() const { return m_adImageArray; }
    const std::vector<std::shared_ptr<ui::Button>>& styleBtnArray() const { return m_styleBtnArray; }
    const std::vector<std::string>& supportPaymentType() const { return m_supportPaymentType; }
    const std::shared_ptr<foundation::Timer>& timer() const { return m_timer; }
    const std::shared_ptr<ui::Label>& currentPrice() const { return m_currentPrice; }
    const std::shared_ptr<ui::Label>& limitBuyTimeLabel() const { return m_limitBuyTimeLabel; }
    const std::shared_ptr<ui::Label>& remainCountLabel() const { return m_remainCountLabel; }
    const std::shared_ptr<ui::Label>& commentLabel() const { return m_commentLabel; }
    const std::shared_ptr<ui::Button>& goodsCountInCartBtn() const { return m_goodsCountInCartBtn; }
    const std::shared_ptr<ui::Button>& favoriteBtn() const { return m_favoriteBtn; }
    const std::shared_ptr<ui::View>& couponStrip() const { return m_couponStrip; }
    const std::shared_ptr<ui::View>& specialStrip() const { return m_specialStrip; }
    const std::shared_ptr<ui::View>& styleView() const { return m_styleView; }
    const std::shared_ptr<ui::View>& serviceTagView() const { return m_serviceTagView; }
    const std::shared_ptr<ui::View>& couponView() const { return m_couponView; }
    const std::shared_ptr<ui::View>& deliveryView() const { return m_deliveryView; }
    const std::shared_ptr<ui::View>& markView() const { return m_markView; }
    const std::shared_ptr<ui::View>& storeView() const { return m_storeView; }
    const std::shared_ptr<ui::Label>& storeGoodsCount() const { return m_storeGoodsCount; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_table; }
    const std::shared_ptr<CartBottomBar>& carBar() const { return m_carBar; }
    // Shown while the goods' record could not be asked; null before any failure.
    std::shared_ptr<ui::LoadFailureView> loadFailureView() const { return m_record.failureView(); }
    bool recordShown() const { return m_record.hasLoaded(); }
    const ui::RecordLoad& recordLoad() const { return m_record; }
    // How the last asking for the comments ended.
    enum class CommentsLoad { Asked, Came, Failed };
    CommentsLoad commentsLoad() const { return m_commentsLoad; }
    const std::shared_ptr<ui::Button>& commentBtn() const { return m_commentBtn; }
    // The favourite state could not be asked: the star is a way to ask again.
    bool favLookupFailed() const { return m_favLookupFailed; }
    const std::shared_ptr<ui::Button>& addIntoCartBtn() const { return m_addIntoCartBtn; }
    const std::shared_ptr<ui::Button>& buyNowBtn() const { return m_buyNowBtn; }

private:
    std::shared_ptr<WaresDetailViewController> self();
    void buildViews();
    void buildBottomBar();
    void layoutHeader();
    void showStrips();
    void resetCommentHeader();
    void stopTimer();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    void handOver();

    std::string m_waresId;
    int64_t m_efromType { 0 };
    std::string m_sellerId;
    std::shared_ptr<WaresDetail> m_waresDetail;
    std::optional<std::string> m_goodsFav;
    std::vector<GoodsComment> m_goodsCommentArray;
    std::vector<std::string> m_adImageArray;
    std::vector<std::shared_ptr<ui::Button>> m_styleBtnArray;
    std::vector<std::string> m_remainCountArray;
    std::vector<std::string> m_supportPaymentType;
    std::shared_ptr<foundation::Timer> m_timer;
    // A sale time that does not read as a date: adding and buying are refused rather than guessed.
    bool m_saleTimeUnreadable { false };
    // The goods' record: once shown, what adds, buys and stars acts on it; until then those wait.
    ui::RecordLoad m_record;
    CommentsLoad m_commentsLoad { CommentsLoad::Asked };
    bool m_favLookupFailed { false };
    bool m_favSending { false };

    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_header;
    std::shared_ptr<ui::Carousel> m_carousel;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_currentPrice;
    std::shared_ptr<ui::Label> m_oldPrice;
    std::shared_ptr<ui::View> m_markView;
    std::shared_ptr<ui::Label> m_limitBuyTimeLabel;
    std::shared_ptr<ui::Label> m_brandLabel;
    std::shared_ptr<ui::Label> m_inventoryLabel;
    std::shared_ptr<ui::View> m_styleView;
    std::shared_ptr<ui::Label> m_remainCountLabel;
    std::shared_ptr<ui::View> m_serviceTagView;
    std::shared_ptr<ui::View> m_couponStrip;
    std::shared_ptr<ui::View> m_couponView;
    std::shared_ptr<ui::View> m_specialStrip;
    std::shared_ptr<ui::View> m_deliveryView;
    std::shared_ptr<ui::Button> m_picInfoBtn;
    std::shared_ptr<ui::Label> m_commentLabel;
    std::shared_ptr<ui::Button> m_commentBtn;
    std::shared_ptr<ui::View> m_commentLine;
    std::shared_ptr<ui::View> m_storeLine;
    std::shared_ptr<ui::View> m_storeView;
    std::shared_ptr<ui::Label> m_storeName;
    std::shared_ptr<ui::Button> m_storePhoneBtn;
    std::shared_ptr<ui::Label> m_storeGoodsCount;
    std::shared_ptr<ui::Button> m_favoriteBtn;
    std::shared_ptr<ui::View> m_bottomView;
    std::shared_ptr<ui::Button> m_cartBtn;
    std::shared_ptr<ui::Button> m_goodsCountInCartBtn;
    // The cart badge counts the cart again whenever its lines change, a read of the server's cart included.
    ChangeWatch m_cartChanges { Changes::Kind::CartLines };
    std::shared_ptr<ui::Button> m_addIntoCartBtn;
    std::shared_ptr<ui::Button> m_buyNowBtn;
    std::shared_ptr<CartBottomBar> m_carBar;
};
