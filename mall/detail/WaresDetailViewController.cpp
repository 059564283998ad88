/*
 * Drives the goods detail page. viewDidLoad builds the views, hides the table, hands the cart, buy
 * and favourite buttons to m_record, and then loadAll sends three independent requests: the goods
 * record, its favourite state and its comments. The record's reply fills the store footer, prices,
 * style buttons, tags and sale countdown through displayWaresDetail, then marks m_record loaded.
 * The favourite reply sets m_goodsFav for displayFavIcon. The comment reply fills
 * m_goodsCommentArray, which the table shows up to kShownComments rows of and the header counts.
 * Every reply captures a shared pointer to the page, and actions open further screens through
 * pushScreen.
 */
#include "mall/detail/WaresDetailViewController.h"

#include "app/AppConfig.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PXImagePickerViewController.h"
#include "app/Screens.h"
#include "app/UILabelPrice.h"
#include "app/WebViewController.h"
#include "mall/GoodsPacking.h"
#include "mall/detail/GoodsCommentListViewController.h"
#include "mall/detail/WaresDetailTableViewCell.h"
#include "mall/stores/GoodsForSaleViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <chrono>

namespace {

// All four requests on this page (detail, favourite lookup, favourite change, comments) go to this
// module.
constexpr const char* kModule = "rest/goodsModuleInfo";
// The same pattern formats the current time and parses the sale times. The fixed slices in
// displayCountDownTimer (0–4 year, 5–7 month, 8–10 day) rely on this layout.
constexpr const char* kTimePattern = "yyyy-MM-dd HH:mm:ss";
const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };
const ui::Color kBorderGrey { ui::Color::rgb255(210, 210, 210) };

std::string storedProjectId()
{
    return foundation::UserDefaults::standard().string("projectId").value_or(std::string());
}

std::string text(const std::optional<std::string>& value) { return value.value_or(std::string()); }

// Characters [from, from + count) of a text that is known to be long enough.
std::string part(const std::string& value, size_t from, size_t count) { return value.substr(from, count); }

// The pattern takes four longs in the order days, hours, minutes, seconds. For example, 90061
// seconds gives 1 day (90061 / 86400), 1 hour (3661 / 3600), 1 minute (61 / 60) and 1 second.
std::string countDownText(int64_t seconds, const char* pattern)
{
    char buffer[128];
    // snprintf cuts any longer output to fit 128 bytes including the terminator.
    std::snprintf(buffer, sizeof buffer, pattern, static_cast<long>(seconds / 86400),
        static_cast<long>(seconds % 86400 / 3600), static_cast<long>(seconds % 3600 / 60),
        static_cast<long>(seconds % 60));
    return buffer;
}

}

// Invalidates any countdown timer still scheduled when the page is destroyed.
WaresDetailViewController::~WaresDetailViewController() { stopTimer(); }

std::shared_ptr<WaresDetailViewController> WaresDetailViewController::self()
{
    // Valid only while the page is owned by a shared pointer, because shared_from_this requires
    // one.
    return std::static_pointer_cast<WaresDetailViewController>(shared_from_this());
}

void WaresDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("商品详情");
    setNavBarLeftItemAsBackArrow();
    m_waresDetail = std::make_shared<WaresDetail>();
    buildViews();
    // The handler captures a weak pointer, so the subscription held by the page never keeps the
    // page alive.
    m_cartChanges.onChange
        = [weak = std::weak_ptr<WaresDetailViewController>(
               std::static_pointer_cast<WaresDetailViewController>(shared_from_this()))](Changes::Kind) {
              if (auto page = weak.lock())
                  page->updateGoodsCountInCart();
          };
    // Nothing shows until the detail reply has been displayed.
    m_commentLine->setHidden(true);
    m_table->setHidden(true);
    m_record.holdActions({ m_addIntoCartBtn, m_buyNowBtn, m_favoriteBtn });
    loadAll();
}

void WaresDetailViewController::loadAll()
{
    // The three requests do not wait for one another, and their replies may arrive in any order.
    // Each reply touches only its own part of the page.
    getWaresDetailFromServer();
    getGoodsFavInfoFromServer();
    getGoodsCommentFromServer();
}

void WaresDetailViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The cart count is refreshed on every appearance, not only when a cart change is posted.
    updateGoodsCountInCart();
}

void WaresDetailViewController::willMoveToParentViewController(ui::ViewController* parent)
{
    BaseViewController::willMoveToParentViewController(parent);
    // Stops the countdown on any change of parent, including removal from the navigation stack.
    stopTimer();
}

void WaresDetailViewController::stopTimer()
{
    // Does nothing when no timer is scheduled.
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void WaresDetailViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    // If the page is not in a navigation stack, or the screen is null, nothing is pushed.
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

// Requests.

void WaresDetailViewController::getWaresDetailFromServer()
{
    // Holding the page by a shared pointer keeps it alive until the reply arrives.
    auto page = self();
    Parameters parameters { { "goodsId", m_waresId }, { "projectId", storedProjectId() },
        { "userId", LoginConfig::Instance().userID() } };
    // The transport failure and the empty-answer case share this one handler.
    auto failed = [page](const RequestError& error) {
        Common::showBottomToast(failureText(error));
        // A record that did not come is not a goods off the shelf: the page says it could not load it.
        page->m_record.failed(page->m_table, failureText(error), page, &WaresDetailViewController::loadAll);
    };
    getArrayFromServer(
        kModule, "getGoodsDetail", std::string("GET"), parameters, "goods",
        [page, failed](RecordList records) {
            // An answer without the goods is no answer, never a goods of no facts.
            if (records.empty()) {
                failed(RequestError { RequestError::Kind::Unreadable, 200, "no goods in the answer" });
                return;
            }
            // When several records arrive, each one replaces the previous, so the last record is
            // the one displayed.
            for (auto& record : records) {
                auto detail = std::make_shared<WaresDetail>();
                detail->initWithDictionary(record);
                page->m_waresDetail = detail;
            }
            // The strips are shown first, because showStrips reads the special-offer flag and
            // relays the header before the fields are filled.
            page->showStrips();
            auto& detail = *page->m_waresDetail;
            page->m_storeName->setText(text(detail.sellerName));
            page->m_storePhoneBtn->setTitle(text(detail.sellerPhone));
            auto phoneFrame = page->m_storePhoneBtn->frame();
            // The phone button is resized to its number's width at 13-point type, within a
            // 30-point height, plus 4 points of margin.
            phoneFrame.size.width = Common::labelDemandWidthWithText(
                text(detail.sellerPhone), ui::Font::systemFont(13), ui::Size { phoneFrame.width(), 30 }) + 4;
            page->m_storePhoneBtn->setFrame(phoneFrame);
            page->m_storeGoodsCount->setText("(" + std::to_string(detail.shopGoodsCount) + "件商品)");
            page->m_supportPaymentType = GoodsPacking::paymentKindNames(detail.paymentType);
            // The table stays hidden from viewDidLoad until the record has arrived.
            page->m_table->setHidden(false);
            page->displayWaresDetail();
            page->m_record.loaded();
        },
        RequestFailure::said(failed));
}

void WaresDetailViewController::getGoodsFavInfoFromServer()
{
    auto userId = LoginConfig::Instance().userID();
    // When signed out, nothing is asked and the star keeps whatever state it holds.
    if (userId.empty())
        return;
    auto page = self();
    // Asked again (a reload, or a tap on the star that failed), the star shows only what this asking brings: the
    // earlier answer may no longer hold, and a failure must not leave it standing as if it came.
    m_goodsFav.reset();
    m_favLookupFailed = false;
    displayFavIcon();
    getStringFromServer(
        kModule, "getFavoritesByGoodsId", std::string("GET"),
        Parameters { { "goodsId", m_waresId }, { "userId", userId } },
        [page](std::optional<std::string> reply) {
            page->m_goodsFav = reply.value_or("");
            page->displayFavIcon();
        },
        RequestFailure::toast([page](const RequestError&) {
            // The lookup counts as failed only when no state is held, so an answer from an
            // overlapping request that already arrived still stands.
            page->m_favLookupFailed = !page->m_goodsFav;
            page->displayFavIcon();
        }));
}

void WaresDetailViewController::getGoodsCommentFromServer()
{
    // The state is set before sending, so the header drops its count and comment-button taps are
    // ignored until the reply arrives.
    m_commentsLoad = CommentsLoad::Asked;
    resetCommentHeader();
    auto page = self();
    getArrayFromServer(
        kModule, "getEvaluations", std::string("GET"), Parameters { { "goodsId", m_waresId } }, "result",
        [page](RecordList records) {
            // Clearing first means asking again replaces the list instead of appending to it.
            page->m_goodsCommentArray.clear();
            for (auto& record : records) {
                GoodsComment comment;
                comment.initWithDictionary(record);
                page->m_goodsCommentArray.push_back(std::move(comment));
            }
            page->m_commentsLoad = CommentsLoad::Came;
            page->resetCommentHeader();
            page->m_table->reloadData();
        },
        RequestFailure::toast([page](const RequestError&) {
            // The list from any earlier answer is kept, and the header now says the comments could
            // not be loaded.
            page->m_commentsLoad = CommentsLoad::Failed;
            page->resetCommentHeader();
        }));
}

// The header counts the comments only once they came: while asked it claims no number, and comments that did not
// come are said as such, with the button asking again in place of 查看全部.
void WaresDetailViewController::resetCommentHeader()
{
    switch (m_commentsLoad) {
    case CommentsLoad::Asked:
        m_commentLabel->setText("商品评价");
        break;
    case CommentsLoad::Came:
        m_commentLabel->setText("商品评价(" + std::to_string(m_goodsCommentArray.size()) + "条)");
        break;
    case CommentsLoad::Failed:
        m_commentLabel->setText("商品评价未能加载");
        break;
    }
    m_commentBtn->setTitle(m_commentsLoad == CommentsLoad::Failed ? "重新加载" : "查看全部");
    // Exactly one separator shows: m_commentLine when there are no comments, m_storeLine when
    // there are.
    bool any = !m_goodsCommentArray.empty();
    m_commentLine->setHidden(any);
    m_storeLine->setHidden(!any);
}

void WaresDetailViewController::uploadGoodsFavoriteStatusToServer(const std::string& userId)
{
    // A state not known yet is asked again rather than guessed.
    if (!m_waresDetail || !m_goodsFav) {
        getGoodsFavInfoFromServer();
        return;
    }
    // The star sits on the bar, above the progress overlay: a second tap while the first is on its way would
    // send the same change again.
    if (m_favSending)
        return;
    // The state "0" means not a favourite, so a tap adds it (type 1). Any other state removes it
    // (type 2).
    bool adding = *m_goodsFav == "0";
    auto page = self();
    Parameters parameters { { "userId", userId }, { "goodsId", text(m_waresDetail->goodsId) },
        { "type", adding ? "1" : "2" } };
    // The flag is set before sending and cleared in both the success and the failure callback.
    m_favSending = true;
    getStringFromServer(
        kModule, "saveOrDelFavorites", std::string("GET"), parameters,
        [page, adding](std::optional<std::string> reply) {
            page->m_favSending = false;
            // Only the reply "1" counts as done. Anything else, including no reply, shows a toast
            // and leaves the star unchanged.
            if (reply != "1") {
                Common::showBottomToast("收藏失败");
                return;
            }
            Common::showBottomToast(adding ? "收藏成功" : "取消收藏成功");
            Changes::post(Changes::Kind::Favourites);
            // The state is flipped locally instead of being asked for again.
            page->m_goodsFav = adding ? "1" : "0";
            page->displayFavIcon();
        },
        RequestFailure::toast([page](const RequestError&) { page->m_favSending = false; }));
}

// Showing.

void WaresDetailViewController::showStrips()
{
    bool special = m_waresDetail->isSpecialOfferGoods();
    // Exactly one of the special-offer and coupon strips shows.
    m_specialStrip->setHidden(!special);
    m_couponStrip->setHidden(special);
    layoutHeader();
}

void WaresDetailViewController::displayWaresDetail()
{
    auto& detail = *m_waresDetail;
    m_adImageArray.clear();
    for (auto& entry : GoodsPacking::pictures(detail.goodsUrl))
        m_adImageArray.push_back(GoodsPacking::pictureURL(entry));
    m_carousel->setImageURLs(m_adImageArray);

    // The store footer appears only when the record names a seller.
    m_table->setTableFooterView(detail.sellerId && !detail.sellerId->empty() ? m_storeView : nullptr);
    displayCountDownTimer();

    m_nameLabel->setText(text(detail.goodsName));
    m_oldPrice->setHidden(true);
    // Price display, in order: with no price, a no-quote text; for a special offer, the offer
    // price with the regular price; with no actual price, the plain price; otherwise, the price
    // beside the actual price.
    if (text(detail.goodsPrice).empty())
        m_currentPrice->setText("￥暂无报价");
    else if (detail.isSpecialOfferGoods())
        Price::setSpecialPrice(*m_currentPrice, text(detail.specialOfferPrice), text(detail.goodsPrice));
    else if (text(detail.goodsActualPrice).empty())
        m_currentPrice->setText("￥" + text(detail.goodsPrice));
    else
        Price::setNewPrice(*m_currentPrice, text(detail.goodsPrice), text(detail.goodsActualPrice));
    m_brandLabel->setText("品牌: " + text(detail.sgBrand));

    auto width = ui::Window::screenSize().width;
    auto names = GoodsPacking::styles(detail.standardModel);
    // The style buttons are rebuilt on every display. Each button's tag is its index into the
    // comma-separated stock list.
    m_styleBtnArray = Common::insertButtonForStrings(names, *m_styleView, 33, width - 103, 27, 6, 8,
        ui::Font::systemFont(12), kBorderGrey, ui::Color::rgb255(57, 57, 57));
    m_remainCountArray = detail.remainCount ? GoodsPacking::split(*detail.remainCount, ",") : std::vector<std::string> {};
    bool chosen { false };
    auto page = std::weak_ptr<WaresDetailViewController>(self());
    for (auto& button : m_styleBtnArray) {
        auto entry = GoodsPacking::stockEntry(m_remainCountArray, static_cast<size_t>(button->tag()));
        bool available = GoodsPacking::isAvailableStock(entry);
        button->setEnabled(available);
        button->setTitleColor(kBorderGrey, ui::Disabled);
        // The first style with stock gets the orange border and becomes the selected style, with
        // its stock shown.
        if (available && !chosen) {
            chosen = true;
            button->setBorderColor(kOrange);
            detail.selectedStyle = button->title(ui::Normal);
            m_remainCountLabel->setText(entry.value_or("0"));
        }
        // The action captures a weak pointer so the buttons never keep the page alive.
        button->addAction(ui::ControlEvent::TouchUpInside, [page](ui::Control& control) {
            if (auto self = page.lock())
                self->styleBtnClick(static_cast<ui::Button&>(control));
        });
    }
    // With no style in stock, the stock reads 0 and selectedStyle keeps its previous value.
    if (!chosen)
        m_remainCountLabel->setText("0");
    m_inventoryLabel->setText("总库存: " + text(detail.totalNumber));

    auto tags = GoodsPacking::serviceTags(detail.label);
    Common::insertLabelForStrings(tags, *m_serviceTagView, 30, width - 156, 18, 6, 6, ui::Font::systemFont(12),
        kBorderGrey, ui::Color::rgb255(120, 120, 120));

    // Old marks are removed first, so a repeated display does not stack icons.
    for (auto& subview : m_markView->subviews())
        subview->removeFromSuperview();
    // A flag counts only when its leading integer is 1.
    bool isNew = GoodsPacking::leadingInteger(text(detail.isNewGoods)) == 1;
    bool onSale = GoodsPacking::leadingInteger(text(detail.salesGoods)) == 1;
    auto mark = [&](const char* image, double x) {
        auto view = ui::make<ui::ImageView>(ui::Rect(x, 5, 20, 20));
        view->setImage(ui::Image::named(image));
        m_markView->addSubview(view);
    };
    // With both marks, the promotion icon takes x = 90 and the new icon sits to its left at 65. A
    // single mark always takes 90.
    if (isNew && onSale) {
        mark("PromotionIconImg", 90);
        mark("NewIcon", 65);
    } else if (isNew) {
        mark("NewIcon", 90);
    } else if (onSale) {
        mark("PromotionIconImg", 90);
    }

    const ui::Color orangeTag { ui::Color::rgb255(245, 164, 37) };
    Common::insertLabelForStrings(GoodsPacking::couponKindNames(detail.supportCoupons), *m_couponView, 50,
        width - 101, 28, 6, 6, ui::Font::systemFont(13), orangeTag, orangeTag);
    Common::insertLabelForStrings(GoodsPacking::deliveryNames(detail.deliveryType), *m_deliveryView, 50,
        width - 101, 28, 6, 6, ui::Font::systemFont(13), orangeTag, orangeTag);
    m_table->reloadData();
    view()->setNeedsLayout();
}

void WaresDetailViewController::styleBtnClick(ui::Button& button)
{
    // Taps on styles that are out of stock are ignored.
    if (!button.isEnabled())
        return;
    for (auto& each : m_styleBtnArray)
        each->setBorderColor(each.get() == &button ? kOrange : kBorderGrey);
    m_waresDetail->selectedStyle = button.title(ui::Normal);
    m_remainCountLabel->setText(
        GoodsPacking::stockEntry(m_remainCountArray, static_cast<size_t>(button.tag())).value_or("0"));
}

void WaresDetailViewController::displayCountDownTimer()
{
    auto& detail = *m_waresDetail;
    auto startText = text(detail.limitStartTime);
    auto endText = text(detail.limitEndTime);
    // Without both times, the countdown label is left as it is and no timer starts.
    if (startText.empty() || endText.empty())
        return;
    auto now = foundation::Clock::now();
    auto nowText = foundation::DateFormat::format(now, kTimePattern);
    // The earlier timer is stopped before another may be scheduled, so repeated displays and ticks
    // keep at most one timer.
    stopTimer();
    auto start = foundation::DateFormat::parse(startText, kTimePattern);
    auto end = foundation::DateFormat::parse(endText, kTimePattern);
    // If either time fails to parse, the label gets no text and no timer starts.
    m_saleTimeUnreadable = !start || !end;
    if (m_saleTimeUnreadable)
        return;

    auto page = std::weak_ptr<WaresDetailViewController>(self());
    // Each tick calls displayCountDownTimer again, which stops this timer and, while the count is
    // still shown, schedules the next one.
    auto tick = [this, page] {
        m_timer = foundation::RunLoop::main().scheduleTimer(std::chrono::seconds(1), false, [page](foundation::Timer&) {
            if (auto self = page.lock())
                self->displayCountDownTimer();
        });
    };
    // Year, then month, then a ticking count of the seconds left, against a target time of 19 characters.
    auto show = [&](const std::string& target, foundation::Clock::TimePoint instant, const std::string& prefix,
                    const std::string& suffix, const char* secondsPattern) {
        if (target.size() != 19)
            return;
        // The texts are compared as fixed-width digit strings. A target in a later year shows its
        // year and month, a target in a later month of this year shows its month and day, and a
        // target in the current month counts down every second.
        if (part(nowText, 0, 4) < part(target, 0, 4)) {
            m_limitBuyTimeLabel->setText(prefix + part(target, 0, 4) + "年" + part(target, 5, 2) + "月" + suffix);
        } else if (part(nowText, 5, 2) < part(target, 5, 2)) {
            m_limitBuyTimeLabel->setText(prefix + part(target, 5, 2) + "月" + part(target, 8, 2) + "日" + suffix);
        } else {
            // The seconds from now to the target are split into days, hours, minutes and seconds
            // by countDownText.
            auto seconds = std::chrono::duration_cast<std::chrono::seconds>(instant - now).count();
            m_limitBuyTimeLabel->setText(countDownText(seconds, secondsPattern));
            tick();
        }
    };
    // If the end has passed, the sale shows as ended. Before the start, the label counts to the
    // start; otherwise it counts to the end.
    if (now > *end) {
        m_limitBuyTimeLabel->setText("已结束");
    } else if (now < *start) {
        show(startText, *start, "", "开始", "%ld天%ld时%ld分%ld秒后开始");
    } else {
        show(endText, *end, "截止时间:", "", "剩余%ld天%ld时%ld分%ld秒");
    }
}

void WaresDetailViewController::displayFavIcon()
{
    // For a signed-in resident the star shows only a state that came; the asking that failed leaves a way to ask
    // again. Signed out, the empty star leads to the sign-in.
    bool unknown = !m_goodsFav && !LoginConfig::Instance().userID().empty();
    // While an answer is awaited, the star is hidden. After a failure it shows the refresh image,
    // and a tap asks again through uploadGoodsFavoriteStatusToServer.
    m_favoriteBtn->setHidden(unknown && !m_favLookupFailed);
    if (unknown && m_favLookupFailed) {
        m_favoriteBtn->setImage(ui::Image::named("refreshImg"), ui::Normal);
        m_favoriteBtn->setImage(ui::Image::named("refreshImg"), ui::Highlighted);
        return;
    }
    // The highlighted image is the other state's image, so a press previews the result of the tap.
    bool favourite = m_goodsFav && *m_goodsFav != "0";
    m_favoriteBtn->setImage(ui::Image::named(favourite ? "GrouponFavIconPre" : "WareDetailStart"), ui::Normal);
    m_favoriteBtn->setImage(ui::Image::named(favourite ? "WareDetailStart" : "GrouponFavIconPre"), ui::Highlighted);
}

// Actions.

void WaresDetailViewController::favoriteBtnClickHandler()
{
    // Taps are ignored until the record has loaded, and whenever isGoToLogin returns false.
    if (!m_record.hasLoaded() || !isGoToLogin())
        return;
    auto userId = LoginConfig::Instance().userID();
    if (userId.empty()) {
        Common::showBottomToast("该用户不存在");
        return;
    }
    uploadGoodsFavoriteStatusToServer(userId);
}

void WaresDetailViewController::goodsCommentBtnClickHandler()
{
    // After a failure, the button asks for the comments again instead of opening the list.
    if (m_commentsLoad == CommentsLoad::Failed) {
        getGoodsCommentFromServer();
        return;
    }
    // Comments still asked for are not none.
    if (m_commentsLoad == CommentsLoad::Asked)
        return;
    // When the comments came back empty, a toast says so and no list opens.
    if (m_goodsCommentArray.empty()) {
        Common::showBottomToast("暂无评价");
        return;
    }
    auto list = std::make_shared<GoodsCommentListViewController>();
    // The list is keyed by the goodsId in the loaded record, not by m_waresId.
    list->setWaresId(text(m_waresDetail->goodsId));
    pushScreen(list);
}

void WaresDetailViewController::waresImgBtnClickHandler()
{
    auto entries = GoodsPacking::pictures(m_waresDetail->goodsUrl);
    // With no pictures, no viewer opens.
    if (entries.empty())
        return;
    auto viewer = std::make_shared<PXImagePickerViewController>();
    viewer->setImgUrlArray(entries);
    pushScreen(viewer);
}

void WaresDetailViewController::goodsPicInfoBtnClickHandler()
{
    auto web = std::make_shared<WebViewController>();
    // The page address is the web-app base followed directly by the record's description text.
    web->setUrl(AppConfig::webAppBase() + text(m_waresDetail->goodsDescription));
    web->setNavTitle("图文详情");
    pushScreen(web);
}

void WaresDetailViewController::storeBtnClickHandler()
{
    auto store = std::make_shared<GoodsForSaleViewController>();
    store->setSellerName(text(m_waresDetail->sellerName));
    store->setSellerId(text(m_waresDetail->sellerId));
    store->setModuleType(text(m_waresDetail->moduleType));
    pushScreen(store);
}

std::optional<std::string> WaresDetailViewController::telURL(const std::optional<std::string>& phone)
{
    if (!phone)
        return std::nullopt;
    std::string number;
    bool anyDigit { false };
    for (char c : *phone) {
        if (c == ' ')
            continue;
        if (c >= '0' && c <= '9')
            anyDigit = true;
        else if (c != '+' && c != '-')
            return std::nullopt;
        number += c;
    }
    if (!anyDigit)
        return std::nullopt;
    return "tel://" + number;
}

void WaresDetailViewController::clickToDialUp()
{
    if (!m_waresDetail || text(m_waresDetail->sellerPhone).empty())
        return;
    if (auto url = telURL(m_waresDetail->sellerPhone))
        ui::Application::shared().openURL(*url);
}

void WaresDetailViewController::cartBtnClickHandler()
{
    // The cart opens only after isGoToLogin returns true.
    if (!isGoToLogin())
        return;
    pushScreen(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"));
}

// Table.

int WaresDetailViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // The table shows as many rows as there are comments, up to kShownComments.
    return static_cast<int>(std::min(m_goodsCommentArray.size(), kShownComments));
}

std::shared_ptr<ui::TableViewCell> WaresDetailViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<WaresDetailTableViewCell>(
        table.dequeueReusableCellWithIdentifier("WaresDetailTableViewCell"));
    // The row index is below the list size, because numberOfRowsInSection caps the rows by that
    // size.
    cell->loadCellData(m_goodsCommentArray.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double WaresDetailViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return WaresDetailTableViewCell::kHeight;
}
